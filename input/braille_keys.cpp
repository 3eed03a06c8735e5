#include "input/braille_keys.h"

namespace vornix {

void BrailleKeyState::reset() { *this = BrailleKeyState(); }

bool BrailleKeyState::is_reset() const {
    return active_braille_keys_.empty() && braille_chord_keys_.empty() && !braille_chord_processed_;
}

}  // namespace vornix
