// The speech worker: the one thread that drives the voice, serving the speech queue one
// request at a time in the order put. The main window owns one and forwards to it; other
// parts reach it only through the queue, the interrupt event and the critical section.
//
// Callbacks of requests and the notices of failures run on the GUI thread (post_to_gui).
// A voice that cannot be created, or is lost while in use, is reported once; the worker
// then goes on serving every request without a voice, so every completion event is still
// set and every callback still runs.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/voice.h"
#include "common/event.h"
#include "common/requests.h"

namespace vornix {

class SpeechWorker {
public:
    // Called on the speech thread to create the voice; may throw or return null.
    using VoiceFactory = std::function<std::unique_ptr<Voice>()>;
    // The main window's notice; the worker posts the call to the GUI thread. Without one,
    // notices are dropped.
    using Notify = std::function<void(const std::string& message)>;

    SpeechWorker(SpeechQueue& tts_queue, VoiceFactory make_voice, Notify notify = {});
    // Stops the thread: sets the stop and interrupt events and waits for the current
    // request to end.
    ~SpeechWorker();
    SpeechWorker(const SpeechWorker&) = delete;
    SpeechWorker& operator=(const SpeechWorker&) = delete;

    // Starts `tts_worker_thread` with the saved voice settings applied at its start.
    void start(VoiceSettings saved_settings = {});
    // How long a blocking utterance waits for the voice to start speaking before the voice
    // is taken as never starting (1 s). Set before start(); a test that must tell such a
    // wait from none sets it beyond its guard against a hang.
    void set_voice_start_deadline(std::chrono::milliseconds deadline) {
        voice_start_deadline_ = deadline;
    }
    // Sets the stop event and waits for the thread to end.
    void stop();

    Event& tts_interrupt_event() { return tts_interrupt_event_; }
    Event& tts_thread_stop_event() { return tts_thread_stop_event_; }

    // Read under the lock by the key handlers: a blocking or echo utterance is playing.
    bool is_in_blocking_speak() const;

    // The speech critical section, counted so that nested dialogs hold it until the last
    // one ends. While held, SPEAK_PURGE is deferred and INTERRUPT has no effect.
    void begin_critical();
    void end_critical();
    bool in_critical_section() const { return critical_depth_.load() > 0; }

    // The display names of the installed voices: empty until the worker has listed them,
    // then the complete list (published as a whole).
    std::shared_ptr<const std::vector<std::string>> available_voices() const;

    // The editor's pending character echo: a SPEAK_PURGE sets the flag to tell that echo
    // it was cut off.
    void set_last_char_interrupted(std::shared_ptr<std::atomic<bool>> flag);

private:
    class Ticket;

    void _tts_worker_loop();
    void start_voice();
    void serve(const SpeechRequest& request, Ticket& ticket);
    void _initialize_speaker_settings(Voice& speaker, const VoiceSettings& settings);
    void list_voices(Voice& speaker);
    void speak_purge(Voice& speaker, const SpeechRequest& request, Ticket& ticket);
    void _handle_purge_speak(Voice& speaker, const SpeechRequest& request, Ticket& ticket);
    void interrupt(Voice& speaker, Ticket& ticket);
    void speak_purge_with_handle(Voice& speaker, const SpeechRequest& request, Ticket& ticket);
    void _handle_blocking_speak(Voice& speaker, const SpeechRequest& request, Ticket& ticket);
    void _handle_apply_settings(Voice& speaker, const SpeechRequest& request, Ticket& ticket);
    void _handle_test_voice(Voice& speaker, const SpeechRequest& request, Ticket& ticket);
    void _handle_char_echo_speak(Voice& speaker, const SpeechRequest& request, Ticket& ticket);

    void set_blocking(bool value);
    // `message_id` is an English message marked with N_ where it is written; it is
    // translated here.
    void post_notice(const std::string& message_id, const std::string& error_text);
    // Reports a failure under `message_id`, or, for a lost voice, drops the voice.
    void report_failure(const std::string& message_id, const std::exception& error);
    void lose_voice(const std::string& message_id, const std::string& error_text);

    SpeechQueue& tts_queue_;
    VoiceFactory make_voice_;
    Notify notify_;
    VoiceSettings saved_settings_;

    std::unique_ptr<Voice> voice_;    // the speech thread's alone
    std::unique_ptr<Voice> retired_voice_;  // a lost voice, kept until the next request
    bool mute_ = false;               // no voice: requests are served without speaking
    std::chrono::milliseconds voice_start_deadline_{1000};
    bool voice_loss_reported_ = false;

    Event tts_interrupt_event_;
    Event tts_thread_stop_event_;
    mutable std::mutex tts_lock_;
    bool is_in_blocking_speak_ = false;   // under tts_lock_
    std::atomic<int> critical_depth_{0};

    mutable std::mutex shared_mutex_;     // guards the two shared pointers below
    std::shared_ptr<const std::vector<std::string>> available_voices_;
    std::shared_ptr<std::atomic<bool>> last_char_interrupted_;

    // What a delayed re-put still reaches after the worker is gone: the queue, cleared by
    // the destructor, so a GUI timer firing late puts nothing.
    struct RequeueTarget {
        std::mutex mutex;
        SpeechQueue* queue = nullptr;
    };
    std::shared_ptr<RequeueTarget> requeue_target_;

    std::thread tts_worker_thread_;
};

}  // namespace vornix
