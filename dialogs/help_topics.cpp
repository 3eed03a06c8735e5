/*
 * Turns a language's help index into the entries the browser lists, and an entry into its heading
 * level. The index comes from the language's folder or the "cs" one, its links are collected in
 * order, and the page behind each kept link is read straight away, because the presence of
 * second-level headings decides the entry's type. Unreadable files give empty results, so a caller
 * cannot tell a missing index from one without links.
 */
#include "dialogs/help_topics.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/i18n.h"
#include "dialogs/help_markdown.h"
#include "dialogs/text_decoding.h"

namespace vornix {

namespace {

namespace fs = std::filesystem;

// "en" and "ces" pass; "EN", "en-US" and "../" do not, so no dot or separator gets from the code
// into a path.
bool is_language_code(const std::string& code) {
    if (code.size() < 2 || code.size() > 3) return false;
    for (char c : code) {
        if (c < 'a' || c > 'z') return false;
    }
    return true;
}

// A missing file, a directory, a failed open and invalid UTF-8 all give nullopt. The error_code
// form of the check reports a file system error as false instead of throwing.
std::optional<std::string> read_utf8_file(const std::string& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !is_strict_utf8(bytes)) return std::nullopt;
    return bytes;
}

// Only `text` is folded to lower case, so `suffix` must be passed in lower case.
bool ends_with_ci(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = text[text.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

// The page a link target names: ".html" or ".md" at its end becomes ".md", anything else
// gets ".md" added.
std::string page_file_name(std::string href) {
    for (const char* extension : {".html", ".md"}) {
        if (ends_with_ci(href, extension)) {
            // One extension at most is cut: "guide.HTML" becomes "guide.md", but "a.md.html"
            // becomes "a.md.md".
            href.resize(href.size() - std::string(extension).size());
            return href + ".md";
        }
    }
    return href + ".md";
}

struct Link {
    std::string label, href;
};

// "[label](target)" left to right without overlap; both parts non-empty, lines may be
// crossed.
std::vector<Link> find_links(const std::string& text) {
    std::vector<Link> links;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '[') {
            ++i;
            continue;
        }
        const std::size_t label_end = text.find(']', i + 1);
        if (label_end == std::string::npos || label_end == i + 1 || label_end + 1 >= text.size() ||
            text[label_end + 1] != '(') {
            // Steps over the bracket alone, so that a later link is still found: in "[x] [a](b)"
            // the first bracket fails at the space after "]" and the scan goes on to the second.
            ++i;
            continue;
        }
        const std::size_t href_end = text.find(')', label_end + 2);
        if (href_end == std::string::npos || href_end == label_end + 2) {
            ++i;
            continue;
        }
        // For "[a](b)" at i = 0, label_end is 2 and href_end is 5: the label is one character from
        // 1, the target one from 4, and the scan resumes at 6.
        links.push_back({text.substr(i + 1, label_end - i - 1),
                         text.substr(label_end + 2, href_end - label_end - 2)});
        i = href_end + 1;
    }
    return links;
}

}  // namespace

std::string help_folder(const std::string& help_root, const std::string& language) {
    const std::string code = is_language_code(language) ? language : "cs";
    const fs::path own = fs::path(help_root) / code;
    std::error_code error;
    if (fs::exists(own / "index.md", error)) return own.string();
    // Returned without a check for its index; if that is missing too, _build_topics ends with no
    // entries.
    return (fs::path(help_root) / "cs").string();
}

std::vector<HelpEntry> _build_topics(const std::string& help_root, const std::string& language) {
    const fs::path folder = help_folder(help_root, language);
    const auto index = read_utf8_file((folder / "index.md").string());
    if (!index) return {};
    std::vector<HelpEntry> topics;
    for (const Link& link : find_links(*index)) {
        if (link.href.rfind("http://", 0) == 0 || link.href.rfind("https://", 0) == 0) continue;
        HelpEntry entry;
        entry.label = link.label;
        entry.md_path = (folder / page_file_name(link.href)).string();
        // A page that cannot be read has no headings and so stays in the list as a plain topic.
        entry.headings = _get_h2_headings(entry.md_path);
        entry.type = entry.headings.empty() ? HelpEntry::Type::topic : HelpEntry::Type::expandable;
        topics.push_back(std::move(entry));
    }
    return topics;
}

std::vector<std::string> _get_h2_headings(const std::string& md_path) {
    const auto page = read_utf8_file(md_path);
    if (!page) return {};
    std::vector<std::string> headings;
    // The range binds to a member of the temporary page, which keeps the whole page alive for the
    // loop; its texts can be moved out because nothing else uses it.
    for (HelpHeading& heading : md_to_plain_text(*page).headings)
        headings.push_back(std::move(heading.text));
    return headings;
}

std::vector<HelpEntry> heading_level(const HelpEntry& topic) {
    std::vector<HelpEntry> level;
    HelpEntry start;
    start.label = _("Show from beginning");
    start.type = HelpEntry::Type::show_from_start;
    start.md_path = topic.md_path;
    start.topic_label = topic.label;
    level.push_back(std::move(start));
    // Row 0 is the start entry, so heading n of the topic stands on row n + 1. The topic's label
    // goes along because the entry's own label is the heading.
    for (const std::string& heading : topic.headings) {
        HelpEntry entry;
        entry.label = heading;
        entry.type = HelpEntry::Type::heading;
        entry.md_path = topic.md_path;
        entry.heading_text = heading;
        entry.topic_label = topic.label;
        level.push_back(std::move(entry));
    }
    return level;
}

std::string entry_speech(const HelpEntry& entry) {
    if (entry.type == HelpEntry::Type::expandable) return entry.label + ", " + _("Expandable");
    return entry.label;
}

}  // namespace vornix
