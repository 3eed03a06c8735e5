// The espeak-ng engine. espeak-ng synthesises synchronously on the thread that calls Speak
// (the speech worker's, the one thread that touches espeak-ng); its samples are converted to
// the format of the shared audio output and go into a small buffer that the output drains
// into each period, under the cues of the mixer. Speaking thus returns once the text is
// synthesised, which espeak-ng does many times faster than it is heard, and the voice then
// goes on speaking from the buffer while the worker waits or serves the next request.
//
// A purge empties the buffer at once, so the output plays no voice from its next period
// (about 6 ms), and bumps a generation number that the synthesis callback checks, so a
// synthesis of an older generation stops at its next chunk.
#include <SDL.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "audio/audio_output.h"
#include "audio/leading_silence.h"
#include "audio/speech_espeak.h"
#include "audio/speech_ssml.h"
#include "audio/voice.h"

namespace vornix {
namespace {

constexpr int kSynthesisChunkMs = 10;

std::string espeak_error_text(espeak_ERROR code) {
    switch (code) {
        case EE_BUFFER_FULL: return "espeak-ng: the buffer is full.";
        case EE_NOT_FOUND: return "espeak-ng: not found.";
        default: return "espeak-ng: internal error " + std::to_string(static_cast<int>(code)) + ".";
    }
}

// The desktop voice's rate -10..10 is a speed factor of about 3 to the power rate/10 around
// the normal speed; espeak-ng counts words per minute, 175 normal, 80 to 450.
int espeak_rate(int rate) {
    double wpm = espeakRATE_NORMAL * std::pow(3.0, rate / 10.0);
    return static_cast<int>(std::clamp(std::lround(wpm), static_cast<long>(espeakRATE_MINIMUM),
                                       static_cast<long>(espeakRATE_MAXIMUM)));
}

// espeak-ng is initialised once for the process and never terminated: espeak-ng 1.51 hangs
// in espeak_Terminate after a second espeak_Initialize, and a voice may be created again.
int espeak_sample_rate() {
    static int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kSynthesisChunkMs, nullptr,
                                        espeakINITIALIZE_DONT_EXIT);
    return rate;
}

class EspeakVoice : public Voice {
public:
    EspeakVoice(const std::string& interface_language, EspeakOptions options)
        : options_(std::move(options)), output_(AudioOutput::acquire()) {
        if (!output_->is_open()) {
            throw VoiceError("Cannot open the audio device: " + output_->failure(), true);
        }
        sample_rate_ = espeak_sample_rate();
        if (sample_rate_ <= 0) throw VoiceError("Cannot start espeak-ng.", true);
        espeak_SetSynthCallback(&EspeakVoice::synth_callback);

        const AudioOutput::Format format = output_->format();
        frame_size_ = format.frame_size();
        taps_samples_ = format.sdl_format == AUDIO_S16SYS;
        converter_ = SDL_NewAudioStream(AUDIO_S16SYS, 1, sample_rate_, format.sdl_format,
                                        static_cast<Uint8>(format.channels), format.frequency);
        if (!converter_) {
            throw VoiceError(std::string("Cannot convert the voice to the audio output: ") +
                                 SDL_GetError(),
                             true);
        }

        const espeak_VOICE** list = espeak_ListVoices(nullptr);
        for (int i = 0; list && list[i]; ++i) {
            const espeak_VOICE* v = list[i];
            std::string language = v->languages ? v->languages + 1 : "";
            // Only the voices of the interface's languages are offered (espeak-ng has more
            // than a hundred): Czech, English in its variants, Slovak and Spanish.
            const std::string primary = language.substr(0, language.find('-'));
            if (primary != "cs" && primary != "en" && primary != "sk" && primary != "es") continue;
            tokens_.push_back({v->name ? v->name : "", language, std::string(v->name ? v->name : "")});
        }
        std::string wanted = default_voice_language(interface_language);
        auto found = std::find_if(tokens_.begin(), tokens_.end(),
                                  [&](const VoiceToken& t) { return t.language == wanted; });
        try {
            if (found != tokens_.end()) {
                SetVoice(*found);
            } else if (!tokens_.empty()) {
                SetVoice(tokens_.front());
            }
        } catch (...) {
            SDL_FreeAudioStream(converter_);
            throw;
        }
        feed_id_ = output_->set_voice_feed(
            [this](std::uint8_t* stream, int length) { feed(stream, length); });
    }

