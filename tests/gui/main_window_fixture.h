// Opening the real main window for a GUI test: built in the interface language, shown, the
// keyboard focus put into the input field, and the start-up announcement heard; closing it.
#pragma once

#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "app/my_frame.h"
#include "common/language.h"
#include "common/paths.h"
#include "gui_test_support.h"
#include "my_frame_access.h"

namespace vornix::gui_test {

using SoundObserver = std::function<void(const SoundRequest&)>;

// The prompt that follows the start-up announcement empties the input field, and keys typed
// before it would be lost. Called on a window just built, before its start-up can prompt:
// the field is given a text of its own, so that the prompt is seen when it empties it.
inline void watch_prompts(MyFrame* frame) {
    parts(frame).input_field->ChangeValue("(the start-up prompt empties this)");
}
// Pumps until the start-up prompt has emptied the field (see watch_prompts).
inline bool wait_prompts(MyFrame* frame) {
    return pump_until([&] { return parts(frame).input_field->IsEmpty(); });
}

// The main window built in `lang`; `observe_sound` (may be empty) sees every sound request of
// its key handlers. It shows itself.
inline MyFrame* make_main_window(SoundObserver observe_sound = {},
                                 const std::string& lang = "en") {
    set_language(lang);
    auto* frame = new MyFrame(std::make_shared<AppServices>(), get_app_name(), false);
    watch_prompts(frame);
    parts(frame).sound_request_observer = std::move(observe_sound);
    return frame;
}

// Pumps until the start-up announcement, which names the application, has been heard and
// the prompt that follows it has emptied the field; false after the hang guard.
inline bool wait_started(const Sandbox& sandbox, MyFrame* frame) {
    const bool announced = pump_until([&] {
        for (const Heard& h : sandbox.heard())
            if (h.spoken.find(get_app_name()) != std::string::npos) return true;
        return false;
    });
    return announced && wait_prompts(frame);
}

// Pumps until `frame` has handled what it was given so far: the GUI thread's posted calls
// have run, and the speech and sound workers have served every request put before. What a
// quiet wait after it does not see did not follow.
inline bool wait_served(MyFrame* frame) {
    AppServices& services = frame->services();
    if (wait_gui_turn() && pump_until([&] {
            return services.tts_queue().unfinished() == 0 &&
                   services.sound_queue().unfinished() == 0;
        }))
        return true;
    ADD_FAILURE() << "the window's speech and sound requests were not served";
    return false;
}

// Waits until `frame` has handled what came before, then watches for `quiet` that nothing
// more follows.
inline void served_then_quiet(MyFrame* frame, std::chrono::milliseconds quiet) {
    wait_served(frame);
    pump_for(quiet);
}

// Without a window manager the keyboard follows the pointer: a click into the input field
// puts the X input focus there.
inline void click_into_field(MyFrame* frame) {
    point_at(parts(frame).input_field);
    wxUIActionSimulator().MouseClick();
}

// The main window built in English, shown and its start-up heard, the focus left where the
// window put it; a test failure when either does not come in time.
inline MyFrame* start_main_window(const Sandbox& sandbox, SoundObserver observe_sound = {}) {
    MyFrame* frame = make_main_window(std::move(observe_sound));
    EXPECT_TRUE(pump_until([&] { return frame->IsShownOnScreen(); }));
    if (!::testing::Test::HasFailure()) {
        EXPECT_TRUE(wait_started(sandbox, frame));
    }
    return frame;
}

// The main window as a user finds it: shown, the start-up heard and the keyboard focus in
// the input field. Returns null, with a test failure, when the window does not come up in time.
inline MyFrame* open_main_window(const Sandbox& sandbox, SoundObserver observe_sound = {},
                                 const std::string& lang = "en") {
    MyFrame* frame = make_main_window(std::move(observe_sound), lang);
    EXPECT_TRUE(pump_until([&] { return frame->IsShownOnScreen(); }));
    click_into_field(frame);
    if (!sandbox.wait_heard(get_app_name() + "\nReady")) {
        ADD_FAILURE() << "no start-up announcement";
        return frame;
    }
    EXPECT_TRUE(wait_prompts(frame));
    EXPECT_TRUE(pump_until([&] { return parts(frame).input_field->HasFocus(); }));
    return frame;
}

// Closes the window and pumps until it has been destroyed.
inline void close_main_window(MyFrame*& frame) {
    if (frame) {
        wxWindow* closing = frame;
        frame->Close(true);
        pump_until([&] {
            return std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), closing) ==
                   wxTopLevelWindows.end();
        });
    }
    frame = nullptr;
}

// A key pressed wherever the focus is now, and waited on until it has been handled.
inline void press_key(int code, int modifiers = wxMOD_NONE) { type_key(code, modifiers); }

// The helpers the main window's tests share for its input field and its run.

// Puts the keyboard focus into the input field; focusing an entry that has the focus already
// would select its text (GTK).
inline void focus_field(MyFrame* frame) {
    if (parts(frame).input_field->HasFocus()) return;
    parts(frame).input_field->SetFocus();
    pump_until([&] { return parts(frame).input_field->HasFocus(); });
}
// Types `text` into the input field; returns once the field holds it and each key has been
// handled.
inline void type_into_field(MyFrame* frame, const std::string& text) {
    focus_field(frame);
    type_text(text);
    pump_until([&] { return utf8(parts(frame).input_field->GetValue()) == text; });
}
// Types a line and Enter into the input field; returns the transcript's length before the
// Enter, so that what follows can be looked for after it.
inline size_t enter_line(MyFrame* frame, const Sandbox& sandbox, const std::string& text) {
    type_into_field(frame, text);
    const size_t before = sandbox.mark();
    type_key(WXK_RETURN);
    return before;
}
// Pumps until a program runs and the keys go to the window's key sink.
inline bool wait_running(MyFrame* frame) {
    return pump_until([&] {
        return frame->run().program_running() &&
               frame->services().interpreter().executing() && parts(frame).key_sink->HasFocus();
    });
}
inline std::string output_of(MyFrame* frame) { return utf8(parts(frame).output_text->GetValue()); }

}  // namespace vornix::gui_test
