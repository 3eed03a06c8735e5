#include "audio/speech_worker.h"

#include <chrono>
#include <optional>
#include <stdexcept>

#include "audio/speech_ssml.h"
#include "common/format.h"
#include "common/gui_post.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kPurge = SVSFPurgeBeforeSpeak;                               // 2
constexpr int kAsyncPurge = SVSFlagsAsync | SVSFPurgeBeforeSpeak;          // 3
constexpr int kSyncPurgeSsml = SVSFPurgeBeforeSpeak | SVSFIsXML;           // 10
constexpr int kAsyncPurgeSsml = SVSFlagsAsync | SVSFPurgeBeforeSpeak | SVSFIsXML;  // 11

// Stands in for a voice that could not be created or was lost: accepts everything, never
// speaks, so the handlers run their usual course without waiting for speech.
class NullVoice : public Voice {
public:
    unsigned long Speak(const std::string&, int) override { return ++stream_; }
    int RunningState() override { return SRSEDone; }
    bool WaitUntilDone(int) override { return true; }
    int Volume() override { return volume_; }
    void SetVolume(int volume) override { volume_ = volume; }
    int Rate() override { return rate_; }
    void SetRate(int rate) override { rate_ = rate; }
    VoiceToken GetVoice() override { return voice_; }
    void SetVoice(const VoiceToken& token) override { voice_ = token; }
    std::vector<VoiceToken> GetVoices(const std::string&) override { return {}; }

private:
    unsigned long stream_ = 0;
    int volume_ = 100;
    int rate_ = 0;
    VoiceToken voice_;
};

void post_callback(const std::function<void()>& callback) {
    if (!callback) return;
    try {
        post_to_gui(callback);
    } catch (...) {
        // A callback that cannot be posted is skipped.
    }
}

void select_voice(Voice& speaker, const std::optional<std::string>& name) {
    if (!name || name->empty()) return;
    auto tokens = speaker.GetVoices("Name=" + *name);
    if (!tokens.empty()) speaker.SetVoice(tokens.front());
}

void silence_quietly(Voice& speaker) {
    try {
        speaker.Speak("", kPurge);
    } catch (...) {
    }
}

// Waits up to `limit` for the voice to report that it speaks, asking every `poll`; a voice
// that cannot tell its state is taken as speaking.
void wait_until_speaking(Voice& speaker, Clock::duration limit, Clock::duration poll) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() <= deadline) {
        try {
            if (speaker.RunningState() == SRSEIsSpeaking) return;
        } catch (...) {
            return;
        }
        std::this_thread::sleep_for(poll);
    }
}

}  // namespace

// Marks its request finished on the queue at most once, whichever path comes first.
class SpeechWorker::Ticket {
public:
    explicit Ticket(SpeechQueue& queue) : queue_(queue) {}
    void finish() {
        if (finished_) return;
        finished_ = true;
        queue_.task_done();
    }
    bool finished() const { return finished_; }

private:
    SpeechQueue& queue_;
    bool finished_ = false;
};

SpeechWorker::SpeechWorker(SpeechQueue& tts_queue, VoiceFactory make_voice, Notify notify)
    : tts_queue_(tts_queue),
      make_voice_(std::move(make_voice)),
      notify_(std::move(notify)),
      available_voices_(std::make_shared<const std::vector<std::string>>()),
      requeue_target_(std::make_shared<RequeueTarget>()) {
    requeue_target_->queue = &tts_queue_;
}

SpeechWorker::~SpeechWorker() {
    stop();
    std::lock_guard lock(requeue_target_->mutex);
    requeue_target_->queue = nullptr;
}

void SpeechWorker::start(VoiceSettings saved_settings) {
    if (tts_worker_thread_.joinable()) return;
    saved_settings_ = std::move(saved_settings);
    tts_worker_thread_ = std::thread([this] { _tts_worker_loop(); });
}

void SpeechWorker::stop() {
    tts_thread_stop_event_.set();
    // Cuts a blocking utterance short, so the thread ends soon after.
    tts_interrupt_event_.set();
    if (tts_worker_thread_.joinable()) tts_worker_thread_.join();
}

bool SpeechWorker::is_in_blocking_speak() const {
    std::lock_guard lock(tts_lock_);
    return is_in_blocking_speak_;
}

void SpeechWorker::set_blocking(bool value) {
    std::lock_guard lock(tts_lock_);
    is_in_blocking_speak_ = value;
}

void SpeechWorker::begin_critical() {
    std::lock_guard lock(tts_lock_);
    ++critical_depth_;
}

