#include "dialogs/help_markdown.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"
#include "dialogs/text_decoding.h"

namespace vornix {

namespace {

// A match of one substitution at a position: the kept group and where the match ends.
struct Match {
    std::size_t group_begin, group_end, end;
};
using Matcher = std::function<std::optional<Match>(std::string_view, std::size_t)>;

// Replaces every match, scanning from the left without overlaps, by its group.
std::string substitute(std::string_view text, const Matcher& match_at) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (auto m = match_at(text, i)) {
            out.append(text.substr(m->group_begin, m->group_end - m->group_begin));
            i = m->end;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// The end of the run of characters from `i` that are not `stop` (nor LF when `no_lf`).
std::size_t run_without(std::string_view text, std::size_t i, char stop, bool no_lf) {
    while (i < text.size() && text[i] != stop && !(no_lf && text[i] == '\n')) ++i;
    return i;
}

// "![alt](target)" (with `bang`) or "[text](target)": alternative text may be empty, link
// text may not; neither ends before its "]", and the target ends at the first ")".
std::optional<Match> bracketed(std::string_view text, std::size_t i, bool bang) {
    std::size_t open = i;
    if (bang) {
        if (text[i] != '!') return std::nullopt;
        open = i + 1;
    }
    if (open >= text.size() || text[open] != '[') return std::nullopt;
    const std::size_t label_end = run_without(text, open + 1, ']', false);
    if (label_end >= text.size()) return std::nullopt;
    if (!bang && label_end == open + 1) return std::nullopt;
    if (label_end + 1 >= text.size() || text[label_end + 1] != '(') return std::nullopt;
    const std::size_t target_end = run_without(text, label_end + 2, ')', false);
    if (target_end >= text.size()) return std::nullopt;
    return Match{open + 1, label_end, target_end + 1};
}

// `count` markers, at least one character that is neither a marker nor LF, `count` markers.
std::optional<Match> emphasis(std::string_view text, std::size_t i, char marker, std::size_t count) {
    if (text.compare(i, count, std::string(count, marker)) != 0) return std::nullopt;
    const std::size_t begin = i + count;
    const std::size_t end = run_without(text, begin, marker, true);
    if (end == begin || text.compare(end, count, std::string(count, marker)) != 0)
        return std::nullopt;
    return Match{begin, end, end + count};
}

// A run of backquotes, at least one character that is neither a backquote nor LF, and a
// run of backquotes of any length.
std::optional<Match> code_span(std::string_view text, std::size_t i) {
    std::size_t begin = i;
    while (begin < text.size() && text[begin] == '`') ++begin;
    if (begin == i) return std::nullopt;
    const std::size_t end = run_without(text, begin, '`', true);
    if (end == begin || end >= text.size() || text[end] != '`') return std::nullopt;
    std::size_t close = end;
    while (close < text.size() && text[close] == '`') ++close;
    return Match{begin, end, close};
}

bool is_space_text(std::u32string_view line, std::size_t i) {
    return i < line.size() && is_space(line[i]);
}

// "[label]: target": a link reference definition.
bool is_link_definition(std::u32string_view line) {
    if (line.empty() || line[0] != U'[') return false;
    std::size_t i = 1;
    while (i < line.size() && line[i] != U']') ++i;
    if (i == 1 || i >= line.size()) return false;
    if (i + 1 >= line.size() || line[i + 1] != U':') return false;
    std::size_t j = i + 2;
    if (!is_space_text(line, j)) return false;
    while (is_space_text(line, j)) ++j;
    return j < line.size();
}

// The separator row of a table: a "|" and nothing but "|", "-", ":" and white space.
bool is_table_separator(std::u32string_view line) {
    bool bar = false;
    for (char32_t c : line) {
        if (c == U'|') bar = true;
        else if (c != U'-' && c != U':' && !is_space(c)) return false;
    }
    return bar;
}

std::vector<std::u32string> split_lines(std::u32string_view text) {
    std::vector<std::u32string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!is_line_boundary(text[i])) continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::string inline_plain(std::u32string_view text) {
    return _inline_md_to_plain(u32_to_utf8(text));
}

}  // namespace

std::string _inline_md_to_plain(std::string_view text) {
    const Matcher rules[] = {
        [](std::string_view t, std::size_t i) { return bracketed(t, i, true); },
        [](std::string_view t, std::size_t i) { return bracketed(t, i, false); },
        [](std::string_view t, std::size_t i) { return emphasis(t, i, '*', 3); },
        [](std::string_view t, std::size_t i) { return emphasis(t, i, '*', 2); },
        [](std::string_view t, std::size_t i) { return emphasis(t, i, '*', 1); },
        [](std::string_view t, std::size_t i) { return emphasis(t, i, '_', 3); },
        [](std::string_view t, std::size_t i) { return emphasis(t, i, '_', 2); },
        [](std::string_view t, std::size_t i) { return emphasis(t, i, '_', 1); },
        [](std::string_view t, std::size_t i) { return code_span(t, i); },
    };
    std::string out(text);
    for (const Matcher& rule : rules) out = substitute(out, rule);
    return out;
}

PlainHelpPage md_to_plain_text(std::string_view markdown) {
    PlainHelpPage page;
    std::vector<std::string> rows;
    for (const std::u32string& line : split_lines(utf8_to_u32(markdown))) {
        if (is_link_definition(line)) continue;
        // "## " and at least one more character: a second-level heading ("### " is not).
        if (line.size() >= 4 && line[0] == U'#' && line[1] == U'#' && is_space(line[2])) {
            std::string heading = inline_plain(strip(std::u32string_view(line).substr(2)));
            page.headings.push_back({heading, static_cast<int>(rows.size())});
            rows.push_back(std::move(heading));
            continue;
        }
        std::size_t hashes = 0;
        while (hashes < line.size() && line[hashes] == U'#') ++hashes;
        if (hashes >= 1 && hashes <= 6 && is_space_text(line, hashes)) {
            rows.push_back(inline_plain(strip(std::u32string_view(line).substr(hashes))));
            continue;
        }
        if (is_table_separator(line)) continue;
        rows.push_back(inline_plain(line));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i) page.text += '\n';
        page.text += rows[i];
    }
    return page;
}

PlainHelpPage _md_to_plain_text_with_headings(const std::string& md_path) {
    std::error_code error;
    std::string bytes;
    std::ifstream in;
    // A folder opens like a file here, and then reads as nothing.
    if (std::filesystem::is_regular_file(md_path, error)) {
        in.open(md_path, std::ios::binary);
        if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!in.is_open() || in.bad() || !is_strict_utf8(bytes)) {
        PlainHelpPage failed;
        failed.text = format_message(_("Could not load help file: %s"), {md_path});
        return failed;
    }
    return md_to_plain_text(bytes);
}

}  // namespace vornix
