// The ways the main window and its dialogs speak through the speech worker without blocking:
// the notice, speech followed by an action, and the critical section of spoken questions.
// All are called on the GUI thread; the actions after speech run on the GUI thread too
// (post_to_gui), started by short-lived waiter threads that wait for the utterance.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "audio/speech_worker.h"
#include "common/requests.h"

namespace vornix {

class SpeechFrontEnds {
public:
    struct Hooks {
        // Shows a text in the output area as it is; without it nothing is shown.
        std::function<void(const std::string&)> simple_append;
        // The interpreter's current pitch period; without it 56.
        std::function<double()> pitch_period;
    };

    SpeechFrontEnds(SpeechQueue& tts_queue, SpeechWorker& worker, Hooks hooks);
    // Waiter threads still waiting afterwards wake to nothing: they post and queue no more.
    ~SpeechFrontEnds();
    SpeechFrontEnds(const SpeechFrontEnds&) = delete;
    SpeechFrontEnds& operator=(const SpeechFrontEnds&) = delete;

    // Puts ("SPEAK_PURGE", text) for a non-empty text; never waits.
    void speak(const std::string& text);

    // Shows the text, speaks it as blocking speech at the interpreter's pitch period, then
    // posts `callback` (if any) and announces "Ready".
    void notify(const std::string& text, std::function<void()> callback = {});

    // Speaks the text as blocking speech at pitch period 56, then runs `on_done` on the GUI
    // thread; an exception it throws is swallowed.
    void _speak_nonblocking_with_done(const std::string& text, std::function<void()> on_done);

    // Around a spoken modal question: purges wait and "INTERRUPT" is ignored until every
    // begun section has ended.
    void _tts_begin_critical();
    void _tts_end_critical();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    SpeechWorker& worker_;
    Hooks hooks_;
};

}  // namespace vornix
