// The requests of the speech queue and the sound queue. A request's kind says which
// handler of its worker serves it; the fields a kind does not use stay empty.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/blocking_queue.h"
#include "common/event.h"

namespace vornix {

// What the speech worker is asked to do. `None` is a request without a kind: the worker
// reports it as a failure.
enum class SpeechKind {
    None,
    SPEAK_PURGE,              // speak at once in place of whatever is spoken
    SPEAK_BLOCKING,           // speak at a pitch period; `done` is set once it has been heard
    INTERRUPT,                // silence the voice (not inside the critical section)
    APPLY_SETTINGS,           // take new voice settings
    TEST_VOICE,               // speak a sample with given settings, then restore the voice
    SPEAK_CHAR_ECHO,          // the editor's key echo; holds the worker while it is heard
    SPEAK_PURGE_WITH_HANDLE,  // speak at once, report the stream number and the end
};

// What the sound worker is asked to play (see SoundRequest). `None` plays nothing and is
// still finished; the worker's stop() puts one to wake the worker.
enum class SoundKind { None, SOUND, SOUND_THEN_TTS, BEEP, CLICK, PLAY_ECHO };

// The upper-case names of the kinds, for logs, the console driver's output and test
// messages; "" for None (and for a value outside the enumeration).
constexpr const char* kind_name(SpeechKind kind) {
    switch (kind) {
        case SpeechKind::None: return "";
        case SpeechKind::SPEAK_PURGE: return "SPEAK_PURGE";
        case SpeechKind::SPEAK_BLOCKING: return "SPEAK_BLOCKING";
        case SpeechKind::INTERRUPT: return "INTERRUPT";
        case SpeechKind::APPLY_SETTINGS: return "APPLY_SETTINGS";
        case SpeechKind::TEST_VOICE: return "TEST_VOICE";
        case SpeechKind::SPEAK_CHAR_ECHO: return "SPEAK_CHAR_ECHO";
        case SpeechKind::SPEAK_PURGE_WITH_HANDLE: return "SPEAK_PURGE_WITH_HANDLE";
    }
    return "";
}

constexpr const char* kind_name(SoundKind kind) {
    switch (kind) {
        case SoundKind::None: return "";
        case SoundKind::SOUND: return "SOUND";
        case SoundKind::SOUND_THEN_TTS: return "SOUND_THEN_TTS";
        case SoundKind::BEEP: return "BEEP";
        case SoundKind::CLICK: return "CLICK";
        case SoundKind::PLAY_ECHO: return "PLAY_ECHO";
    }
    return "";
}

// Test assertions print a kind by its name.
inline std::ostream& operator<<(std::ostream& out, SpeechKind kind) { return out << kind_name(kind); }
inline std::ostream& operator<<(std::ostream& out, SoundKind kind) { return out << kind_name(kind); }

// The voice settings of "APPLY_SETTINGS" and "TEST_VOICE"; a missing key takes the
// default of the worker (enabled, no voice name, rate 10, pitch 10, volume 100).
struct VoiceSettings {
    std::optional<bool> voice_enabled;
    std::optional<std::string> voice_name;
    std::optional<int> voice_rate;     // 0 to 20; 10 is the voice's normal rate
    std::optional<int> voice_pitch;    // 0 to 20; used only by the voice test
    std::optional<int> voice_volume;   // 0 to 100
};

// One request of the speech queue. The speech text is either plain text, or a pair of a
// payload and an SSML flag (`is_ssml` set); `text` empty (none) means no text at all.
struct SpeechRequest {
    SpeechKind kind = SpeechKind::None;
    std::optional<std::string> text;       // UTF-8 text or SSML; none when absent
    std::optional<bool> is_ssml;           // set when the text is a (payload, is_ssml) pair
    double pitch_period = 56;              // "SPEAK_BLOCKING": 56 is the normal pitch
    std::shared_ptr<Event> done;           // "SPEAK_BLOCKING": set once when served, if given
    std::function<void()> on_done;         // "SPEAK_PURGE" completion / "SPEAK_PURGE_WITH_HANDLE" done
    std::function<void(unsigned long)> on_started;  // "SPEAK_PURGE_WITH_HANDLE": gets the stream number
    VoiceSettings settings;                // "APPLY_SETTINGS", "TEST_VOICE"

