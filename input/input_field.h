// The input field's rules that need no window: what the caret and deletion keys do at a
// caret position, and how a line typed for INPUT is cut into answers and checked.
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

// The answers of one INPUT line: cut at every comma (quotes included), each trimmed.
std::vector<std::u32string> split_input_answers(std::u32string_view line);

// Whether an answer for a numeric variable reads as a whole as a floating-point number:
// optional sign, digits with an optional point and fraction (not both missing), optional
// exponent; single underscores between digits; inf, infinity and nan in any case.
bool reads_as_float(std::u32string_view text);

}  // namespace vornix
