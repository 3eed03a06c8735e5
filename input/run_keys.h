// What a key pressed on the window's key sink does while a program runs or is paused. The
// sink holds the keyboard focus during a run, since the disabled text areas take no keys;
// the running program's own keys (the key buffer) go on to the sink's other handlers.
#pragma once

namespace vornix {

enum class RunKeyAction {
    pass_on,        // not a key of the run's control: it goes on as usual
    interrupt,      // F1 or Shift+F1: the program stops
    resume,         // any key while paused: the program goes on; the key is used up
    silence,        // Ctrl while paused: speech stops, the program stays paused
    toggle_window,  // F6: the switch between the editor and interactive mode (refused then)
};

// `key_code` is a code of input/key_codes.h or a letter's upper-case character.
RunKeyAction run_key_action(int key_code, bool ctrl, bool shift, bool alt, bool paused);

}  // namespace vornix
