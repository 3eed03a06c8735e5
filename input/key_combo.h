// The arrow, Shift and Space combinations a running program reads as one key code, the
// keys held while such a combination forms, and the delayed entry into the virtual screen
// that a lone Up or Down arms.
#pragma once

#include <compare>
#include <functional>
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

// The keys of a combination being held on the main window during a run, and what they
// send. GUI thread only: the delayed steps run from one-shot timers of the GUI thread, so
// the held keys never change under an evaluation. Every run starts from reset().
class ComboKeyState {
public:
    // How long the keys of one combination may arrive apart before it is read, in seconds;
    // a combination that begins with Right waits longer, since that key is often pressed a
    // little before the others of a chord.
    static constexpr double combo_eval_delay = 0.02;
    static constexpr double right_seed_delay = 0.03;
    // How long a lone Up or Down waits for a second arrow before the virtual screen opens.
    static constexpr double virtual_screen_delay = 0.05;

    // What the key handlers supply. Every member must be set.
    struct Host {
        // Runs `call` once on the GUI thread after `seconds`, unless the window is gone.
        std::function<void(double seconds, std::function<void()> call)> after;
        // Whether Shift is down now, read from the keyboard when an evaluation runs.
        std::function<bool()> shift_down;
        // The code goes into the key buffer, with the key click when `click`.
        std::function<void(int code, bool click)> send;
        std::function<bool()> virtual_screen_active;
        std::function<void()> enter_virtual_screen;
    };

    explicit ComboKeyState(Host host = {});

    // Up or Down pressed: arms the entry into the virtual screen unless it is shown, Shift
    // or Space is held, another arrow is held or `lock_cell` (memory cell 50730) is above 0.
    // Each arming has its own timer; only the newest one may open the screen.
    void arm_virtual_screen(int key_code, bool shift, int lock_cell);
    // An arrow or Space pressed (automatic repeats included). True when the key is used up
    // by a combination; false when it goes on (Space alone, a lone Up or Down armed).
    bool key_down(int key_code, bool shift);
    // A key released. Space alone sends 32 without the click, unless an INPUT waits or a
    // combination with Space was sent while it was held.
    void key_up(int key_code, bool input_waiting);

    // The armed entry is dropped (a key in the virtual screen, entering, leaving).
    void disarm() { state_.vs_pending = false; }
    bool vs_pending() const { return state_.vs_pending; }
    bool arrow_with_space_combo() const { return state_.arrow_with_space_combo; }

    // Nothing held, no combination pending or just sent, no entry armed.
    void reset();
    bool is_reset() const;

private:
    void evaluate_combo();
    void commit_vs(unsigned arming);

    struct Signature {
        std::set<int> arrows;
        bool shift = false;
        bool space = false;
        int code = 0;
        bool operator==(const Signature&) const = default;
    };
    struct State {
        std::set<int> pressed_arrows;
        bool space_is_down = false;
        std::optional<int> combo_seed_key;
        std::optional<Signature> last_combo_signature;
        bool arrow_with_space_combo = false;
        bool vs_pending = false;
        unsigned vs_arming = 0;  // the newest arming; older timers find it changed
    };

    Host host_;
    std::map<KeyCombo, int> full_key_map_;
    State state_;
};

}  // namespace vornix
