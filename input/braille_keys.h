// The keys of a six-dot braille chord being typed. GUI thread only. The key handlers tell
// it which chord keys go down and up, and it says when the chord is complete and which
// keys it holds; the braille handler then converts those keys.
#pragma once

#include <optional>
#include <set>

namespace vornix {

class BrailleKeyState {
public:
    // A chord key went down: it is held and belongs to the chord being formed, which is not
    // converted yet.
    void key_down(int key_code);

    // A chord key went up in a text field: the chord is complete when no chord key is held
    // any more, and then holds every chord key pressed since it began (given once).
    std::optional<std::set<int>> key_up_in_field(int key_code);

    // A chord key went up on the running program's window: the chord is complete at the
    // first release and holds the keys held at that moment, the released one included
    // (given once). `skip` leaves the chord unconverted (Space that ended a combination).
    std::optional<std::set<int>> key_up_on_window(int key_code, bool skip = false);

    // A chord key went up in the editor: as on the window, the chord is complete at the
    // first release with the keys held then; but Space released while it is the only other
    // key held reads nothing and re-arms the chord, so that releasing the key still held
    // types that key alone. Space itself is never held: it types a space.
    std::optional<std::set<int>> key_up_in_editor(int key_code, bool is_space);

    // No key held, no chord collected.
    void reset();
    bool is_reset() const;

private:
    std::set<int> active_braille_keys_;  // chord keys held now
    std::set<int> braille_chord_keys_;   // every chord key pressed since the chord began
    bool braille_chord_processed_ = false;
};

}  // namespace vornix
