// Opening the real main window for a GUI test: built in the interface language, shown, the
// keyboard focus put into the input field, and the start-up announcement heard; closing it.
#pragma once

#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <functional>
#include <memory>

#include "app/my_frame.h"
#include "common/language.h"
#include "common/paths.h"
#include "gui_test_support.h"
#include "my_frame_access.h"

namespace vornix::gui_test {

using SoundObserver = std::function<void(const SoundRequest&)>;

// The main window built in `lang`; `observe_sound` (may be empty) sees every sound request of
// its key handlers. It shows itself.
inline MyFrame* make_main_window(SoundObserver observe_sound = {},
                                 const std::string& lang = "en") {
    set_language(lang);
    auto* frame = new MyFrame(std::make_shared<AppServices>(), get_app_name(), false);
    parts(frame).sound_request_observer = std::move(observe_sound);
    return frame;
}

// Without a window manager the keyboard follows the pointer: a click into the input field
// puts the X input focus there.
inline void click_into_field(MyFrame* frame) {
    wxUIActionSimulator sim;
    sim.MouseMove(parts(frame).input_field->GetScreenRect().GetPosition() + wxPoint(10, 5));
    pump_for(100ms);
    sim.MouseClick();
}

// The main window built in English, shown and its start-up heard, the focus left where the
// window put it; a test failure when either does not come in time.
inline MyFrame* start_main_window(const Sandbox& sandbox, SoundObserver observe_sound = {}) {
    MyFrame* frame = make_main_window(std::move(observe_sound));
    EXPECT_TRUE(pump_until([&] { return frame->IsShownOnScreen(); }));
    if (!::testing::Test::HasFailure()) {
        EXPECT_TRUE(wait_started(sandbox));
    }
    return frame;
}

// The main window as a user finds it: shown, the start-up heard and the keyboard focus in
// the input field. Returns null, with a test failure, when the window does not come up in time.
inline MyFrame* open_main_window(const Sandbox& sandbox, SoundObserver observe_sound = {},
                                 const std::string& lang = "en") {
    MyFrame* frame = make_main_window(std::move(observe_sound), lang);
    EXPECT_TRUE(pump_until([&] { return frame->IsShownOnScreen(); }));
    pump_for(200ms);
    click_into_field(frame);
    if (!sandbox.wait_heard(get_app_name() + "\nReady")) {
        ADD_FAILURE() << "no start-up announcement";
        return frame;
    }
    pump_for(300ms);
    EXPECT_TRUE(pump_until([&] { return parts(frame).input_field->HasFocus(); }));
    return frame;
}

inline void close_main_window(MyFrame*& frame) {
    if (frame) frame->Close(true);
    frame = nullptr;
    pump_for(50ms);
}

// A key pressed wherever the focus is now, and a moment for its handlers.
inline void press_key(int code, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator().Char(code, modifiers);
    pump_for(80ms);
}

}  // namespace vornix::gui_test