    ~EspeakVoice() override {
        ++generation_;
        output_->remove_voice_feed(feed_id_);
        SDL_FreeAudioStream(converter_);
    }

    unsigned long Speak(const std::string& text, int flags) override {
        unsigned long stream = ++stream_;
        if (flags & SVSFPurgeBeforeSpeak) purge();
        if (text.empty()) return stream;
        bool ssml = (flags & SVSFIsXML) != 0;
        std::string document = ssml ? sign_relative_pitches(text) : text;
        espeak_SetParameter(espeakRATE, espeak_rate(rate_), 0);
        espeak_SetParameter(espeakVOLUME, volume_, 0);
        synth_generation_ = generation_.load();
        // A single character is heard from its first audible sample: the silence espeak-ng
        // puts before it only delays the echo of the key. Longer speech keeps its timing.
        trim_.start(trims_leading_silence(text, ssml));
        {
            std::lock_guard lock(mutex_);
            synthesizing_ = true;
        }
        unsigned int id = 0;
        unsigned int synth_flags = espeakCHARS_UTF8 | (ssml ? espeakSSML : 0);
        espeak_ERROR result = espeak_Synth(document.c_str(), document.size() + 1, 0, POS_CHARACTER,
                                           0, synth_flags, &id, this);
        // The converter holds back the last few samples until it is told the text has ended.
        if (generation_.load() == synth_generation_) {
            SDL_AudioStreamFlush(converter_);
            take_converted();
        }
        SDL_AudioStreamClear(converter_);
        {
            std::lock_guard lock(mutex_);
            synthesizing_ = false;
        }
        drained_.notify_all();
        if (result != EE_OK) throw VoiceError(espeak_error_text(result));
        if (!(flags & SVSFlagsAsync)) WaitUntilDone(-1);
        return stream;
    }

    int RunningState() override {
        std::lock_guard lock(mutex_);
        return (synthesizing_ || !buffer_.empty()) ? SRSEIsSpeaking : SRSEDone;
    }

    bool WaitUntilDone(int milliseconds) override {
        std::unique_lock lock(mutex_);
        auto done = [&] { return !synthesizing_ && buffer_.empty(); };
        if (milliseconds < 0) {
            drained_.wait(lock, done);
            return true;
        }
        return drained_.wait_for(lock, std::chrono::milliseconds(milliseconds), done);
    }

    int Volume() override { return volume_; }
    void SetVolume(int volume) override {
        if (volume < 0 || volume > 100) throw VoiceError("The volume must be from 0 to 100.");
        volume_ = volume;
    }
    int Rate() override { return rate_; }
    void SetRate(int rate) override {
        if (rate < -10 || rate > 10) throw VoiceError("The rate must be from -10 to 10.");
        rate_ = rate;
    }
    VoiceToken GetVoice() override { return voice_; }
    void SetVoice(const VoiceToken& token) override {
        espeak_ERROR result = espeak_SetVoiceByName(token.name.c_str());
        if (result != EE_OK) throw VoiceError(espeak_error_text(result));
        voice_ = token;
    }
    std::vector<VoiceToken> GetVoices(const std::string& required) override {
        return filter_voices(tokens_, required);
    }

    // A synthesis whose samples are thrown away: espeak-ng reads the voice's data and the
    // converter makes its tables on first use, which otherwise delays the first key echo.
    void WarmUp() override {
        synth_generation_ = generation_.load();
        warming_ = true;
        trim_.start(false);
        unsigned int id = 0;
        const char text[] = "a";
        espeak_Synth(text, sizeof text, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, &id, this);
        warming_ = false;
        SDL_AudioStreamClear(converter_);
    }

private:
    void purge() {
        ++generation_;
        SDL_AudioStreamClear(converter_);
        {
            std::lock_guard lock(mutex_);
            buffer_.clear();
        }
        drained_.notify_all();
    }

