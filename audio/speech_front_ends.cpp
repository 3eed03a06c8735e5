/*
 * Puts speech on the queue for the GUI and runs follow-up actions once a blocking utterance is
 * over. Each blocking request carries its own event; a detached thread waits on it, then posts the
 * action back to the GUI thread. These threads can outlast the object, so they hold Shared rather
 * than `this`, and the destructor clears the queue pointer there to turn their later work into
 * nothing.
 */
#include "audio/speech_front_ends.h"

#include <mutex>
#include <thread>

#include "common/gui_post.h"
#include "common/i18n.h"

namespace vornix {

// What waiter threads may still reach after the front-ends are gone: the queue, cleared
// when they are.
struct SpeechFrontEnds::Shared {
    std::mutex mutex;
    SpeechQueue* queue = nullptr;

    // The lock is held through the queue's put, so the destructor cannot clear the pointer
    // halfway. Once it is cleared, requests are dropped silently.
    void put(SpeechRequest request) {
        std::lock_guard lock(mutex);
        if (queue) queue->put(std::move(request));
    }
    // The answer may be stale as soon as the lock is released, so put() checks the pointer again
    // for itself.
    bool alive() {
        std::lock_guard lock(mutex);
        return queue != nullptr;
    }
};

SpeechFrontEnds::SpeechFrontEnds(SpeechQueue& tts_queue, SpeechWorker& worker, Hooks hooks)
    : shared_(std::make_shared<Shared>()), worker_(worker), hooks_(std::move(hooks)) {
    shared_->queue = &tts_queue;
}

SpeechFrontEnds::~SpeechFrontEnds() {
    std::lock_guard lock(shared_->mutex);
    shared_->queue = nullptr;
}

void SpeechFrontEnds::speak(const std::string& text) {
    if (text.empty()) return;
    shared_->put(SpeechRequest::speak_purge(text));
}

void SpeechFrontEnds::notify(const std::string& text, std::function<void()> callback) {
    if (hooks_.simple_append) {
        // A failed post loses only the shown text; the speech below is still queued.
        try {
            post_to_gui([append = hooks_.simple_append, text] { append(text); });
        } catch (...) {
        }
    }
    double pitch = hooks_.pitch_period ? hooks_.pitch_period() : 56;
    auto done = std::make_shared<Event>();
    shared_->put(SpeechRequest::speak_blocking(text, pitch, done));
    // Nothing joins this thread, so what it needs is captured by value or by shared pointer.
    std::thread([shared = shared_, done, callback = std::move(callback)] {
        done->wait();
        if (!shared->alive()) return;
        if (callback) {
            try {
                post_to_gui(callback);
            } catch (...) {
            }
        }
        // Queued as soon as the callback is posted: as a purge it cuts off whatever the
        // voice says at that moment.
        std::string ready = _("Ready");
        if (!ready.empty()) shared->put(SpeechRequest::speak_purge(ready));
    }).detach();
}

void SpeechFrontEnds::_speak_nonblocking_with_done(const std::string& text,
                                                   std::function<void()> on_done) {
    auto done = std::make_shared<Event>();
    shared_->put(SpeechRequest::speak_blocking(text, 56, done));
    std::thread([shared = shared_, done, on_done = std::move(on_done)] {
        done->wait();
        if (!shared->alive()) return;
        try {
            post_to_gui([on_done] {
                if (!on_done) return;
                // Caught here because on_done runs later on the GUI thread, beyond the reach of
                // the outer try, which covers only the posting.
                try {
                    on_done();
                } catch (...) {
                }
            });
        } catch (...) {
        }
    }).detach();
}

void SpeechFrontEnds::_tts_begin_critical() { worker_.begin_critical(); }

void SpeechFrontEnds::_tts_end_critical() { worker_.end_critical(); }

}  // namespace vornix
