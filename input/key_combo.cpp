#include "input/key_combo.h"

#include "input/key_codes.h"

namespace vornix {

std::map<KeyCombo, int> build_full_key_map() {
    // Arrow keys in the order of their bits: Up 1, Down 2, Left 4, Right 8.
    const int arrows[4] = {key::up, key::down, key::left, key::right};
    std::map<KeyCombo, int> map;
    for (int bits = 1; bits < 16; ++bits) {
        std::set<int> held;
        for (int i = 0; i < 4; ++i)
            if (bits & (1 << i)) held.insert(arrows[i]);
        for (bool shift : {false, true})
            for (bool space : {false, true})
                map[KeyCombo{held, shift, space}] = 128 + bits + (shift ? 16 : 0) + (space ? 32 : 0);
    }
    map[KeyCombo{{}, false, true}] = 32;
    map[KeyCombo{{}, true, true}] = 27;
    return map;
}

void ComboKeyState::reset() { *this = ComboKeyState(); }

bool ComboKeyState::is_reset() const {
    return pressed_arrows_.empty() && !space_is_down_ && !combo_was_active_ && !combo_pending_ &&
           !combo_seed_key_ && !last_combo_signature_ && !arrow_with_space_combo_;
}

}  // namespace vornix