    static int synth_callback(short* samples, int count, espeak_EVENT* events) {
        auto* self = events ? static_cast<EspeakVoice*>(events->user_data) : nullptr;
        if (!self) return 0;
        // Returning 1 makes espeak-ng abandon the rest of a purged utterance.
        if (self->generation_.load() != self->synth_generation_) return 1;
        // A single character's leading near-silence never reaches the converter.
        const size_t length = samples && count > 0 ? static_cast<size_t>(count) : 0;
        const auto kept = self->trim_.keep(std::span<const short>(samples, length));
        if (!kept.empty()) {
            if (SDL_AudioStreamPut(self->converter_, kept.data(),
                                   static_cast<int>(kept.size() * sizeof(short))) != 0)
                return 1;
            if (self->warming_) {
                SDL_AudioStreamClear(self->converter_);
                return 0;
            }
            self->take_converted();
        }
        return 0;
    }

    // Moves what the converter has ready into the buffer the output drains. Speech thread.
    void take_converted() {
        int available = SDL_AudioStreamAvailable(converter_);
        if (available <= 0) return;
        chunk_.resize(static_cast<size_t>(available));
        int got = SDL_AudioStreamGet(converter_, chunk_.data(), available);
        if (got <= 0) return;
        std::lock_guard lock(mutex_);
        buffer_.insert(buffer_.end(), chunk_.begin(), chunk_.begin() + got);
    }

    // Writes the voice into a period of the output (which holds silence), whole frames
    // only. SDL's audio thread.
    void feed(std::uint8_t* stream, int length) {
        size_t wanted = static_cast<size_t>(length);
        size_t taken = 0;
        bool drained = false;
        {
            std::lock_guard lock(mutex_);
            taken = std::min(wanted, buffer_.size());
            taken -= taken % frame_size_;
            std::copy_n(buffer_.begin(), taken, stream);
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(taken));
            drained = taken > 0 && buffer_.size() < frame_size_;
            if (drained) buffer_.clear();
        }
        if (options_.on_samples_handed && taps_samples_) {
            options_.on_samples_handed(reinterpret_cast<const int16_t*>(stream),
                                       wanted / sizeof(int16_t));
        }
        if (drained) drained_.notify_all();
    }

    EspeakOptions options_;
    std::shared_ptr<AudioOutput> output_;
    unsigned feed_id_ = 0;
    int sample_rate_ = 0;
    size_t frame_size_ = 1;
    bool taps_samples_ = false;
    SDL_AudioStream* converter_ = nullptr;   // the speech thread's alone
    std::vector<std::uint8_t> chunk_;        // the speech thread's alone
    bool warming_ = false;                   // read by the synthesis callback on the same thread
    LeadingSilenceTrim trim_;                // the same: the utterance's leading silence
    std::vector<VoiceToken> tokens_;
    VoiceToken voice_;
    int volume_ = 100;
    int rate_ = 0;
    unsigned long stream_ = 0;

    std::atomic<unsigned> generation_{0};
    unsigned synth_generation_ = 0;   // read by the synthesis callback on the same thread

    std::mutex mutex_;                // guards buffer_ and synthesizing_
    std::condition_variable drained_;
    std::deque<std::uint8_t> buffer_;  // the voice in the output's format
    bool synthesizing_ = false;
};

}  // namespace

std::unique_ptr<Voice> create_espeak_voice(const std::string& interface_language,
                                           EspeakOptions options) {
    return std::make_unique<EspeakVoice>(interface_language, std::move(options));
}

std::unique_ptr<Voice> create_espeak_voice(const std::string& interface_language) {
    return create_espeak_voice(interface_language, EspeakOptions{});
}

}  // namespace vornix
