// A command's shortcut as the menus show it ("Ctrl+Shift+S", "F6", "Alt+F4"), read into the
// key and the modifiers that press it, so that a text control's key handler can tell that a
// key belongs to a command before the control's own bindings take it.
#pragma once

#include <optional>
#include <string_view>

namespace vornix {

struct Shortcut {
    int key_code = 0;  // a code of input/key_codes.h, or a letter's or digit's upper-case character
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool operator==(const Shortcut&) const = default;
};

// Modifiers "Ctrl", "Shift", "Alt" (any order, any case) joined by "+" before one key: a
// letter or digit, or F1 to F12. Anything else (an unknown word, a missing key) is none.
std::optional<Shortcut> parse_shortcut(std::string_view text);

}  // namespace vornix
