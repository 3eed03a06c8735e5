/*
 * Turns a catalogue record into a download plan and, later, the downloaded bytes into a
 * description of what to load, show and say. Nothing is applied here: both entry points return
 * plain values, and the opener stored in the plan is what the second one expects back. It branches
 * three ways on that opener, and a file of undecided kind is parsed first and treated as text when
 * the parser yields no lines.
 */
#include "app/catalog_opening.h"

#include "basic/program_file.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"
#include "net/outside_address.h"

namespace vornix {

namespace {

// Only `text` is folded to lower case, and only in its ASCII letters, so `suffix` must already be
// lower case: "GAME.BAS" matches ".bas", but a suffix of ".BAS" would match nothing.
bool ends_with_lower(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    std::string_view tail = text.substr(text.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

// A listing's text: never refused for its bytes, its line breaks as the editor has them.
std::string listing_text(std::string_view bytes) {
    // Decoding and encoding again leaves valid UTF-8. The scan below can then work byte by byte,
    // since no multi-byte sequence contains the byte of a carriage return.
    const std::string text = u32_to_utf8(utf8_to_u32(bytes));
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // Skips the line feed of a pair, so that "10\r\n20\r30" gives "10\n20\n30" and not an
            // empty line after 10.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string lines_text(const std::vector<VornixBasicLine>& lines) {
    std::string text;
    for (const VornixBasicLine& line : lines) text += u32_to_utf8(line.to_text()) + "\n";
    return text;
}

ParsedProgramFile parse_bytes(std::string_view bytes) {
    return parse_bas_bytes(Bytes(bytes.begin(), bytes.end()));
}

}  // namespace

std::optional<CatalogDownloadPlan> plan_catalog_download(std::string_view record_url,
                                                         std::string_view programs_folder) {
    const std::string address = u32_to_utf8(strip(utf8_to_u32(record_url)));
    std::optional<std::string> final_url = resolve_outside_address(address, programs_folder);
    if (!final_url) return std::nullopt;
    CatalogDownloadPlan plan;
    plan.final_url = std::move(*final_url);
    // The end of the whole address decides, so a query after the name leaves it open.
    if (ends_with_lower(plan.final_url, ".bas"))
        plan.opener = CatalogOpener::tokenised;
    else if (ends_with_lower(plan.final_url, ".txt"))
        plan.opener = CatalogOpener::listing;
    // An empty address falls back to the last path segment. Without any slash, rfind gives npos,
    // and adding 1 wraps to 0, which takes the whole URL.
    plan.usage_data = address.empty() ? plan.final_url.substr(plan.final_url.rfind('/') + 1) : address;
    return plan;
}

CatalogOpening open_catalog_download(std::string_view bytes, CatalogOpener opener,
                                     bool suppress_errors) {
    CatalogOpening opening;
    if (opener == CatalogOpener::listing) {
        opening.editor_text = listing_text(bytes);
        opening.sentence = _("Text program loaded from catalog into the editor.");
        opening.run_setting_read_after_sentence = true;
        return opening;
    }
    opening.erase_output = true;
    ParsedProgramFile parsed = parse_bytes(bytes);
    const bool report = !parsed.parsing_errors.empty() && !suppress_errors;
    // Counted now, because the tokenised branch moves the errors away.
    const std::string count = std::to_string(parsed.parsing_errors.size());
    if (opener == CatalogOpener::tokenised) {
        // The text is built before the lines are moved out on the next statement; the other order
        // would leave the editor empty.
        opening.editor_text = lines_text(parsed.lines_list);
        opening.lines = std::move(parsed.lines_list);
        if (report) {
            opening.sentence = format_message(_("Program loaded from catalog with %s error(s):"), {count});
            opening.errors = std::move(parsed.parsing_errors);
        } else {
            // With suppression on, the sentence makes no claim of success, since errors may have
            // been found and kept quiet.
            opening.sentence = suppress_errors ? _("Program loaded from catalog.")
                                               : _("Program loaded from catalog successfully.");
        }
        return opening;
    }
    // Neither extension: the lines decide; the errors are only counted.
    if (!parsed.lines_list.empty()) {
        opening.editor_text = lines_text(parsed.lines_list);
        opening.lines = std::move(parsed.lines_list);
        opening.sentence = report ? format_message(_("Program loaded with errors: %s"), {count})
                                  : _("Program loaded.");
    } else {
        // Made from the original bytes, as parsing worked on a copy. The output area is still
        // erased on this path, unlike for a ".txt" listing.
        opening.editor_text = listing_text(bytes);
        opening.sentence = _("Program loaded as text.");
    }
    return opening;
}

}  // namespace vornix
