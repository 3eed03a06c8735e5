// The first-start question over the main window: spoken before its box appears without
// holding the GUI thread, cut short by a fresh press of Ctrl, and its answer applied; and
// the speaking before a box and Ctrl's stop of that speech, which the spoken questions share.
#include "app/ctrl_monitor.h"
#include "app/my_frame.h"
#include "audio/speech_front_ends.h"
#include "common/gui_post.h"
#include "dialogs/first_start_dialog.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

// The box appears once its question has been spoken, or after this long while the speech
// goes on.
constexpr std::chrono::milliseconds kQuestionSpeechLimit{2000};

}  // namespace

void MyFrame::_show_first_run_dialog() {
    // No input reaches the window from before the question is spoken until it is answered.
    Disable();
    const bool guard_before = _post_update_speech_guard.exchange(true);
    try {
        services_->tts_queue().put(SpeechRequest::interrupt());
    } catch (...) {
    }

    // The Ctrl monitor: a fresh press stops the question's speech, before and while the box
    // is up.
    _ctrl_monitor = std::make_unique<CtrlMonitor>([this] { _stop_speech_for_ctrl(); });

    _speak_then(first_start_spoken_text(), kQuestionSpeechLimit,
                [this, guard_before] { _ask_first_run_question(guard_before); });
}

void MyFrame::_speak_then(const std::string& text, std::chrono::milliseconds limit,
                          std::function<void()> then) {
    // Whichever comes first, the end of the speech or the limit, runs `then`; the other
    // finds it done.
    auto pending = std::make_shared<std::function<void()>>(std::move(then));
    auto run_once = [pending] {
        if (!*pending) return;
        auto call = std::move(*pending);
        *pending = nullptr;
        call();
    };
    _speak_nonblocking_with_done(text, run_once);
    std::weak_ptr<MyFrame*> token = alive_;
    post_to_gui_later(limit, [token, run_once] {
        if (token.lock()) run_once();
    });
}

void MyFrame::_stop_speech_for_ctrl() {
    try {
        if (Event* interrupt = services_->tts_interrupt_event()) interrupt->set();
        services_->tts_queue().put(SpeechRequest::interrupt());
    } catch (...) {
    }
}

void MyFrame::_ask_first_run_question(bool guard_before) {
    SpeechFrontEnds* front_ends = services_->front_ends();
    if (front_ends) front_ends->_tts_begin_critical();
    int answer = wxID_NO;
    {
        FirstStartDialog box(this);
        answer = box.ShowModal();
    }
    _ctrl_monitor.reset();
    if (front_ends) front_ends->_tts_end_critical();
    Enable();
    _post_update_speech_guard = guard_before;

    if (answer == wxID_YES) {
        write_game_profile(services_->settings());
        services_->save_settings();
        services_->apply_settings();
        post_to_frame([](MyFrame& f) { f.commands_->run(CommandId::program_catalog); });
    } else {
        post_to_frame([](MyFrame& f) { f._reset_to_conversational_mode(); });
    }
}

}  // namespace vornix
