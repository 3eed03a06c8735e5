// The keys of a six-dot braille chord being typed. GUI thread only. The braille converter
// fills it as chord keys go down and up; a chord is read once, when its last key is released.
#pragma once

#include <set>

namespace vornix {

class BrailleKeyState {
public:
    // No key held, no chord collected.
    void reset();
    bool is_reset() const;

private:
    std::set<int> active_braille_keys_;  // chord keys held now
    std::set<int> braille_chord_keys_;   // every chord key pressed since the chord began
    bool braille_chord_processed_ = false;
};

}  // namespace vornix
