// The sound worker: the one thread that plays every cue and tone. Producers put requests on
// the sound queue (common/requests.h) from any thread; the worker serves them one at a time
// in the order put and sets each request's completion event once it has been served,
// whatever happened, so a producer waiting on it is never left hanging.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "audio/cue_sounds.h"
#include "audio/sound_mixer.h"
#include "audio/tone_synthesis.h"
#include "common/event.h"
#include "common/modes.h"
#include "common/requests.h"

namespace vornix {

// The factor by which a BASIC click is resampled at `pitch_period`: period / 56.0 when the
// period is not 56 and the factor lies strictly between 0.2 and 4.0; nothing otherwise (the
// click plays unchanged). A higher period gives a shorter, higher click.
std::optional<double> click_speed_factor(int pitch_period);

class SoundWorker {
public:
    struct Hooks {
        // Posts a notice (translated, filled in) to the GUI thread; never awaited. Without
        // it notices are dropped.
        std::function<void(const std::string&)> notify;
        // Speaks a text in place of whatever is being spoken, without waiting (SOUND_THEN_TTS).
        // Without it the text is put on the speech queue as a SPEAK_PURGE request.
        std::function<void(const std::string&)> speak;
    };

    // The queues and the interrupt event belong to the owner and must outlive the worker.
    // `tts_queue` receives the INTERRUPT that silences speech before some cues (an interface
    // click, a beep, a key echo cue but in the word echo mode); without it speech is never
    // stopped. The worker is the sound queue's speech stopper while it exists, so that the
    // INTERRUPT is put when such a cue is asked for, not when the worker comes to play it.
    // `sounds_directory` is the "Sounds" folder of the cue files, read once when the thread
    // starts: a file changed later is not heard.
    SoundWorker(SoundQueue& sound_queue, SpeechQueue* tts_queue, Event& tts_interrupt_event,
                std::string sounds_directory, Hooks hooks = {});
    // Stops the thread as stop() does.
    ~SoundWorker();
    SoundWorker(const SoundWorker&) = delete;
    SoundWorker& operator=(const SoundWorker&) = delete;

    // Starts the worker's thread (`_sound_manager_loop`), which first loads the cue files
    // into memory; requests put meanwhile wait for it. The mixer output must be open.
    void start();
    // Ends the thread: the sound playing now stops early, requests already queued are still
    // finished (their events set) before the thread ends. Call before closing the mixer.
    void stop();

    // The flag by which the key handlers know that a key is to stop the sound.
    bool is_sound_playing() const;
    // For the key handler: when an interruptible sound plays, sets the interrupt event so that
    // it stops within about 10 ms; returns whether one was playing.
    bool interrupt_if_playing();

    // Settings of the owner, read for every cue.
    void set_sounds_enabled(bool enabled) { output_.set_sounds_enabled(enabled); }
    void set_sound_volume_level(double level) { output_.set_sound_volume_level(level); }
    // The owner's key echo mode, set whenever it changes.
    void set_key_echo_mode(KeyEchoMode mode) { key_echo_mode_ = mode; }
    KeyEchoMode key_echo_mode() const { return key_echo_mode_; }
    // Raised by the editor when the echo mode becomes words: the next key echo cue still
    // stops speech, and clears it.
    void set_first_key_after_mode_change(bool value) { first_key_after_mode_change_ = value; }
    bool first_key_after_mode_change() const { return first_key_after_mode_change_; }

private:
    // Whether the request silences speech before it plays; takes the first key after a
    // change of the echo mode.
    bool stops_speech(const SoundRequest& request);
    // The sound queue's speech stopper: puts the INTERRUPT of a request that silences speech.
    bool stop_speech_for(const SoundRequest& request);
    void serve(const SoundRequest& request);
    void _sound_manager_loop();
    // The cue in memory, or null after a notice when the folder had no readable such file.
    const MixSound* _cue_sound(const std::string& filename) const;
    void _play_and_wait(const MixSound* sound_obj) const;
    void play_click(const SoundRequest& request) const;
    void speak(const std::string& text) const;
    void set_sound_playing(bool value);

    SoundQueue& sound_queue_;
    SpeechQueue* tts_queue_;
    Hooks hooks_;
    SoundOutput output_;
    CueSounds cues_;          // the worker thread's alone once it runs
    ToneSynthesizer tones_;

    mutable std::mutex sound_lock;
    bool is_sound_playing_ = false;  // guarded by sound_lock

    std::atomic<KeyEchoMode> key_echo_mode_{KeyEchoMode::voice};
    std::atomic<bool> first_key_after_mode_change_{false};

    std::atomic<bool> stopping_{false};
    std::thread sound_thread;
};

}  // namespace vornix