void SpeechWorker::end_critical() {
    std::lock_guard lock(tts_lock_);
    if (critical_depth_ > 0) --critical_depth_;
}

std::shared_ptr<const std::vector<std::string>> SpeechWorker::available_voices() const {
    std::lock_guard lock(shared_mutex_);
    return available_voices_;
}

void SpeechWorker::set_last_char_interrupted(std::shared_ptr<std::atomic<bool>> flag) {
    std::lock_guard lock(shared_mutex_);
    last_char_interrupted_ = std::move(flag);
}

void SpeechWorker::post_notice(const std::string& message_id, const std::string& error_text) {
    if (!notify_) return;
    std::string message = format_message(_(message_id), {error_text});
    try {
        post_to_gui([notify = notify_, message] { notify(message); });
    } catch (...) {
    }
}

void SpeechWorker::report_failure(const std::string& message_id, const std::exception& error) {
    auto* voice_error = dynamic_cast<const VoiceError*>(&error);
    if (voice_error && voice_error->voice_lost()) {
        lose_voice(message_id, error.what());
    } else {
        post_notice(message_id, error.what());
    }
}

void SpeechWorker::lose_voice(const std::string& message_id, const std::string& error_text) {
    if (!voice_loss_reported_) {
        voice_loss_reported_ = true;
        post_notice(message_id, error_text);
    }
    // The handler that met the loss may still hold the old voice; it lives until the
    // next request.
    retired_voice_ = std::move(voice_);
    voice_ = std::make_unique<NullVoice>();
    mute_ = true;
}

void SpeechWorker::start_voice() {
    try {
        voice_ = make_voice_ ? make_voice_() : nullptr;
        if (!voice_) throw VoiceError("No voice engine is available.", true);
    } catch (const std::exception& error) {
        lose_voice(N_("ERROR: TTS worker thread error: %s"), error.what());
        return;
    }
    _initialize_speaker_settings(*voice_, saved_settings_);
    // Before the first request, so the first key echo is as quick as the rest.
    voice_->WarmUp();
    list_voices(*voice_);
}

void SpeechWorker::_initialize_speaker_settings(Voice& speaker, const VoiceSettings& settings) {
    try {
        speaker.SetVolume(settings.voice_volume.value_or(100));
        speaker.SetRate(settings.voice_rate.value_or(10) - 10);
        select_voice(speaker, settings.voice_name);
    } catch (const std::exception& error) {
        report_failure(N_("ERROR: SAPI speaker initial setup failed: %s"), error);
    }
}

void SpeechWorker::list_voices(Voice& speaker) {
    try {
        std::vector<std::string> names;
        for (const auto& token : speaker.GetVoices("")) {
            try {
                names.push_back(Voice::GetDescription(token));
            } catch (...) {
                // A voice without a readable name is left out.
            }
        }
        auto published = std::make_shared<const std::vector<std::string>>(std::move(names));
        std::lock_guard lock(shared_mutex_);
        available_voices_ = std::move(published);
    } catch (const std::exception& error) {
        report_failure(N_("ERROR: Failed to load voice list: %s"), error);
    }
}

void SpeechWorker::_tts_worker_loop() {
    start_voice();
    bool taken_any = false;
    while (!tts_thread_stop_event_.is_set()) {
        std::optional<Ticket> ticket;
        try {
            // The 0.1 s wait bounds how long an idle worker takes to see the stop event.
            auto request = tts_queue_.get(100ms);
            if (!request) continue;
            taken_any = true;
            retired_voice_.reset();
            ticket.emplace(tts_queue_);
            serve(*request, *ticket);
        } catch (const std::exception& error) {
            report_failure(N_("ERROR: TTS worker thread error: %s"), error);
            if (taken_any && ticket && tts_queue_.unfinished() > 0) ticket->finish();
        }
    }
    retired_voice_.reset();
    voice_.reset();
}

void SpeechWorker::serve(const SpeechRequest& request, Ticket& ticket) {
    Voice& speaker = *voice_;
    switch (request.kind) {
        case SpeechKind::None: throw std::invalid_argument("The speech request has no kind.");
        case SpeechKind::SPEAK_PURGE: speak_purge(speaker, request, ticket); return;
        case SpeechKind::SPEAK_BLOCKING: _handle_blocking_speak(speaker, request, ticket); return;
        case SpeechKind::INTERRUPT: interrupt(speaker, ticket); return;
        case SpeechKind::APPLY_SETTINGS: _handle_apply_settings(speaker, request, ticket); return;
        case SpeechKind::TEST_VOICE: _handle_test_voice(speaker, request, ticket); return;
        case SpeechKind::SPEAK_CHAR_ECHO: _handle_char_echo_speak(speaker, request, ticket); return;
        case SpeechKind::SPEAK_PURGE_WITH_HANDLE:
            speak_purge_with_handle(speaker, request, ticket);
            return;
    }
    // A value outside the enumeration is dropped unspoken and unfinished.
}

