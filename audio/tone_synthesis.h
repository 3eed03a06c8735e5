// Tones made from recorded base samples: "snd<shape>.wav", recorded at 440 Hz and held in
// memory with the other cues, is resampled by nearest-sample picking to each frequency and
// looped for the tone's length. All tones of one request sound together as a chord.
#pragma once

#include <cstddef>
#include <vector>

#include "audio/cue_sounds.h"
#include "audio/sound_mixer.h"
#include "common/requests.h"

namespace vornix {

// The pitch at which every base sample is recorded.
inline constexpr double base_freq = 440.0;

// The most frames a resampled sound may have: 2^22, over 95 s at 44.1 kHz. Far more than any
// tone or click needs (one looped copy of the base sample); it keeps a frequency close to
// zero from asking for billions of frames.
inline constexpr std::size_t max_resampled_frames = std::size_t{1} << 22;

// The input frame indices that resampling `frame_count` frames by `factor` picks: the
// positions k * factor below frame_count, each rounded to the nearest integer (halves to
// even), those that reach frame_count dropped. Throws SoundError when the factor is not a
// positive finite number or the result would exceed max_resampled_frames.
std::vector<std::size_t> speedx_indices(std::size_t frame_count, double factor);

// A new sample array with the frames picked by speedx_indices. A factor above 1 makes the
// sound shorter and higher, below 1 longer and lower; the input is not changed.
SampleArray _speedx(const SampleArray& sound_array, double factor);

// The sample arrays of a chord: one per positive frequency, in order, each the base sample
// resampled by frequency / base_freq (a copy of it for 440 Hz).
std::vector<SampleArray> chord_sample_arrays(const SampleArray& base_sample,
                                             const std::vector<double>& frequencies);

// Plays tone parameters on the sound worker's thread.
class ToneSynthesizer {
public:
    // `cues` holds the base samples; both must outlive the synthesizer.
    ToneSynthesizer(const SoundOutput& output, const CueSounds& cues) : output_(output), cues_(cues) {}

    // Plays the tones (or the silence) of `params` and returns when the length has elapsed
    // or the interrupt event has been seen, or at once after a notice. Never throws.
    void play_sound_from_params(const ToneParams& params) const;

private:
    const SoundOutput& output_;
    const CueSounds& cues_;
};

}  // namespace vornix
