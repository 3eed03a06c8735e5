#include "audio/sound_worker.h"

#include <SDL_mixer.h>

#include <chrono>
#include <new>

#include "common/format.h"
#include "common/i18n.h"

namespace vornix {

namespace {

constexpr int normal_pitch_period = 56;
// Time given to the speech worker to stop the voice before a cue that interrupts it starts.
constexpr auto speech_stop_pause = std::chrono::milliseconds(5);

bool is_interruptible_kind(SoundKind kind) {
    switch (kind) {
        case SoundKind::SOUND:
        case SoundKind::SOUND_THEN_TTS:
        case SoundKind::BEEP:
        case SoundKind::CLICK:
        case SoundKind::PLAY_ECHO: return true;
        case SoundKind::None: return false;
    }
    return false;
}

}  // namespace

std::optional<double> click_speed_factor(int pitch_period) {
    if (pitch_period == normal_pitch_period) return std::nullopt;
    const double factor = pitch_period / 56.0;
    if (factor > 0.2 && factor < 4.0) return factor;
    return std::nullopt;
}

SoundWorker::SoundWorker(SoundQueue& sound_queue, SpeechQueue* tts_queue, Event& tts_interrupt_event,
                         std::string sounds_directory, Hooks hooks)
    : sound_queue_(sound_queue),
      tts_queue_(tts_queue),
      hooks_(std::move(hooks)),
      output_(sounds_directory, tts_interrupt_event, hooks_.notify),
      cues_(sounds_directory),
      tones_(output_, cues_) {
    sound_queue_.set_speech_stopper([this](const SoundRequest& request) { return stop_speech_for(request); });
}

SoundWorker::~SoundWorker() {
    stop();
    sound_queue_.set_speech_stopper({});
}

void SoundWorker::start() {
    if (sound_thread.joinable()) return;
    stopping_ = false;
    sound_thread = std::thread([this] { _sound_manager_loop(); });
}

void SoundWorker::stop() {
    if (!sound_thread.joinable()) return;
    stopping_ = true;
    output_.request_shutdown();
    // Wakes the worker if it waits on an empty queue; a request without a kind plays
    // nothing and is simply finished.
    sound_queue_.put(SoundRequest{});
    sound_thread.join();
}

bool SoundWorker::is_sound_playing() const {
    std::lock_guard lock(sound_lock);
    return is_sound_playing_;
}

bool SoundWorker::interrupt_if_playing() {
    std::lock_guard lock(sound_lock);
    if (is_sound_playing_) output_.tts_interrupt_event().set();
    return is_sound_playing_;
}

void SoundWorker::set_sound_playing(bool value) {
    std::lock_guard lock(sound_lock);
    is_sound_playing_ = value;
}

void SoundWorker::_sound_manager_loop() {
    cues_.load();
    for (;;) {
        std::optional<SoundRequest> request = sound_queue_.get();
        if (!request) continue;
        serve(*request);
        sound_queue_.task_done();
        // The empty request that stop() puts comes after every request put before it.
        if (stopping_ && request->kind == SoundKind::None) return;
    }
}

bool SoundWorker::stops_speech(const SoundRequest& request) {
    switch (request.kind) {
        case SoundKind::BEEP: return true;
        case SoundKind::CLICK: return !request.pitch_period.has_value();
        case SoundKind::PLAY_ECHO:
            // Taken in either case: the flag belongs to the first echo after the change.
            return first_key_after_mode_change_.exchange(false) ||
                   key_echo_mode() != KeyEchoMode::words;
        case SoundKind::SOUND:
        case SoundKind::SOUND_THEN_TTS:
        case SoundKind::None: return false;
    }
    return false;
}

bool SoundWorker::stop_speech_for(const SoundRequest& request) {
    if (!stops_speech(request)) return false;
    if (!tts_queue_) return true;
    try {
        tts_queue_->put(SpeechRequest::interrupt());
    } catch (...) {
        // Speech that cannot be stopped does not keep the cue from playing.
    }
    return true;
}

void SoundWorker::serve(const SoundRequest& request) {
    const SoundKind kind = request.kind;
    const bool is_interruptible_sound = is_interruptible_kind(kind);
    Event& interrupt = output_.tts_interrupt_event();
    try {
        // A request put before the worker was made has not been through the stopper yet.
        const bool should_interrupt_tts =
            request.stops_speech ? *request.stops_speech : stop_speech_for(request);
        // The voice is given its moment to stop before the cue starts.
        if (should_interrupt_tts && tts_queue_) std::this_thread::sleep_for(speech_stop_pause);

        if (is_interruptible_sound) {
            // A key pressed before this sound started must not stop it. The lock is not held
            // while the event is cleared.
            set_sound_playing(false);
            interrupt.clear();
            set_sound_playing(true);
        }

        switch (kind) {
            case SoundKind::SOUND: tones_.play_sound_from_params(request.tone); break;
            case SoundKind::SOUND_THEN_TTS:
                tones_.play_sound_from_params(request.tone);
                // Spoken even when a key cut the tone short.
                if (!request.text.empty()) speak(request.text);
                break;
            case SoundKind::BEEP: _play_and_wait(_cue_sound("beep.wav")); break;
            case SoundKind::CLICK: play_click(request); break;
            case SoundKind::PLAY_ECHO: _play_and_wait(_cue_sound(request.name + ".wav")); break;
            case SoundKind::None: break;
        }
    } catch (...) {
        // Whatever failed, the closing steps below release the producer.
    }
    if (is_interruptible_sound) {
        set_sound_playing(false);
        interrupt.clear();
    }
    if (request.done) request.done->set();
}

void SoundWorker::play_click(const SoundRequest& request) const {
    const int pitch_period = request.pitch_period.value_or(normal_pitch_period);
    const MixSound* click = _cue_sound("click" + std::to_string(request.click) + ".wav");
    if (!click) return;
    MixSound resampled;
    if (const std::optional<double> factor = click_speed_factor(pitch_period)) {
        std::string failure;
        try {
            resampled = MixSound::from_samples(_speedx(click->samples(), *factor));
        } catch (const SoundError& e) {
            failure = e.what();
        } catch (const std::bad_alloc&) {
            failure = _("Not enough memory.");
        }
        // On a failure the unchanged click is played.
        if (!failure.empty())
            output_.notify(format_message(_("ERROR changing CLICK sound speed: %s"), {failure}));
    }
    _play_and_wait(resampled ? &resampled : click);
}

const MixSound* SoundWorker::_cue_sound(const std::string& filename) const {
    const MixSound* sound = cues_.find(filename);
    if (!sound)
        output_.notify(format_message(
            _("ERROR: Failed to play file '%s'. The file does not exist or is corrupted."),
            {output_.path_of(filename)}));
    return sound;
}

void SoundWorker::_play_and_wait(const MixSound* sound_obj) const {
    if (!sound_obj || !*sound_obj) return;
    Mix_VolumeChunk(sound_obj->chunk(), output_.cue_volume());
    const int channel = Mix_PlayChannel(-1, sound_obj->chunk(), 0);
    if (channel < 0) return;
    while (Mix_Playing(channel)) {
        if (output_.should_stop()) {
            output_.stop_all_channels();
            return;
        }
        output_.tts_interrupt_event().wait(std::chrono::milliseconds(10));
    }
}

void SoundWorker::speak(const std::string& text) const {
    if (hooks_.speak) {
        hooks_.speak(text);
        return;
    }
    if (!tts_queue_) return;
    tts_queue_->put(SpeechRequest::speak_purge(text));
}

}  // namespace vornix
