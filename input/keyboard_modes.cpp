#include "input/keyboard_modes.h"

namespace vornix {

KeyEchoMode next_key_echo_mode(KeyEchoMode mode) {
    switch (mode) {
        case KeyEchoMode::voice: return KeyEchoMode::sound;
        case KeyEchoMode::sound: return KeyEchoMode::words;
        case KeyEchoMode::words: return KeyEchoMode::voice;
    }
    return KeyEchoMode::voice;
}

KeyboardMode next_keyboard_mode(KeyboardMode mode) {
    switch (mode) {
        case KeyboardMode::classic: return KeyboardMode::braille;
        case KeyboardMode::braille: return KeyboardMode::automatic;
        case KeyboardMode::automatic: return KeyboardMode::classic;
    }
    return KeyboardMode::classic;
}

bool is_braille_active(KeyboardMode mode, bool focus_in_text_field, bool inline_input_active) {
    if (mode == KeyboardMode::braille) return true;
    if (mode != KeyboardMode::automatic) return false;
    if (focus_in_text_field) return false;
    return !inline_input_active;
}

bool ToggleDebounce::accept(double now) {
    if (last_accepted_ && now - *last_accepted_ < period_) return false;
    last_accepted_ = now;
    return true;
}

}  // namespace vornix
