// The voice that the speech worker drives: one interface with two engines, espeak-ng for the
// user and a transcript engine that records what would be heard (tests, end-to-end checks).
// Members, flag values and running states follow the classic desktop voice object, so the
// worker's code reads like its description. A voice is used by one thread only (the speech
// worker's); only the engines' own audio or clock threads run beside it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vornix {

// Bits of the `flags` argument of Voice::Speak.
constexpr int SVSFlagsAsync = 1;          // return at once and speak in the background
constexpr int SVSFPurgeBeforeSpeak = 2;   // first stop and discard whatever is spoken or queued
constexpr int SVSFIsXML = 8;              // the text is an SSML document

// Values of Voice::RunningState.
constexpr int SRSEDone = 1;
constexpr int SRSEIsSpeaking = 2;

// A failure of the voice. `voice_lost` marks a voice that can no longer speak at all (its
// audio output is gone); the worker then goes on without it.
class VoiceError : public std::runtime_error {
public:
    explicit VoiceError(const std::string& what, bool voice_lost = false)
        : std::runtime_error(what), voice_lost_(voice_lost) {}
    bool voice_lost() const { return voice_lost_; }

private:
    bool voice_lost_;
};

// One installed voice. `name` is what "Name=" selects; `description` is the display name
// (none when it cannot be read).
struct VoiceToken {
    std::string name;
    std::string language;
    std::optional<std::string> description;
};

class Voice {
public:
    virtual ~Voice() = default;

    // Starts (with SVSFlagsAsync) or performs an utterance; returns its stream number.
    // Speak("", SVSFPurgeBeforeSpeak) silences the voice. Throws VoiceError.
    virtual unsigned long Speak(const std::string& text, int flags) = 0;
    virtual int RunningState() = 0;                   // SRSEIsSpeaking while speaking
    virtual bool WaitUntilDone(int milliseconds) = 0;  // true when nothing is left to speak

    virtual int Volume() = 0;           // 0 to 100
    virtual void SetVolume(int volume) = 0;
    virtual int Rate() = 0;             // -10 to 10, 0 normal
    virtual void SetRate(int rate) = 0;
    virtual VoiceToken GetVoice() = 0;
    virtual void SetVoice(const VoiceToken& token) = 0;
    // The installed voices; `required` is "" for all or "Name=<name>" for that name.
    virtual std::vector<VoiceToken> GetVoices(const std::string& required) = 0;

    // Synthesises a little silently, so that the first utterance starts as quickly as the
    // rest (an engine reads its data on first use). Hears nothing, records nothing; engines
    // without such a cost do nothing. Throws nothing.
    virtual void WarmUp() {}

    // The display name of a token; throws VoiceError when it cannot be read.
    static std::string GetDescription(const VoiceToken& token);
};

// The espeak-ng language of the default voice for an interface language: "cs", "sk", "es",
// "en-gb" for "en"; any other code is returned unchanged.
std::string default_voice_language(const std::string& interface_language);

// The espeak-ng engine, with the voice of the interface language. It speaks through the
// process's one audio output (AudioOutput::acquire, opened if no one holds it yet) and keeps
// it open while it lives. Throws VoiceError when the engine or the output cannot be started.
std::unique_ptr<Voice> create_espeak_voice(const std::string& interface_language);

// What one utterance of the transcript engine was.
struct TranscriptEntry {
    unsigned long stream = 0;
    std::string text;      // as handed to Speak
    std::string spoken;    // what is heard: tags removed and entities decoded for SSML
    bool ssml = false;
    int flags = 0;
    std::string pitch;     // the first prosody pitch attribute of an SSML text, else ""
    int rate = 0;
    int volume = 100;
    std::string voice;
    double start = 0;      // seconds since the epoch, when the voice starts on it
    double end = 0;        // when it ended, or is planned to end while it plays
    bool interrupted = false;
};

struct TranscriptOptions {
    std::string path;                                   // JSON lines file; "" keeps it in memory only
    std::chrono::milliseconds per_char{15};             // simulated duration per heard character
    std::chrono::milliseconds start_latency{0};         // delay before the voice reports speaking
    std::vector<VoiceToken> voices;                     // empty: a Czech, Slovak, Spanish and English voice
    std::string interface_language = "cs";
};

// Records every utterance and simulates its duration (heard characters × per_char, after
// start_latency); a purge ends the current utterance at once. With a path, each utterance
// is appended as one JSON line when it has ended or been cut off. SSML texts must be
// well-formed (balanced tags), else Speak throws as a real engine rejects them.
class TranscriptVoice : public Voice {
public:
    explicit TranscriptVoice(TranscriptOptions options = {});
    ~TranscriptVoice() override;

    unsigned long Speak(const std::string& text, int flags) override;
    int RunningState() override;
    bool WaitUntilDone(int milliseconds) override;
    int Volume() override;
    void SetVolume(int volume) override;
    int Rate() override;
    void SetRate(int rate) override;
    VoiceToken GetVoice() override;
    void SetVoice(const VoiceToken& token) override;
    std::vector<VoiceToken> GetVoices(const std::string& required) override;

    // Safe from any thread: the utterances so far, and the number of silencing calls.
    std::vector<TranscriptEntry> transcript() const;
    int purge_count() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The engine chosen by VORNIX_VOICE: unset or "espeak" the espeak-ng engine,
// "transcript:<file>" the transcript engine writing to <file>. Throws VoiceError.
std::unique_ptr<Voice> create_voice_from_environment(const std::string& interface_language);

}  // namespace vornix
