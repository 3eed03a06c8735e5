// The codes a running program reads for arrow, Shift and Space combinations.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "input/key_codes.h"
#include "input/key_combo.h"

namespace vornix {
namespace {

// Checks which code each combination of arrows, Shift and Space has, and when a running program
// gets it. The timing tests drive ComboKeyState through ComboHarness, which supplies its host
// callbacks and a clock that moves when told to. A key event first runs the timers already due and
// then changes the key state. A timer started by it later reads the keys and Shift as they are at
// that moment and sends a code or opens the virtual screen. Codes and screen openings go into one
// list, so their order is checked too.
TEST(KeyComboMap, CodesOfArrowShiftAndSpaceCombinations) {
    const auto map = build_full_key_map();
    struct Case {
        std::set<int> arrows;
        bool shift, space;
        int code;
    };
    // The codes add up: 128, plus 1 for Up, 2 for Down, 4 for Left and 8 for Right, plus 16 for
    // Shift and 32 for Space. Left and Down with Space give 128 + 4 + 2 + 32 = 166. Without an
    // arrow the sum doesn't apply, and Space has 32, or 27 with Shift.
    const Case cases[] = {
        {{}, false, true, 32},
        {{}, true, true, 27},
        {{key::up}, false, false, 129},
        {{key::left}, false, false, 132},
        {{key::up, key::down}, false, false, 131},
        {{key::left}, true, false, 148},
        {{key::left, key::down}, false, true, 166},
        {{key::left, key::down}, true, false, 150},
        {{key::right, key::up, key::down}, true, false, 155},
        {{key::right, key::up, key::down}, false, true, 171},
        {{key::up, key::down, key::left, key::right}, false, false, 143},
        {{key::up, key::down, key::left, key::right}, false, true, 175},
        {{key::up, key::down, key::left, key::right}, true, true, 191},
    };
    for (const Case& c : cases) {
        auto it = map.find(KeyCombo{c.arrows, c.shift, c.space});
        // Stops the test if the combination is missing, since the end iterator must not be read
        // below.
        ASSERT_NE(it, map.end()) << c.code;
        EXPECT_EQ(it->second, c.code);
    }
    // No key at all and Shift alone have no code, so a lookup for them must find nothing.
    EXPECT_EQ(map.count(KeyCombo{{}, false, false}), 0u);
    EXPECT_EQ(map.count(KeyCombo{{}, true, false}), 0u);
    // Four arrows make 15 sets that are not empty, each with four states of Shift and Space. With
    // Space and Shift+Space that makes 62 entries.
    EXPECT_EQ(map.size(), 15u * 4u + 2u);
}

TEST(KeyComboMap, EveryCodeBelongsToOneCombination) {
    std::set<int> codes;
    for (const auto& [combo, code] : build_full_key_map()) {
        // The second part of the result is false when the code was already in the set, which shows
        // two combinations sharing it.
        EXPECT_TRUE(codes.insert(code).second) << code;
        EXPECT_TRUE(code == 27 || code == 32 || (code >= 129 && code <= 191)) << code;
    }
}

// A fake clock for the combination timers: the one-shot timers of the GUI thread become
// entries run in time order as the test moves the clock on.
class ComboHarness {
public:
    // The callbacks hold a pointer to this harness, so it must stay where it was built and not be
    // copied or moved.
    ComboHarness() {
        ComboKeyState::Host host;
        host.after = [this](double seconds, std::function<void()> call) {
            timers_.emplace(now_ + seconds, std::move(call));
        };
        // Answers with the state at the time of asking. A Shift let go between the press and the
        // evaluation is therefore no longer seen.
        host.shift_down = [this] { return shift_; };
        host.send = [this](int code, bool click) {
            sent_.push_back(click ? std::to_string(code) : std::to_string(code) + " (no click)");
        };
        host.virtual_screen_active = [this] { return screen_active_; };
        host.enter_virtual_screen = [this] {
            screen_active_ = true;
            // Adding 0.5 before the cut to int rounds the time, as 0.05 s kept as a double may
            // come out slightly under 50 ms.
            sent_.push_back("virtual screen at " + std::to_string(static_cast<int>(now_ * 1000 + 0.5)));
        };
        keys_.emplace(std::move(host));
    }
    // Moves the clock to `ms` milliseconds, running the timers due on the way.
    void at(int ms) {
        const double to = ms / 1000.0;
        // The small allowance lets a timer run at its own millisecond even if adding up the
        // seconds came out a trifle high. The first entry is read anew each round, so a timer
        // started by another one also runs if it is due in time.
        while (!timers_.empty() && timers_.begin()->first <= to + 1e-9) {
            // Taken out before it is called, because the call may add timers to the same map.
            auto timer = timers_.extract(timers_.begin());
            // The clock stands at the timer's own time during the call, so delays started there
            // count from it and not from the end of the step.
            now_ = timer.key();
            timer.mapped()();
        }
        now_ = to;
    }
    // The Shift flag of the key event and the keyboard's Shift state go together here.
    void down(int ms, int key_code, bool shift = false, int lock_cell = 0) {
        // Timers due up to and including this moment run before the key is seen.
        at(ms);
        // Arming comes first, so the press that follows is handled with the virtual screen already
        // armed or not.
        keys_->arm_virtual_screen(key_code, shift, lock_cell);
        consumed_.push_back(keys_->key_down(key_code, shift));
    }
    // With input_waiting set, releasing Space alone sends nothing.
    void up(int ms, int key_code, bool input_waiting = false) {
        at(ms);
        keys_->key_up(key_code, input_waiting);
    }
    void set_shift(bool held) { shift_ = held; }
    const std::vector<std::string>& sent() const { return sent_; }
    const std::vector<bool>& consumed() const { return consumed_; }
    ComboKeyState& keys() { return *keys_; }

private:
    std::optional<ComboKeyState> keys_;
    // A multimap, because two timers may be due at the same time. Those run in the order they were
    // started.
    std::multimap<double, std::function<void()>> timers_;
    double now_ = 0;
    bool shift_ = false;
    // Stays true once the screen has opened, for the rest of the case.
    bool screen_active_ = false;
    std::vector<std::string> sent_;
    std::vector<bool> consumed_;
};

using Sent = std::vector<std::string>;
constexpr int kLock = 1;  // memory cell 50730 above 0: Up and Down reach the program

TEST(KeyComboTiming, KeysPressedTogetherAndApart) {
    struct Case {
        const char* what;
        std::function<void(ComboHarness&)> keys;
        Sent sent;
    };
    // Left is evaluated 20 ms after its press, so Up at 10 ms joins it as 133, while Up at 60 ms
    // comes after 132 was sent. Right waits 30 ms, which lets Up at 25 ms still join. The virtual
    // screen waits 50 ms from the press that armed it: pressed again at 30 ms it opens at 80, and
    // the first press opens nothing at 50. Space joining a held Up is sent before that time, so
    // 161 comes ahead of the screen.
    const std::vector<Case> cases = {
        {"Right then Up 25 ms later: only the combination",
         [](ComboHarness& h) { h.down(0, key::right); h.down(25, key::up); h.at(200); },
         {"137"}},
        {"Left held: its code once, 20 ms after the press, repeats send nothing",
         [](ComboHarness& h) {
             h.down(0, key::left); h.down(15, key::left); h.down(40, key::left); h.down(80, key::left);
             h.at(200);
         },
         {"132"}},
        {"Left released and pressed again sends again",
         [](ComboHarness& h) { h.down(0, key::left); h.up(50, key::left); h.down(60, key::left); h.at(200); },
         {"132", "132"}},
        {"Left and Up within 20 ms: 133 only",
         [](ComboHarness& h) { h.down(0, key::left); h.down(10, key::up, false, kLock); h.at(200); },
         {"133"}},
        {"Left held, then Up: 132, then 133",
         [](ComboHarness& h) { h.down(0, key::left); h.down(60, key::up, false, kLock); h.at(200); },
         {"132", "133"}},
        {"a tap shorter than 20 ms sends nothing",
         [](ComboHarness& h) { h.down(0, key::left); h.up(10, key::left); h.at(200); },
         {}},
        {"the same tap with Space held: 32 with the click, nothing when Space goes up",
         [](ComboHarness& h) {
             h.down(0, key::space); h.down(30, key::left); h.up(40, key::left); h.up(100, key::space);
             h.at(200);
         },
         {"32"}},
        {"Space alone: 32 at the release, without the click",
         [](ComboHarness& h) { h.down(0, key::space); h.up(50, key::space); h.at(200); },
         {"32 (no click)"}},
        {"Space alone while an INPUT waits: nothing",
         [](ComboHarness& h) { h.down(0, key::space); h.up(50, key::space, true); h.at(200); },
         {}},
        {"Space held, then Left: 164, nothing at Space's release",
         [](ComboHarness& h) {
             h.down(0, key::space); h.down(30, key::left); h.at(100); h.up(120, key::left);
             h.up(150, key::space); h.at(200);
         },
         {"164"}},
        {"Shift+Left: 148",
         [](ComboHarness& h) { h.set_shift(true); h.down(0, key::left, true); h.at(200); },
         {"148"}},
        {"Shift+Space: 27 after 20 ms, nothing at the release",
         [](ComboHarness& h) {
             h.set_shift(true); h.down(0, key::space, true); h.at(100); h.up(120, key::space); h.at(200);
         },
         {"27"}},
        {"Shift let go before the evaluation: the arrows without Shift",
         [](ComboHarness& h) { h.set_shift(true); h.down(0, key::left, true); h.set_shift(false); h.at(200); },
         {"132"}},
        {"Right alone waits 30 ms", [](ComboHarness& h) { h.down(0, key::right); h.at(29); }, {}},
        {"Up with the switch set: 129 after 20 ms",
         [](ComboHarness& h) { h.down(0, key::up, false, kLock); h.at(200); },
         {"129"}},
        {"Up with the switch clear: the virtual screen 50 ms after the press",
         [](ComboHarness& h) { h.down(0, key::up); h.up(10, key::up); h.at(200); },
         {"virtual screen at 50"}},
        {"Up, then Left within 50 ms: a combination, no virtual screen",
         [](ComboHarness& h) { h.down(0, key::up); h.down(30, key::left); h.at(200); },
         {"133"}},
        {"Up, then Space while Up is held: 161, and the screen still opens",
         [](ComboHarness& h) { h.down(0, key::up); h.down(10, key::space); h.at(200); },
         {"161", "virtual screen at 50"}},
        {"Up pressed, released and pressed again within 50 ms: the second press opens it",
         [](ComboHarness& h) { h.down(0, key::up); h.up(10, key::up); h.down(30, key::up); h.at(200); },
         {"virtual screen at 80"}},
        {"Shift+Up does not arm",
         [](ComboHarness& h) { h.set_shift(true); h.down(0, key::up, true); h.at(200); },
         {"145"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new harness for each case starts the clock at 0 with no key held. Most cases end by
        // moving it to 200 ms, past the delays used here, so that a code sent too often would
        // show.
        ComboHarness h;
        c.keys(h);
        EXPECT_EQ(h.sent(), c.sent);
    }
}

TEST(KeyComboTiming, WhichKeysAreUsedUp) {
    ComboHarness h;
    h.down(0, key::space);              // Space alone goes on (its code comes at the release)
    h.down(10, key::left);              // an arrow belongs to the combination
    h.down(20, key::space);             // Space with an arrow held: evaluated again
    h.up(30, key::left);
    h.up(40, key::space);
    h.down(100, key::up);               // a lone Up armed for the virtual screen goes on
    // One entry for each press, in order; releases add none. True means the key was used up by the
    // combination.
    EXPECT_EQ(h.consumed(), (std::vector<bool>{false, true, true, false}));
    h.at(200);
    // Up was never released, so the reset has to forget a key that is still held.
    h.keys().reset();
    EXPECT_TRUE(h.keys().is_reset());
}

}  // namespace
}  // namespace vornix
