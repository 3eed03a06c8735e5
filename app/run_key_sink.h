// The window's key sink: a small focusable child that holds the keyboard focus while a
// program runs. The text areas are disabled then, and on GTK a window without a focused,
// enabled child receives no keys at all; the sink takes them (F6, the paused program's
// resume key, the interrupt keys, the program's own keys) and hands each key-down, key-up
// and typed character to its owner.
//
// Threads: GUI thread only.
#pragma once

#include <wx/window.h>

#include <functional>

class wxKeyEvent;

namespace vornix {

class RunKeySink : public wxWindow {
public:
    // `on_key_down` sees every key pressed while the sink has the focus; a key it does not
    // use it skips, so that the window's accelerators and the menus still get it, and the
    // typed character follows. The other two see the releases and the typed characters;
    // any of the three may be empty (the event goes on).
    struct Handlers {
        std::function<void(wxKeyEvent&)> on_key_down;
        std::function<void(wxKeyEvent&)> on_key_up;
        std::function<void(wxKeyEvent&)> on_char;
    };
    RunKeySink(wxWindow* parent, Handlers handlers);

    // Focusable by the program, but never a stop of Tab.
    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

private:
    Handlers handlers_;
};

}  // namespace vornix