void SpeechWorker::speak_purge(Voice& speaker, const SpeechRequest& request, Ticket& ticket) {
    if (in_critical_section()) {
        // Held back while a modal question is spoken: the copy goes to the end of the queue
        // 25 ms later, and keeps coming back until the section has ended.
        auto requeue = [target = requeue_target_, copy = request] {
            try {
                std::lock_guard lock(target->mutex);
                if (target->queue) target->queue->put(copy);
            } catch (...) {
            }
        };
        bool arranged = false;
        try {
            arranged = post_to_gui_later(25ms, requeue);
        } catch (...) {
            arranged = false;
        }
        if (!arranged) {
            std::this_thread::sleep_for(25ms);
            requeue();
        }
        ticket.finish();
        return;
    }
    {
        std::lock_guard lock(shared_mutex_);
        if (last_char_interrupted_) last_char_interrupted_->store(true);
    }
    _handle_purge_speak(speaker, request, ticket);
}

void SpeechWorker::_handle_purge_speak(Voice& speaker, const SpeechRequest& request,
                                       Ticket& ticket) {
    try {
        bool pair = request.is_ssml.has_value();
        if (!request.text || (!pair && is_blank(*request.text))) {
            post_callback(request.on_done);
        } else {
            speaker.Speak(*request.text, request.is_ssml.value_or(false) ? kAsyncPurgeSsml
                                                                          : kAsyncPurge);
            std::this_thread::sleep_for(10ms);
            post_callback(request.on_done);
        }
    } catch (const std::exception& error) {
        report_failure(N_("ERROR: _handle_purge_speak failed: %s"), error);
    }
    ticket.finish();
}

void SpeechWorker::interrupt(Voice& speaker, Ticket& ticket) {
    if (!in_critical_section()) speaker.Speak("", kPurge);
    ticket.finish();
}

void SpeechWorker::speak_purge_with_handle(Voice& speaker, const SpeechRequest& request,
                                           Ticket& ticket) {
    if (!request.text) throw std::invalid_argument("The speech request has no text.");
    int flags = request.is_ssml.value_or(false) ? kAsyncPurgeSsml : kAsyncPurge;
    unsigned long stream_id = speaker.Speak(*request.text, flags);
    if (request.on_started) {
        post_callback([on_started = request.on_started, stream_id] { on_started(stream_id); });
    }
    try {
        if (!mute_) wait_until_speaking(speaker, 250ms, 5ms);
        while (true) {
            if (tts_interrupt_event_.is_set()) {
                silence_quietly(speaker);
                tts_interrupt_event_.clear();
                break;
            }
            bool ended;
            try {
                ended = speaker.WaitUntilDone(200);
            } catch (...) {
                try {
                    ended = speaker.RunningState() != SRSEIsSpeaking;
                } catch (...) {
                    ended = true;
                }
            }
            if (ended) break;
        }
    } catch (...) {
        // A failure while waiting ends the wait as if the utterance had ended.
    }
    post_callback(request.on_done);
    ticket.finish();
}

