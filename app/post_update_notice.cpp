// The notice at the first start after an update: spoken with the main window disabled, then
// shown as a box of its own while its speech is protected; afterwards the marker of that
// start is cleared and saved and the start-up screen the start left out is opened.
#include "app/my_frame.h"
#include "app/settings.h"
#include "audio/speech_front_ends.h"
#include "common/format.h"
#include "dialogs/error_box.h"
#include "dialogs/update_notice_dialog.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

// The box appears once the notice has been spoken, or after this long while it goes on.
constexpr std::chrono::milliseconds kNoticeSpeechLimit{2000};

}  // namespace

void MyFrame::_show_post_update_dialog() {
    // After a restart by the installer the window may have come up behind another one.
    if (is_post_update_restart) bring_to_front_safely(this);
    const std::string message = format_message(
        _("The application has been successfully updated to version %s."), {APP_VERSION});
    // The window takes no input and no focus from before the notice is spoken until its box
    // has been closed.
    Disable();
    // Meanwhile interactive mode's first announcement does not wait for its speech.
    const bool guard_before = _post_update_speech_guard.exchange(true);
    try {
        services_->tts_queue().put(SpeechRequest::interrupt());
    } catch (...) {
    }
    // No key cuts the notice short: it is two sentences, and the box follows it.
    _speak_then(message + " " + _("Press Enter."), kNoticeSpeechLimit,
                [this, message, guard_before] { _show_post_update_box(message, guard_before); });
}

void MyFrame::_show_post_update_box(const std::string& message, bool guard_before) {
    SpeechFrontEnds* front_ends = services_->front_ends();
    // A notice still being spoken when the box appears is heard to its end.
    if (front_ends) front_ends->_tts_begin_critical();
    bool closed = false;
    try {
        UpdateNoticeDialog box(this, message, _("Update successful"));
        box.ShowModal();
        closed = true;
    } catch (...) {
    }
    if (front_ends) front_ends->_tts_end_critical();
    Enable();

    Settings& settings = services_->settings();
    // Cleared only once the box has been closed: a start that ends before shows the notice
    // again. A file that cannot be written is reported by the save itself.
    if (closed) {
        write_setting(settings, setting::first_run_after_update, false);
        services_->save_settings();
    }
    _post_update_speech_guard = guard_before;

    // The start-up screen comes even when the box failed, so that the start does not stop
    // half-way; interactive mode's own start-up announcement has been made or left out
    // already, so only the mode is heard.
    const std::string startup_action = get_startup_action(settings);
    if (startup_action == "menu" || startup_action == "catalog")
        post_to_frame([startup_action](MyFrame& f) { f._show_startup_screen(startup_action); });
    else
        post_to_frame([](MyFrame& f) { f._reset_to_conversational_mode(true, false); });
}

}  // namespace vornix