    static SpeechRequest speak_purge(std::string text, std::function<void()> completion = {}) {
        SpeechRequest r;
        r.kind = SpeechKind::SPEAK_PURGE;
        r.text = std::move(text);
        r.on_done = std::move(completion);
        return r;
    }
    static SpeechRequest speak_blocking(std::string text, double pitch_period,
                                        std::shared_ptr<Event> done) {
        SpeechRequest r;
        r.kind = SpeechKind::SPEAK_BLOCKING;
        r.text = std::move(text);
        r.pitch_period = pitch_period;
        r.done = std::move(done);
        return r;
    }
    static SpeechRequest interrupt() {
        SpeechRequest r;
        r.kind = SpeechKind::INTERRUPT;
        return r;
    }
    static SpeechRequest apply_settings(VoiceSettings settings) {
        SpeechRequest r;
        r.kind = SpeechKind::APPLY_SETTINGS;
        r.settings = std::move(settings);
        return r;
    }
    static SpeechRequest test_voice(VoiceSettings settings, std::string text) {
        SpeechRequest r;
        r.kind = SpeechKind::TEST_VOICE;
        r.settings = std::move(settings);
        r.text = std::move(text);
        return r;
    }
    static SpeechRequest char_echo(std::string text) {
        SpeechRequest r;
        r.kind = SpeechKind::SPEAK_CHAR_ECHO;
        r.text = std::move(text);
        return r;
    }
    static SpeechRequest speak_purge_with_handle(std::string text,
                                                 std::function<void(unsigned long)> on_started,
                                                 std::function<void()> on_done) {
        SpeechRequest r;
        r.kind = SpeechKind::SPEAK_PURGE_WITH_HANDLE;
        r.text = std::move(text);
        r.on_started = std::move(on_started);
        r.on_done = std::move(on_done);
        return r;
    }
    // Makes the text a (payload, is_ssml) pair.
    SpeechRequest&& as_pair(bool ssml) && {
        is_ssml = ssml;
        return std::move(*this);
    }
};

// The three tone values of a "SOUND" request: one tone per positive frequency (Hz), all
// sounding together for `length` milliseconds in the timbre of base sample `shape`.
// No positive frequency means a timed silence of that length.
struct ToneParams {
    std::vector<double> frequencies;
    double length = 0.0;
    int shape = 0;
};

// One request of the sound queue. Which fields a kind reads:
//   "SOUND"           tone
//   "SOUND_THEN_TTS"  tone, then text spoken once the tone has ended (nothing when empty)
//   "BEEP"            nothing
//   "CLICK"           click; pitch_period present for a BASIC click (played at that pitch,
//                     speech goes on), absent for an interface click (stops speech first)
//   "PLAY_ECHO"       name: the key echo cue's file name without ".wav"
// None plays nothing and is still finished (its event is set).
struct SoundRequest {
    SoundKind kind = SoundKind::None;
    ToneParams tone;
    std::string text;
    int click = 0;
    std::optional<int> pitch_period;
    std::string name;
    std::shared_ptr<Event> done;       // set once the request has been served, if given
    // Whether the cue silences speech before it plays, decided when it was put on a sound
    // queue with a speech stopper (which then put the INTERRUPT already); none when it was
    // put on a queue without one.
    std::optional<bool> stops_speech;

    static SoundRequest sound(ToneParams tone, std::shared_ptr<Event> done = nullptr) {
        SoundRequest r;
        r.kind = SoundKind::SOUND;
        r.tone = std::move(tone);
        r.done = std::move(done);
        return r;
    }
    static SoundRequest sound_then_tts(ToneParams tone, std::string text) {
        SoundRequest r;
        r.kind = SoundKind::SOUND_THEN_TTS;
        r.tone = std::move(tone);
        r.text = std::move(text);
        return r;
    }
    static SoundRequest beep(std::shared_ptr<Event> done = nullptr) {
        SoundRequest r;
        r.kind = SoundKind::BEEP;
        r.done = std::move(done);
        return r;
    }
    // An interface click: stops current speech, nobody waits.
    static SoundRequest interface_click(int n) {
        SoundRequest r;
        r.kind = SoundKind::CLICK;
        r.click = n;
        return r;
    }
    // A click of the BASIC machine or the console, at the machine's pitch period.
    static SoundRequest basic_click(int n, int pitch_period, std::shared_ptr<Event> done = nullptr) {
        SoundRequest r;
        r.kind = SoundKind::CLICK;
        r.click = n;
        r.pitch_period = pitch_period;
        r.done = std::move(done);
        return r;
    }
    static SoundRequest play_echo(std::string name) {
        SoundRequest r;
        r.kind = SoundKind::PLAY_ECHO;
        r.name = std::move(name);
        return r;
    }
};

using SpeechQueue = BlockingQueue<SpeechRequest>;

// The sound queue: a BlockingQueue of sound requests whose put() first hands each request
// to the speech stopper, when one is set (the sound worker sets it). The stopper puts the
// INTERRUPT of a cue that silences speech on the speech queue at once, on the thread that
// asks for the cue: speech that thread asks for after the cue then comes after the INTERRUPT
// and is heard to its end, however long the cue waits behind other sounds before it plays.
class SoundQueue {
public:
    // Says whether the request silences speech, having put its INTERRUPT if it does.
    using SpeechStopper = std::function<bool(const SoundRequest&)>;

    // Replaces the stopper (an empty one removes it); waits for a put() that is calling the
    // old one.
    void set_speech_stopper(SpeechStopper stopper) {
        std::lock_guard lock(stopper_mutex_);
        stopper_ = std::move(stopper);
    }

    // The stopper's INTERRUPT and the request are put under one lock, so that the cues of
    // several threads keep their INTERRUPTs in their own order.
    void put(SoundRequest request) {
        std::lock_guard lock(stopper_mutex_);
        if (stopper_) request.stops_speech = stopper_(request);
        queue_.put(std::move(request));
    }

    std::optional<SoundRequest> get(std::optional<std::chrono::duration<double>> timeout = std::nullopt) {
        return queue_.get(timeout);
    }
    std::optional<SoundRequest> get_nowait() { return queue_.get_nowait(); }
    void task_done() { queue_.task_done(); }
    size_t unfinished() const { return queue_.unfinished(); }
    bool empty() const { return queue_.empty(); }
    size_t size() const { return queue_.size(); }

private:
    std::mutex stopper_mutex_;
    SpeechStopper stopper_;
    BlockingQueue<SoundRequest> queue_;
};

}  // namespace vornix
