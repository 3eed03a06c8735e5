// The first-start question over the main window: spoken before its box appears without
// holding the GUI thread, cut short by a fresh press of Ctrl, and its answer applied; and
// the speaking before a box and Ctrl's stop of that speech, which the spoken questions share.
#include "app/ctrl_monitor.h"
#include "app/my_frame.h"
#include "audio/speech_front_ends.h"
#include "audio/speech_worker.h"
#include "common/gui_post.h"
#include "dialogs/first_start_dialog.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

// The box appears once its question has been spoken, or after this long while the speech
// goes on.
constexpr std::chrono::milliseconds kQuestionSpeechLimit{2000};
// The longest a short announcement whose end is awaited is waited for: only a failure of the
// speech worker, which then reports no end, makes it count.
constexpr std::chrono::milliseconds kReportedSpeechLimit{5000};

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

std::function<void()> MyFrame::_once_or_after(std::chrono::milliseconds limit, std::function<void()> then) {
    // Whichever comes first, the returned call or the limit, runs `then`; the other finds it
    // done.
    auto pending = std::make_shared<std::function<void()>>(std::move(then));
    std::weak_ptr<MyFrame*> token = alive_;
    auto run_once = [token, pending] {
        if (!token.lock() || !*pending) return;
        auto call = std::move(*pending);
        *pending = nullptr;
        call();
    };
    post_to_gui_later(limit, run_once);
    return run_once;
}

void MyFrame::_speak_then(const std::string& text, std::chrono::milliseconds limit,
                          std::function<void()> then) {
    _speak_nonblocking_with_done(text, _once_or_after(limit, std::move(then)));
}

void MyFrame::_speak_reporting_end(const std::string& text, std::function<void()> ended) {
    SpeechWorker* worker = services_->speech_worker();
    if (!worker || worker->in_critical_section()) {
        // A question being asked holds the speech: the text waits behind it, as immediate
        // speech always does then, and there is no end of it to wait for now.
        speak(text);
        ended();
        return;
    }
    // The worker reports the end in every case but a failure of its own; the limit then
    // lets what follows go on all the same.
    std::function<void()> once = _once_or_after(kReportedSpeechLimit, std::move(ended));
    try {
        services_->tts_queue().put(SpeechRequest::speak_purge_with_handle(text, {}, once));
    } catch (...) {
        once();
    }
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
