// The echo and keyboard toggles (Ctrl+E, Ctrl+B): the order they cycle in, the debounce
// they share, and when the braille keyboard is in force.
#pragma once

#include <optional>

#include "common/modes.h"

namespace vornix {

// Characters, then sounds, then words, then characters again.
KeyEchoMode next_key_echo_mode(KeyEchoMode mode);
// Standard, then braille, then automatic, then standard again.
KeyboardMode next_keyboard_mode(KeyboardMode mode);

// Whether typed keys are braille chords: always with the braille keyboard; with the
// automatic one outside the input field and the editor, and not while the output area
// takes an INPUT answer.
bool is_braille_active(KeyboardMode mode, bool focus_in_text_field, bool inline_input_active);

// One toggle accepted per period: a held or repeated Ctrl+E or Ctrl+B changes the mode once,
// and the two toggles share the period. Times are seconds of any one clock.
class ToggleDebounce {
public:
    explicit ToggleDebounce(double period_seconds = 1.0) : period_(period_seconds) {}

    // True, and remembered, when `now` is a whole period after the last accepted toggle.
    bool accept(double now);
    // The next toggle is accepted whenever it comes.
    void forget() { last_accepted_.reset(); }

private:
    double period_;
    std::optional<double> last_accepted_;
};

}  // namespace vornix
