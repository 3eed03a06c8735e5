#include "input/key_combo.h"

#include <algorithm>

#include "input/key_codes.h"

namespace vornix {
namespace {

bool is_arrow(int key_code) {
    return key_code == key::up || key_code == key::down || key_code == key::left ||
           key_code == key::right;
}

bool is_up_or_down(int key_code) { return key_code == key::up || key_code == key::down; }

bool single_up_or_down(const std::set<int>& held) {
    return held.size() == 1 && is_up_or_down(*held.begin());
}

}  // namespace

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

ComboKeyState::ComboKeyState(Host host) : host_(std::move(host)), full_key_map_(build_full_key_map()) {}

void ComboKeyState::reset() {
    // Timers still pending belong to the old arming and find it changed.
    const unsigned arming = state_.vs_arming + 1;
    state_ = State();
    state_.vs_arming = arming;
}

bool ComboKeyState::is_reset() const {
    return state_.pressed_arrows.empty() && !state_.space_is_down && !state_.combo_seed_key &&
           !state_.last_combo_signature && !state_.arrow_with_space_combo && !state_.vs_pending;
}

void ComboKeyState::arm_virtual_screen(int key_code, bool shift, int lock_cell) {
    if (!is_up_or_down(key_code) || host_.virtual_screen_active() || shift ||
        state_.space_is_down || !state_.pressed_arrows.empty() || lock_cell > 0)
        return;
    state_.vs_pending = true;
    const unsigned arming = ++state_.vs_arming;
    host_.after(virtual_screen_delay, [this, arming] { commit_vs(arming); });
}

void ComboKeyState::commit_vs(unsigned arming) {
    // A newer arming (the key pressed again) has a timer of its own: this one leaves it be.
    if (arming != state_.vs_arming) return;
    const std::set<int>& held = state_.pressed_arrows;
    const bool enter = state_.vs_pending && !host_.virtual_screen_active() &&
                       (held.empty() || single_up_or_down(held));
    state_.vs_pending = false;
    if (enter) host_.enter_virtual_screen();
}

bool ComboKeyState::key_down(int key_code, bool shift) {
    const bool arrow = is_arrow(key_code);
    const bool space = key_code == key::space;
    bool first_press = false;
    if (arrow && !state_.pressed_arrows.contains(key_code)) {
        state_.pressed_arrows.insert(key_code);
        first_press = true;
        // A second arrow makes a combination for the program, not the virtual screen.
        if (state_.vs_pending && state_.pressed_arrows.size() >= 2) state_.vs_pending = false;
    } else if (space && !state_.space_is_down) {
        state_.space_is_down = true;
    }
    const bool blocked = state_.vs_pending && single_up_or_down(state_.pressed_arrows) && !shift &&
                         !state_.space_is_down;
    const bool to_evaluate = arrow || (space && (!state_.pressed_arrows.empty() || shift));
    if (!to_evaluate || blocked) return false;

    if (arrow && first_press && state_.pressed_arrows.size() == 1 && !shift && !state_.space_is_down) {
        state_.combo_seed_key = key_code;
        state_.last_combo_signature.reset();
    }
    double delay = combo_eval_delay;
    if (state_.combo_seed_key == key::right) delay = std::max(delay, right_seed_delay);
    host_.after(delay, [this] { evaluate_combo(); });
    return true;
}

void ComboKeyState::evaluate_combo() {
    const KeyCombo combo{state_.pressed_arrows, host_.shift_down(), state_.space_is_down};
    auto entry = full_key_map_.find(combo);
    if (entry == full_key_map_.end()) {
        state_.combo_seed_key.reset();
        return;
    }
    const Signature signature{combo.arrows, combo.shift, combo.space, entry->second};
    if (signature != state_.last_combo_signature) {
        if (combo.space) state_.arrow_with_space_combo = true;
        state_.last_combo_signature = signature;
        host_.send(entry->second, true);
    }
    state_.combo_seed_key.reset();
}

void ComboKeyState::key_up(int key_code, bool input_waiting) {
    const bool space = key_code == key::space;
    if (space && !input_waiting && !state_.arrow_with_space_combo) host_.send(key::space, false);
    if (is_arrow(key_code)) {
        state_.pressed_arrows.erase(key_code);
    } else if (space) {
        state_.space_is_down = false;
        state_.arrow_with_space_combo = false;
    } else {
        return;
    }
    if (state_.pressed_arrows.empty()) {
        state_.combo_seed_key.reset();
        state_.last_combo_signature.reset();
    }
}

}  // namespace vornix
