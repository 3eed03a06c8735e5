/*
 * Keeps the keys held, the keys collected for the current chord, and a flag that lets a chord be
 * given only once until key_down re-arms it. In a field the last release yields the collection;
 * the other two release methods answer from the keys held.
 */
#include "input/braille_keys.h"

namespace vornix {

void BrailleKeyState::key_down(int key_code) {
    active_braille_keys_.insert(key_code);
    braille_chord_keys_.insert(key_code);
    braille_chord_processed_ = false;
}

std::optional<std::set<int>> BrailleKeyState::key_up_in_field(int key_code) {
    active_braille_keys_.erase(key_code);
    if (!active_braille_keys_.empty() || braille_chord_processed_) return std::nullopt;
    braille_chord_processed_ = true;
    std::set<int> chord;
    chord.swap(braille_chord_keys_);
    return chord;
}

std::optional<std::set<int>> BrailleKeyState::key_up_on_window(int key_code, bool skip) {
    std::optional<std::set<int>> chord;
    if (!skip && !braille_chord_processed_) {
        // Copied before the erase below, so the released key is included: with 1 and 2 held,
        // releasing 1 gives both, and releasing 2 then gives nothing.
        chord = active_braille_keys_;
        braille_chord_processed_ = true;
    }
    active_braille_keys_.erase(key_code);
    // The window reads the keys held, not the keys collected: the collection starts afresh.
    if (active_braille_keys_.empty()) braille_chord_keys_.clear();
    return chord;
}

std::optional<std::set<int>> BrailleKeyState::key_up_in_editor(int key_code, bool is_space) {
    if (is_space && active_braille_keys_.size() == 1) {
        braille_chord_processed_ = false;
        return std::nullopt;
    }
    return key_up_on_window(key_code);
}

void BrailleKeyState::reset() { *this = BrailleKeyState(); }

bool BrailleKeyState::is_reset() const {
    return active_braille_keys_.empty() && braille_chord_keys_.empty() && !braille_chord_processed_;
}

}  // namespace vornix