void SpeechWorker::_handle_blocking_speak(Voice& speaker, const SpeechRequest& request,
                                          Ticket& ticket) {
    set_blocking(true);
    tts_interrupt_event_.clear();
    // The paths that speak nothing set the event here on the speech thread, like the
    // spoken path: a requester waiting on the GUI thread would never see a posted set.
    auto finish_unspoken = [&] {
        set_blocking(false);
        if (request.done) request.done->set();
        ticket.finish();
    };
    if (!request.text) {
        finish_unspoken();
        return;
    }
    const std::string& payload = *request.text;
    bool ssml = request.is_ssml.value_or(false);
    if (is_blank(payload)) {
        finish_unspoken();
        return;
    }
    try {
        std::string pitch = pitch_attribute(pitch_delta_for_period(request.pitch_period));
        speaker.Speak(blocking_document(payload, ssml, pitch), kAsyncPurgeSsml);
    } catch (const std::exception& error) {
        report_failure(N_("ERROR: _handle_blocking_speak failed: %s"), error);
        finish_unspoken();
        return;
    }
    bool interrupted = false;
    if (!mute_) {
        // A voice that has not started by the deadline (1 s) is taken as never starting;
        // once heard, the utterance runs until two readings in a row find it silent.
        bool started = false;
        int idle = 0;
        auto start_deadline = Clock::now() + voice_start_deadline_;
        while (true) {
            if (tts_interrupt_event_.is_set()) {
                interrupted = true;
                silence_quietly(speaker);
                break;
            }
            int state = 0;
            try {
                state = speaker.RunningState();
            } catch (...) {
                state = 0;
            }
            if (state == SRSEIsSpeaking) {
                started = true;
                idle = 0;
            } else if (started) {
                if (++idle >= 2) break;
            } else if (Clock::now() > start_deadline) {
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
    }
    set_blocking(false);
    // The interrupt is consumed before the requester is woken, so its next utterance is not
    // cut by a stale interrupt.
    if (interrupted) tts_interrupt_event_.clear();
    if (request.done) request.done->set();
    ticket.finish();
}

void SpeechWorker::_handle_apply_settings(Voice& speaker, const SpeechRequest& request,
                                          Ticket& ticket) {
    const VoiceSettings& settings = request.settings;
    try {
        if (!settings.voice_enabled.value_or(true)) {
            // A disabled voice is a voice at volume 0: everything is still spoken unheard.
            speaker.Speak("", kPurge);
            speaker.SetVolume(0);
        } else {
            speaker.SetVolume(settings.voice_volume.value_or(100));
            speaker.SetRate(settings.voice_rate.value_or(10) - 10);
            select_voice(speaker, settings.voice_name);
        }
    } catch (const std::exception& error) {
        report_failure(N_("ERROR: Failed to apply voice settings: %s"), error);
    }
    ticket.finish();
}

void SpeechWorker::_handle_test_voice(Voice& speaker, const SpeechRequest& request,
                                      Ticket& ticket) {
    const VoiceSettings& settings = request.settings;
    struct Remembered {
        VoiceToken voice;
        int rate;
        int volume;
    };
    std::optional<Remembered> remembered;
    try {
        Remembered current{speaker.GetVoice(), speaker.Rate(), speaker.Volume()};
        remembered = current;
        speaker.SetVolume(settings.voice_volume.value_or(100));
        speaker.SetRate(settings.voice_rate.value_or(10) - 10);
        select_voice(speaker, settings.voice_name);
        std::string pitch = pitch_attribute(pitch_delta_for_setting(settings.voice_pitch.value_or(10)));
        std::string document = wrap_in_prosody(pitch, escape_ssml_text(request.text.value_or("")));
        // Synchronous: returns when the sentence has been spoken to its end.
        speaker.Speak(document, kSyncPurgeSsml);
        if (!mute_) {
            wait_until_speaking(speaker, 500ms, 10ms);
            while (true) {
                try {
                    if (speaker.RunningState() != SRSEIsSpeaking) break;
                } catch (...) {
                    break;
                }
                std::this_thread::sleep_for(10ms);
            }
        }
    } catch (const std::exception& error) {
        report_failure(N_("ERROR: Failed to play test voice: %s"), error);
    }
    if (remembered) {
        // A failure here goes to the worker's error path, which finishes the request.
        speaker.SetVoice(remembered->voice);
        speaker.SetRate(remembered->rate);
        speaker.SetVolume(remembered->volume);
    }
    ticket.finish();
}

void SpeechWorker::_handle_char_echo_speak(Voice& speaker, const SpeechRequest& request,
                                           Ticket& ticket) {
    set_blocking(true);
    // The key that cut off the previous echo left the event set; it must not cut this one.
    tts_interrupt_event_.clear();
    try {
        if (request.text && !is_blank(*request.text)) {
            speaker.Speak(*request.text, kAsyncPurge);
            std::this_thread::sleep_for(20ms);
            while (true) {
                int state;
                try {
                    state = speaker.RunningState();
                } catch (...) {
                    break;
                }
                if (state != SRSEIsSpeaking) break;
                if (tts_interrupt_event_.is_set()) {
                    silence_quietly(speaker);
                    break;
                }
                std::this_thread::sleep_for(10ms);
            }
        }
    } catch (const std::exception& error) {
        report_failure(N_("ERROR: _handle_char_echo_speak failed: %s"), error);
    }
    set_blocking(false);
    ticket.finish();
}

}  // namespace vornix
