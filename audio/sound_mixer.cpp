#include "audio/sound_mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "common/i18n.h"

namespace vornix {

MixSound::~MixSound() { reset(); }

MixSound::MixSound(MixSound&& other) noexcept
    : chunk_(other.chunk_), frames_(std::move(other.frames_)) {
    other.chunk_ = nullptr;
}

MixSound& MixSound::operator=(MixSound&& other) noexcept {
    if (this != &other) {
        reset();
        chunk_ = other.chunk_;
        frames_ = std::move(other.frames_);
        other.chunk_ = nullptr;
    }
    return *this;
}

void MixSound::reset() {
    // Mix_FreeChunk halts the channels playing the chunk before it is released, and leaves
    // a chunk made by Mix_QuickLoad_RAW's buffer alone, so frames_ is freed after it.
    if (chunk_) Mix_FreeChunk(chunk_);
    chunk_ = nullptr;
    frames_.reset();
}

MixSound MixSound::load(const std::string& path) {
    MixSound sound;
    sound.chunk_ = Mix_LoadWAV(path.c_str());
    return sound;
}

MixSound MixSound::from_samples(const SampleArray& samples) {
    if (samples.bytes.empty()) throw SoundError(_("The sound has no sample frames."));
    MixSound sound;
    sound.frames_ = std::make_unique<std::uint8_t[]>(samples.bytes.size());
    std::memcpy(sound.frames_.get(), samples.bytes.data(), samples.bytes.size());
    sound.chunk_ = Mix_QuickLoad_RAW(sound.frames_.get(), static_cast<Uint32>(samples.bytes.size()));
    if (!sound.chunk_) throw SoundError(_("The mixer could not make a sound from the samples."));
    return sound;
}

SampleArray MixSound::samples() const {
    SampleArray array;
    array.frame_size = mixer_frame_size();
    if (chunk_) {
        const std::size_t usable = chunk_->alen - chunk_->alen % array.frame_size;
        array.bytes.assign(chunk_->abuf, chunk_->abuf + usable);
    }
    return array;
}

std::size_t mixer_frame_size() {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0 || channels <= 0)
        throw SoundError(_("The audio output is not open."));
    return static_cast<std::size_t>(SDL_AUDIO_BITSIZE(format) / 8) *
           static_cast<std::size_t>(channels);
}

SoundOutput::SoundOutput(std::string sounds_directory, Event& tts_interrupt_event, Notify notify)
    : sounds_directory_(std::move(sounds_directory)),
      tts_interrupt_event_(tts_interrupt_event),
      notify_(std::move(notify)) {}

std::string SoundOutput::path_of(const std::string& filename) const {
    return (std::filesystem::path(sounds_directory_) / filename).string();
}

int SoundOutput::cue_volume() const {
    if (!sounds_enabled_) return 0;
    const double level = std::clamp(static_cast<double>(sound_volume_level_), 0.0, 1.0);
    return static_cast<int>(level * MIX_MAX_VOLUME);
}

void SoundOutput::notify(const std::string& message) const {
    if (notify_) notify_(message);
}

void SoundOutput::stop_all_channels() const { Mix_HaltChannel(-1); }

bool SoundOutput::should_stop() const {
    return shutting_down_ || tts_interrupt_event_.is_set();
}

void SoundOutput::wait_interruptibly(double seconds) const {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    constexpr double poll = 0.01;
    for (;;) {
        const double elapsed = std::chrono::duration<double>(clock::now() - start).count();
        // Written as "not below" so that a length that is not a number ends the wait.
        if (!(elapsed < seconds)) return;
        if (should_stop()) return;
        // Waiting on the event rather than sleeping lets a key press end the wait at once;
        // the 10 ms bound keeps the shutdown flag and the length checked as often.
        tts_interrupt_event_.wait(std::chrono::duration<double>(std::min(poll, seconds - elapsed)));
    }
}

}  // namespace vornix
