// The input field's rules that need no window: what each key does in the field, what the
// caret and deletion keys do at a caret position, and how a line typed for INPUT is cut
// into answers and checked.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornix {

enum class CaretKey { Left, Right, Home, End, Back, Delete };

// What one caret key does in a field of `length` characters with the caret at `caret`.
// The key click always comes first; speech follows in the order of the fields below.
struct CaretAction {
    bool consumed = true;                // false: the control deletes the character itself
    std::optional<long> move_to;         // the new caret position
    std::optional<long> speak_index;     // speak the character there at once
    std::optional<long> speak_then_beep; // speak the character there, the edge beep after it
    std::optional<long> speak_later;     // speak the character there 30 ms later (deleted)
    bool beep = false;                   // the edge beep at once
    bool operator==(const CaretAction&) const = default;
};

CaretAction caret_key_action(CaretKey key, long caret, long length);

// What a key pressed in the input field does before the field itself sees it.
enum class FieldKeyAction {
    pass_on,           // the field handles the key as usual
    swallow,           // nothing happens (Tab; Escape outside a line edit)
    refuse,            // the invalid-key tone
    virtual_screen,    // the virtual screen is shown: its own key table serves the key
    enter_virtual_screen,  // Up or Down: the virtual screen opens
    click,             // the key click alone
    interrupt_speech,  // Control: speech stops, and the key goes on to the field
    cancel_line_edit,  // Escape during EDIT's line edit
    caret,             // a caret or deletion key: caret_key_action says the rest
    submit_line,       // Enter: the line goes to the waiting consumer
    finish_line_edit,  // Enter during a line edit
    toggle_echo,       // Ctrl+E
    toggle_keyboard,   // Ctrl+B
};

// What the field's keys depend on besides the key.
struct FieldKeyState {
    bool virtual_screen_active = false;
    bool line_edit_mode = false;
    // The emulated machine's switch in memory cell 50730: above 0, Up and Down only click
    // instead of opening the virtual screen.
    int virtual_screen_lock = 0;
};

struct FieldKey {
    FieldKey(FieldKeyAction a = FieldKeyAction::pass_on, std::optional<CaretKey> k = std::nullopt)
        : action(a), caret(k) {}
    FieldKeyAction action;
    std::optional<CaretKey> caret;  // with FieldKeyAction::caret
    bool operator==(const FieldKey&) const = default;
};

// `key_code` is a code of input/key_codes.h or a letter's upper-case character; `ctrl` is
// whether Control is held with it.
FieldKey input_field_key(int key_code, bool ctrl, const FieldKeyState& state);

// The typed character of a char event: the event's character, else its key code; none for
// control characters, Delete (GTK gives it the character 127) and the codes of keys that
// type nothing (function keys). `unicode` is 0 when the event has no character.
std::optional<char32_t> typed_character(int key_code, char32_t unicode);

// The answers of one INPUT line: cut at every comma (quotes included), each trimmed.
std::vector<std::u32string> split_input_answers(std::u32string_view line);

// Whether an answer for a numeric variable reads as a whole as a floating-point number:
// optional sign, digits with an optional point and fraction (not both missing), optional
// exponent; single underscores between digits; inf, infinity and nan in any case.
bool reads_as_float(std::u32string_view text);

}  // namespace vornix
