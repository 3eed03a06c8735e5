/*
 * Answers what stands at a position of the editor's text and turns it into speech: characters,
 * words, logical lines, long texts and selection changes, plus the search that ignores case. The
 * free functions compute from their arguments alone; SelectionSpeech carries state between calls,
 * the selection it was last given, with -1 for none. Positions from a caller are clamped before
 * they index the text, except that caret_character reports one outside it as an edge.
 */
#include "input/editor_text.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "common/format.h"
#include "common/text.h"
// Last, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

bool is_word_separator(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r'; }

long clamp_position(const std::u32string& text, long pos) {
    return std::clamp(pos, 0L, static_cast<long>(text.size()));
}

// A single character goes through the caller's spoken form; anything longer, or empty, is spoken
// as written.
std::string spoken_text(const std::u32string& text, const SelectionSpeech::SpokenForm& spoken) {
    return text.size() == 1 ? spoken(text[0]) : u32_to_utf8(text);
}

// Simple folding maps one code point to one code point, so a match has exactly the needle's
// length, and ß does not match ss.
char32_t folded(char32_t c) { return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT)); }

// Nothing is checked here: at + needle.size() must not exceed the text's length. find_text keeps
// to this through last_start.
bool matches_at(const std::u32string& text, const std::u32string& needle, size_t at) {
    for (size_t i = 0; i < needle.size(); ++i)
        if (folded(text[at + i]) != folded(needle[i])) return false;
    return true;
}

}  // namespace

std::string long_text_message(const std::u32string& text, const char* short_id,
                              const char* long_id) {
    // The limit itself still counts as short: 100 characters are spoken in full, 101 only as their
    // number.
    if (text.size() > kLongTextLength)
        return format_message(_(long_id), {std::to_string(text.size())});
    return format_message(_(short_id), {u32_to_utf8(text)});
}

CaretCharacter caret_character(const std::u32string& text, long pos) {
    CaretCharacter result;
    if (pos < 0 || pos >= static_cast<long>(text.size())) return result;
    const char32_t c = text[static_cast<size_t>(pos)];
    if (c == U'\n') {
        result.kind = CaretCharacter::Kind::line_break;
        return result;
    }
    result.kind = CaretCharacter::Kind::character;
    result.character = c;
    const size_t next = static_cast<size_t>(pos) + 1;
    // In "ab\nc" position 1 gives b with last_of_line set, position 2 is the line break, and
    // position 4 is the edge.
    result.last_of_line = next >= text.size() || text[next] == U'\n';
    return result;
}

// The scan to the left starts with the character before `pos`, so in "foo bar" the blank at 3
// still gives foo, while 4 gives bar.
std::u32string word_at(const std::u32string& text, long pos) {
    pos = clamp_position(text, pos);
    size_t start = static_cast<size_t>(pos);
    size_t end = start;
    while (start > 0 && !is_word_separator(text[start - 1])) --start;
    while (end < text.size() && !is_word_separator(text[end])) ++end;
    return strip(text.substr(start, end - start));
}

std::u32string logical_line_at(const std::u32string& text, long pos) {
    pos = clamp_position(text, pos);
    // The search starts before `pos`, so a caret on a line break belongs to the line it ends: in
    // "ab\ncd" position 2 gives ab and 3 gives cd. At 0 the subtraction would wrap and search the
    // whole text, hence the test.
    const size_t before = pos > 0 ? text.rfind(U'\n', static_cast<size_t>(pos) - 1) : std::u32string::npos;
    const size_t start = before == std::u32string::npos ? 0 : before + 1;
    size_t end = text.find(U'\n', static_cast<size_t>(pos));
    if (end == std::u32string::npos) end = text.size();
    return strip(text.substr(start, end - start));
}

std::string SelectionSpeech::change(const std::u32string& text, long from, long to,
                                    const SpokenForm& spoken) {
    from = clamp_position(text, from);
    to = clamp_position(text, to);
    // The remembered positions may come from a longer text than this one, so they are clamped
    // again here; a span with nothing left in it comes back empty.
    auto slice = [&](long a, long b) {
        a = clamp_position(text, a);
        b = clamp_position(text, b);
        return a < b ? text.substr(static_cast<size_t>(a), static_cast<size_t>(b - a))
                     : std::u32string();
    };
    std::string speech;
    if (from == to) {
        if (from_ != -1 && to_ != -1) {
            const std::u32string was = slice(from_, to_);
            if (!was.empty())
                speech = format_message(_("%s unselected."), {spoken_text(was, spoken)});
        }
        forget();
        return speech;
    }
    // With nothing remembered the whole selection is spoken, by its number of characters beyond
    // 100. Otherwise the first test that holds decides and only that difference is spoken: 2..5
    // growing to 2..8 says characters 5 to 7 as selected. An unchanged selection says nothing.
    if (from_ == -1 || to_ == -1) {
        const std::u32string selected = slice(from, to);
        if (selected.size() > kLongTextLength)
            speech = format_message(_("%s characters selected."), {std::to_string(selected.size())});
        else
            speech = format_message(_("%s selected."), {spoken_text(selected, spoken)});
    } else if (from < from_) {
        speech = format_message(_("%s selected."), {spoken_text(slice(from, from_), spoken)});
    } else if (to > to_) {
        speech = format_message(_("%s selected."), {spoken_text(slice(to_, to), spoken)});
    } else if (from > from_) {
        speech = format_message(_("%s not selected."), {spoken_text(slice(from_, from), spoken)});
    } else if (to < to_) {
        speech = format_message(_("%s not selected."), {spoken_text(slice(to, to_), spoken)});
    }
    from_ = from;
    to_ = to;
    return speech;
}

std::optional<long> find_text(const std::u32string& text, const std::u32string& needle, long cur,
                              bool forward, bool from_current) {
    // The size test also keeps the unsigned subtraction below from wrapping.
    if (needle.empty() || needle.size() > text.size()) return std::nullopt;
    const long last_start = static_cast<long>(text.size() - needle.size());
    cur = clamp_position(text, cur);
    auto first_from = [&](long start) -> std::optional<long> {
        for (long at = std::max(start, 0L); at <= last_start; ++at)
            if (matches_at(text, needle, static_cast<size_t>(at))) return at;
        return std::nullopt;
    };
    auto last_ending_by = [&](long end) -> std::optional<long> {
        // With a needle of 3 characters and `end` at 6 the first start tried is 3. An `end` below
        // 3 gives a negative start, so the loop does not run.
        for (long at = std::min(end - static_cast<long>(needle.size()), last_start); at >= 0; --at)
            if (matches_at(text, needle, static_cast<size_t>(at))) return at;
        return std::nullopt;
    };
    if (forward) {
        const long start = from_current ? cur : cur + 1;
        if (auto hit = first_from(start)) return hit;
        // The second pass covers the whole text, so an occurrence at `cur` itself can be found
        // again when it is the only one. From a start of 0 everything has already been searched.
        if (start > 0) return first_from(0);
        return std::nullopt;
    }
    if (auto hit = last_ending_by(cur)) return hit;
    return last_ending_by(static_cast<long>(text.size()));
}

}  // namespace vornix
