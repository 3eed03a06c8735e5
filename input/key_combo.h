// The arrow, Shift and Space combinations a running program reads as one key code, and the
// state of the keys held while such a combination forms.
#pragma once

#include <compare>
#include <map>
#include <optional>
#include <set>

namespace vornix {

// A key of the combo map: the arrow keys held (key codes of input/key_codes.h), Shift held,
// Space held.
struct KeyCombo {
    std::set<int> arrows;
    bool shift = false;
    bool space = false;
    auto operator<=>(const KeyCombo&) const = default;
};

// The codes sent to a running program for arrow, Shift and Space combinations: for arrows,
// 128 + 1 Up + 2 Down + 4 Left + 8 Right, + 16 with Shift, + 32 with Space; Space alone 32,
// Shift with Space 27.
std::map<KeyCombo, int> build_full_key_map();

// The keys of a combination being held on the main window during a run. GUI thread only.
// The running program's key handlers fill it; every run starts from reset().
class ComboKeyState {
public:
    // How long the keys of one combination may arrive apart before it is read, in seconds.
    static constexpr double combo_eval_delay = 0.02;

    // Nothing held, no combination pending or just sent.
    void reset();
    bool is_reset() const;

private:
    std::set<int> pressed_arrows_;
    bool space_is_down_ = false;
    bool combo_was_active_ = false;
    bool combo_pending_ = false;
    std::optional<int> combo_seed_key_;
    std::optional<KeyCombo> last_combo_signature_;
    bool arrow_with_space_combo_ = false;
};

}  // namespace vornix
