// The keys of a run on the window's key sink, and the shortcuts of the commands as the
// menus write them.
#include <gtest/gtest.h>

#include "input/key_codes.h"
#include "input/run_keys.h"
#include "input/shortcut.h"

namespace vornix {
namespace {

// One key press: the key code, the modifiers held with it, and whether the run is paused. A
// modifier pressed by itself is both the key and its own flag, as in key::shift with shift true.
struct RunKeyCase {
    const char* what;
    int key;
    bool ctrl, shift, alt, paused;
    RunKeyAction action;
};

// The same key can change meaning with the pause flag: plain F6 toggles the window during a run
// and resumes a paused one. F1, with or without Shift, interrupts in both states, so it has to be
// told apart before the resume rule. Shift and Alt alone pass on even when paused, or else
// reaching for Shift+F1 would already resume the run.
TEST(RunKeys, EachKeyOfARunDoesOneThing) {
    using A = RunKeyAction;
    const int f6 = key::function_key(6);
    const RunKeyCase cases[] = {
        {"F1 stops a run", key::f1, false, false, false, false, A::interrupt},
        {"Shift+F1 stops a run", key::f1, false, true, false, false, A::interrupt},
        {"Shift+F1 stops a paused run", key::f1, false, true, false, true, A::interrupt},
        {"Ctrl+F1 is the help's", key::f1, true, false, false, false, A::pass_on},
        {"F6 asks for the other mode", f6, false, false, false, false, A::toggle_window},
        {"Shift+F6 is no switch", f6, false, true, false, false, A::pass_on},
        {"a letter goes to the program", 'A', false, false, false, false, A::pass_on},
        {"a letter resumes a paused run", 'A', false, false, false, true, A::resume},
        {"F6 resumes a paused run", f6, false, false, false, true, A::resume},
        {"Shift+F2 resumes a paused run", key::function_key(2), false, true, false, true, A::resume},
        {"Shift alone does not resume", key::shift, false, true, false, true, A::pass_on},
        {"Alt alone does not resume", key::alt, false, false, true, true, A::pass_on},
        {"Ctrl silences a paused run", key::control, true, false, false, true, A::silence},
        {"Ctrl during a run goes on", key::control, true, false, false, false, A::pass_on},
    };
    for (const RunKeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run_key_action(c.key, c.ctrl, c.shift, c.alt, c.paused), c.action);
    }
}

// Modifier names and letters are read without regard to case, and a letter's code is its capital:
// "ctrl+shift+s" gives 'S' with ctrl and shift set. Function keys run from F1 to F12, so "F0" and
// "F13" give no shortcut, and neither does an unknown modifier or a "+" with no key after it.
TEST(Shortcuts, MenuTextsReadAsTheKeysThatPressThem) {
    struct Case {
        const char* text;
        std::optional<Shortcut> shortcut;
    };
    // The flags after the key stand in the order ctrl, shift, alt.
    const Case cases[] = {
        {"F1", Shortcut{key::f1, false, false, false}},
        {"Shift+F1", Shortcut{key::f1, false, true, false}},
        {"Ctrl+F1", Shortcut{key::f1, true, false, false}},
        {"F12", Shortcut{key::f12, false, false, false}},
        {"Ctrl+U", Shortcut{'U', true, false, false}},
        {"ctrl+shift+s", Shortcut{'S', true, true, false}},
        {"Alt+F4", Shortcut{key::function_key(4), false, false, true}},
        {"F13", std::nullopt},
        {"F0", std::nullopt},
        {"Ctrl+", std::nullopt},
        {"Hyper+X", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_shortcut(c.text), c.shortcut);
    }
}

}  // namespace
}  // namespace vornix
