// The virtual screen: a frozen copy of the output area as 24 rows of 80 cells with a cursor
// of its own that moves by character, word and row and says what it lands on. Window-free:
// each reading or move answers with what is to be heard, and the window speaks it and
// plays the cue. GUI thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/language_files.h"

namespace vornix {

// What the user hears after a reading or a move: a text spoken through `speak`, the
// virtual-cursor edge click, or nothing.
struct ScreenResponse {
    std::optional<std::string> speak;  // UTF-8, already translated
    bool edge_click = false;
    bool operator==(const ScreenResponse&) const = default;
};

// What a key does while the virtual screen is shown, besides the response.
enum class ScreenKeyAction {
    served,            // a reading or a move: the response says what is heard
    leave,             // Escape
    interrupt_speech,  // the Ctrl key itself
    invalid,           // any other key: the invalid-key tone
};

class VirtualScreen {
public:
    static constexpr int kRows = 24;
    static constexpr int kCols = 80;

    // Every cell blank, the cursor at (0, 0).
    VirtualScreen();

    // The copy rebuilt from the output area's text: its first 24 lines, each cut at 80
    // characters. The cursor is not touched (it may stand at column 80 of a row that has
    // become shorter).
    void sync_from_output(std::u32string_view output_text);
    // The cursor just behind the text of the last non-blank row; (0, 0) on a blank screen.
    void place_cursor_for_entry();

    // A key while the screen is shown: `key_code` from input/key_codes.h (a letter's code
    // its upper-case character), `ctrl` whether Control is held; Shift plays no part.
    struct KeyResult {
        ScreenKeyAction action = ScreenKeyAction::served;
        ScreenResponse response;
    };
    KeyResult key(int key_code, bool ctrl, const PronunciationMap& pronunciation);

    // The readings.
    ScreenResponse speak_current_line() const;
    ScreenResponse speak_current_word() const;
    ScreenResponse speak_current_char(const PronunciationMap& pronunciation) const;
    // "line %(line)s, column %(col)s", counted from 1 (column 80 is column 81).
    ScreenResponse report_cursor_position() const;

    // The moves: one column, one row (the column lowered to the new row's length, never
    // raised again), or to the next or previous word (only the sign of `delta` counts).
    ScreenResponse move_char(int delta, const PronunciationMap& pronunciation);
    ScreenResponse move_line(int delta);
    ScreenResponse move_word(int delta);

    int row() const { return row_; }
    int col() const { return col_; }
    void set_cursor(int row, int col) {
        row_ = row;
        col_ = col;
    }
    // The row's 80 cells joined.
    std::u32string row_text(int row) const;
    // The row's text without its trailing white space.
    std::u32string trimmed_row(int row) const;

private:
    bool row_is_blank(int row) const { return trimmed_row(row).empty(); }
    int row_length(int row) const { return static_cast<int>(trimmed_row(row).size()); }
    // The last non-blank row from the bottom, if any.
    std::optional<int> last_text_row() const;

    std::vector<std::u32string> cells_;  // kRows rows of kCols cells
    int row_ = 0;
    int col_ = 0;
};

}  // namespace vornix
