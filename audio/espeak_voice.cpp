// The espeak-ng engine. espeak-ng synthesises synchronously on the thread that calls Speak
// (the speech worker's, the one thread that touches espeak-ng); its samples go into a small
// buffer that an SDL audio device of our own drains. Speaking thus returns once the text is
// synthesised, which espeak-ng does many times faster than it is heard, and the voice then
// goes on speaking from the buffer while the worker waits or serves the next request.
//
// A purge empties the buffer at once, so the device plays silence from its next period
// (about 6 ms at 128 frames), and bumps a generation number that the synthesis callback
// checks, so a synthesis of an older generation stops at its next chunk.
#include <SDL.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "audio/speech_espeak.h"
#include "audio/speech_ssml.h"
#include "audio/voice.h"

namespace vornix {
namespace {

constexpr int kFramesPerPeriod = 128;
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
        : options_(std::move(options)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            // Without a sound device the voice still runs, unheard, on the dummy driver.
            SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                throw VoiceError(std::string("Cannot start the audio output: ") + SDL_GetError(),
                                 true);
            }
        }
        sdl_started_ = true;
        sample_rate_ = espeak_sample_rate();
        if (sample_rate_ <= 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            throw VoiceError("Cannot start espeak-ng.", true);
        }
        espeak_SetSynthCallback(&EspeakVoice::synth_callback);

        SDL_AudioSpec want{};
        want.freq = sample_rate_;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = kFramesPerPeriod;
        want.callback = &EspeakVoice::audio_callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            std::string error = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            throw VoiceError("Cannot open the audio device: " + error, true);
        }

        const espeak_VOICE** list = espeak_ListVoices(nullptr);
        for (int i = 0; list && list[i]; ++i) {
            const espeak_VOICE* v = list[i];
            std::string language = v->languages ? v->languages + 1 : "";
            tokens_.push_back({v->name ? v->name : "", language, std::string(v->name ? v->name : "")});
        }
        std::string wanted = default_voice_language(interface_language);
        auto found = std::find_if(tokens_.begin(), tokens_.end(),
                                  [&](const VoiceToken& t) { return t.language == wanted; });
        if (found != tokens_.end()) {
            SetVoice(*found);
        } else if (!tokens_.empty()) {
            SetVoice(tokens_.front());
        }
        SDL_PauseAudioDevice(device_, 0);
    }

    ~EspeakVoice() override {
        ++generation_;
        SDL_CloseAudioDevice(device_);
        if (sdl_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
        {
            std::lock_guard lock(mutex_);
            synthesizing_ = true;
        }
        unsigned int id = 0;
        unsigned int synth_flags = espeakCHARS_UTF8 | (ssml ? espeakSSML : 0);
        espeak_ERROR result = espeak_Synth(document.c_str(), document.size() + 1, 0, POS_CHARACTER,
                                           0, synth_flags, &id, this);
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

private:
    void purge() {
        ++generation_;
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
        if (samples && count > 0) {
            std::lock_guard lock(self->mutex_);
            self->buffer_.insert(self->buffer_.end(), samples, samples + count);
        }
        return 0;
    }

    static void audio_callback(void* userdata, Uint8* stream, int length) {
        auto* self = static_cast<EspeakVoice*>(userdata);
        auto* out = reinterpret_cast<int16_t*>(stream);
        size_t wanted = static_cast<size_t>(length) / sizeof(int16_t);
        size_t taken = 0;
        bool drained = false;
        {
            std::lock_guard lock(self->mutex_);
            taken = std::min(wanted, self->buffer_.size());
            std::copy_n(self->buffer_.begin(), taken, out);
            self->buffer_.erase(self->buffer_.begin(), self->buffer_.begin() + taken);
            drained = taken > 0 && self->buffer_.empty();
        }
        std::fill(out + taken, out + wanted, int16_t{0});
        if (self->options_.on_samples_handed) self->options_.on_samples_handed(out, wanted);
        if (drained) self->drained_.notify_all();
    }

    EspeakOptions options_;
    bool sdl_started_ = false;
    int sample_rate_ = 0;
    SDL_AudioDeviceID device_ = 0;
    std::vector<VoiceToken> tokens_;
    VoiceToken voice_;
    int volume_ = 100;
    int rate_ = 0;
    unsigned long stream_ = 0;

    std::atomic<unsigned> generation_{0};
    unsigned synth_generation_ = 0;   // read by the synthesis callback on the same thread

    std::mutex mutex_;                // guards buffer_ and synthesizing_
    std::condition_variable drained_;
    std::deque<int16_t> buffer_;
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
