#include "input/run_keys.h"

#include "input/key_codes.h"

namespace vornix {

RunKeyAction run_key_action(int key_code, bool ctrl, bool shift, bool alt, bool paused) {
    // F1 toggles a run, Shift+F1 interrupts it; Ctrl+F1 is the help's.
    if (key_code == key::f1 && !ctrl && !alt) return RunKeyAction::interrupt;
    // A modifier alone does not resume: it is the first half of a combination (Shift+F1
    // would otherwise let the paused program run on before it is stopped), and Ctrl is the
    // user's way to silence the speech.
    if (key_code == key::shift || key_code == key::alt) return RunKeyAction::pass_on;
    if (key_code == key::control) return paused ? RunKeyAction::silence : RunKeyAction::pass_on;
    if (paused) return RunKeyAction::resume;
    if (key_code == key::function_key(6) && !ctrl && !shift && !alt)
        return RunKeyAction::toggle_window;
    return RunKeyAction::pass_on;
}

}  // namespace vornix
