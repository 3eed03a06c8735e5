/*
 * Holds a copy of text as a fixed grid and turns keys into cursor moves, answering with words to
 * speak or an edge click for the caller to play. A move changes the cursor first and then returns
 * the reading of the new place; a refused move leaves the cursor alone. Blank rows and row lengths
 * are worked out from the cells on each call, so a new copy needs no other refresh.
 */
#include "app/virtual_screen.h"

#include <algorithm>

#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"
#include "input/key_codes.h"

namespace vornix {
namespace {

ScreenResponse say(std::string text) { return ScreenResponse{std::move(text), false}; }
ScreenResponse edge_click() { return ScreenResponse{std::nullopt, true}; }

}  // namespace

VirtualScreen::VirtualScreen() : cells_(kRows, std::u32string(kCols, U' ')) {}

void VirtualScreen::sync_from_output(std::u32string_view output_text) {
    // Refilled whole before copying, so no former text stays behind a shorter line and each row
    // keeps the kCols cells that the indexing elsewhere relies on.
    cells_.assign(kRows, std::u32string(kCols, U' '));
    size_t start = 0;
    // Equality lets through the empty line after a final newline. The last piece sets start to
    // size + 1, which ends the loop before substr could throw: "ab", newline, "cd" gives starts 0,
    // 3 and then 6 against a size of 5.
    for (int row = 0; row < kRows && start <= output_text.size(); ++row) {
        size_t end = output_text.find(U'\n', start);
        if (end == std::u32string_view::npos) end = output_text.size();
        const std::u32string_view piece = output_text.substr(start, end - start);
        std::copy_n(piece.begin(), std::min<size_t>(piece.size(), kCols), cells_[row].begin());
        start = end + 1;
    }
}

std::optional<int> VirtualScreen::last_text_row() const {
    for (int row = kRows - 1; row >= 0; --row)
        if (!row_is_blank(row)) return row;
    return std::nullopt;
}

void VirtualScreen::place_cursor_for_entry() {
    const std::optional<int> last = last_text_row();
    row_ = last.value_or(0);
    // A last row filled to its end gives column 80, one past the cells; the word and character
    // readings answer that with silence.
    col_ = last ? row_length(*last) : 0;
}

std::u32string VirtualScreen::row_text(int row) const {
    if (row < 0 || row >= kRows) return std::u32string();
    return cells_[row];
}

std::u32string VirtualScreen::trimmed_row(int row) const {
    std::u32string text = row_text(row);
    while (!text.empty() && is_space(text.back())) text.pop_back();
    return text;
}

ScreenResponse VirtualScreen::speak_current_line() const {
    const std::u32string text = trimmed_row(row_);
    return say(text.empty() ? _("Blank") : u32_to_utf8(text));
}

ScreenResponse VirtualScreen::speak_current_word() const {
    if (row_ < 0 || row_ >= kRows || col_ < 0 || col_ >= kCols) return {};
    const std::u32string& t = cells_[row_];
    // The leftward search begins at the cell before the cursor, so a blank right behind a word
    // still reads that word: in "AB CD", column 2 says AB.
    int start = col_, end = col_;
    while (start > 0 && !is_space(t[start - 1])) --start;
    while (end < kCols && !is_space(t[end])) ++end;
    const std::u32string word = strip(std::u32string_view(t).substr(start, end - start));
    if (!word.empty()) return say(u32_to_utf8(word));
    return say(row_is_blank(row_) ? _("Blank") : _("space"));
}

ScreenResponse VirtualScreen::speak_current_char(const PronunciationMap& pronunciation) const {
    if (row_ < 0 || row_ >= kRows || col_ < 0 || col_ >= kCols) return {};
    const char32_t c = cells_[row_][col_];
    // Tested before the pronunciation map, so an empty row says Blank even when the map has words
    // for a blank.
    if (c == U' ' && row_is_blank(row_)) return say(_("Blank"));
    const std::string spoken = spoken_char(pronunciation, c);
    // A blank without an entry of its own sounds as nothing.
    if (is_blank(spoken)) return {};
    return say(spoken);
}

ScreenResponse VirtualScreen::report_cursor_position() const {
    return say(format_named(_("line %(line)s, column %(col)s"),
                            {{"line", std::to_string(row_ + 1)}, {"col", std::to_string(col_ + 1)}}));
}

ScreenResponse VirtualScreen::move_char(int delta, const PronunciationMap& pronunciation) {
    const int n = col_ + delta;
    if (n < 0 || n >= kCols) return edge_click();
    col_ = n;
    return speak_current_char(pronunciation);
}

ScreenResponse VirtualScreen::move_line(int delta) {
    const int n = row_ + delta;
    if (n < 0 || n >= kRows) return edge_click();
    row_ = n;
    col_ = std::min(col_, row_length(n));
    return speak_current_line();
}

ScreenResponse VirtualScreen::move_word(int delta) {
    if (row_ < 0 || row_ >= kRows) return edge_click();
    const std::u32string& t = cells_[row_];
    const int d = delta > 0 ? 1 : -1;
    // Going left from inside a word leaves that word too: in "AB CD" from column 4 the two loops
    // stop on B at 1, and the step after them goes on to 0.
    int p = col_;
    auto inside = [&](int i) { return i >= 0 && i < kCols; };
    while (inside(p) && !is_space(t[p])) p += d;
    while (inside(p) && is_space(t[p])) p += d;
    if (d < 0 && p >= 0) {
        // A one-character word that does not begin the row is passed over with its blanks,
        // and the cursor goes on to the start of the word before it.
        while (p > 0 && is_space(t[p - 1])) --p;
        while (p > 0 && !is_space(t[p - 1])) --p;
    }
    // The scan may have run off the row to -1 or kCols. Right from the last word of a short row
    // thus lands on column 79, and a second press finds no change and clicks.
    const int f = std::max(0, std::min(p, kCols - 1));
    if (f == col_) return edge_click();
    col_ = f;
    return speak_current_word();
}

VirtualScreen::KeyResult VirtualScreen::key(int key_code, bool ctrl,
                                            const PronunciationMap& pronunciation) {
    auto served = [](ScreenResponse response) {
        return KeyResult{ScreenKeyAction::served, std::move(response)};
    };
    switch (key_code) {
        case key::escape: return {ScreenKeyAction::leave, {}};
        case key::home:
            if (ctrl) {
                row_ = col_ = 0;
                return served(speak_current_line());
            }
            col_ = 0;
            return served(speak_current_char(pronunciation));
        case key::end:
            if (ctrl) {
                const std::optional<int> last = last_text_row();
                // An empty screen sends the cursor to the bottom row here, while
                // place_cursor_for_entry picks the top one.
                row_ = last.value_or(kRows - 1);
                col_ = last ? row_length(*last) : 0;
                return served(speak_current_line());
            }
            // Behind the text there is no character to read, so a fixed phrase is spoken.
            col_ = row_length(row_);
            return served(say(_("end of line")));
        case key::function_key(2): return served(report_cursor_position());
        case key::left: return served(ctrl ? move_word(-1) : move_char(-1, pronunciation));
        case key::right: return served(ctrl ? move_word(+1) : move_char(+1, pronunciation));
        case key::up: return served(move_line(-1));
        case key::down: return served(move_line(+1));
        case key::control: return {ScreenKeyAction::interrupt_speech, {}};
        default: return {ScreenKeyAction::invalid, {}};
    }
}

}  // namespace vornix
