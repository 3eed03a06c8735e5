// What the sound worker and tone synthesis share: the sample arrays of the mixer, mixer
// sounds that own their frames, and the output settings every cue is played with.
// The mixer output itself is opened and closed by AudioOutput (audio/audio_output.h);
// everything here expects it to be open.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/event.h"

struct Mix_Chunk;

namespace vornix {

// Sample frames in time order as the mixer holds them; each frame is `frame_size` bytes
// (one sample per output channel). Resampling changes only the number and order of frames.
struct SampleArray {
    std::vector<std::uint8_t> bytes;
    std::size_t frame_size = 1;

    std::size_t frames() const { return frame_size == 0 ? 0 : bytes.size() / frame_size; }
};

// A failure while preparing or playing a sound; what() is a translated message for the user.
class SoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A sound loaded into the mixer, or made from a sample array. Move-only; freeing it halts
// any channel still playing it.
class MixSound {
public:
    MixSound() = default;
    ~MixSound();
    MixSound(MixSound&& other) noexcept;
    MixSound& operator=(MixSound&& other) noexcept;
    MixSound(const MixSound&) = delete;
    MixSound& operator=(const MixSound&) = delete;

    // The file as a mixer sound, converted to the output format; empty when it cannot be read.
    static MixSound load(const std::string& path);
    // A new sound holding a copy of the frames. Throws SoundError for an empty array.
    static MixSound from_samples(const SampleArray& samples);

    explicit operator bool() const { return chunk_ != nullptr; }
    Mix_Chunk* chunk() const { return chunk_; }
    // A copy of the sound's frames. Throws SoundError when the mixer is not open.
    SampleArray samples() const;

private:
    void reset();
    Mix_Chunk* chunk_ = nullptr;
    std::unique_ptr<std::uint8_t[]> frames_;  // the frames of a sound made from an array
};

// The bytes of one frame of the open mixer output. Throws SoundError when it is not open.
std::size_t mixer_frame_size();

// The output settings of every cue and tone, and the one way sounds are stopped.
class SoundOutput {
public:
    using Notify = std::function<void(const std::string&)>;

    // `tts_interrupt_event` belongs to the owner and is shared with speech: setting it stops
    // the current sound. Without `notify` notices are dropped.
    SoundOutput(std::string sounds_directory, Event& tts_interrupt_event, Notify notify = {});

    const std::string& sounds_directory() const { return sounds_directory_; }
    std::string path_of(const std::string& filename) const;
    Event& tts_interrupt_event() const { return tts_interrupt_event_; }

    void set_sounds_enabled(bool enabled) { sounds_enabled_ = enabled; }
    bool sounds_enabled() const { return sounds_enabled_; }
    void set_sound_volume_level(double level) { sound_volume_level_ = level; }
    double sound_volume_level() const { return sound_volume_level_; }
    // The mixer volume (0 to 128) of every cue: the volume level, or 0 with sounds disabled.
    int cue_volume() const;

    // Posts a notice (already translated and filled in) to the owner.
    void notify(const std::string& message) const;

    // Halts every mixer channel: the worker's cues and tones, and a cue another thread
    // started on the same mixer. The voice is not a channel: it goes on speaking.
    void stop_all_channels() const;

    // True once the interrupt event is set, or the worker is shutting down.
    bool should_stop() const;
    void request_shutdown() { shutting_down_ = true; }

    // Waits `seconds`, polling every 10 ms; returns early when should_stop() becomes true.
    // A duration that is not above zero (or not a number) returns at once.
    void wait_interruptibly(double seconds) const;

private:
    std::string sounds_directory_;
    Event& tts_interrupt_event_;
    Notify notify_;
    std::atomic<bool> sounds_enabled_{true};
    std::atomic<double> sound_volume_level_{1.0};
    std::atomic<bool> shutting_down_{false};
};

}  // namespace vornix
