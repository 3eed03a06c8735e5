#include "audio/tone_synthesis.h"

#include <SDL_mixer.h>

#include <cmath>
#include <new>

#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {

std::vector<std::size_t> speedx_indices(std::size_t frame_count, double factor) {
    if (!(factor > 0.0) || !std::isfinite(factor))
        throw SoundError(_("The sound cannot be resampled by this factor."));
    // The same count of positions as a range from 0 below n in steps of factor.
    const double count = std::ceil(static_cast<double>(frame_count) / factor);
    if (!(count <= static_cast<double>(max_resampled_frames)))
        throw SoundError(_("The resampled sound would be too long."));
    std::vector<std::size_t> indices;
    indices.reserve(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
        // nearbyint rounds halves to even in the default rounding mode.
        const double index = std::nearbyint(static_cast<double>(k) * factor);
        if (index < static_cast<double>(frame_count)) indices.push_back(static_cast<std::size_t>(index));
    }
    return indices;
}

SampleArray _speedx(const SampleArray& sound_array, double factor) {
    const std::vector<std::size_t> indices = speedx_indices(sound_array.frames(), factor);
    SampleArray out;
    out.frame_size = sound_array.frame_size;
    out.bytes.resize(indices.size() * out.frame_size);
    std::uint8_t* dest = out.bytes.data();
    for (std::size_t index : indices) {
        const std::uint8_t* src = sound_array.bytes.data() + index * out.frame_size;
        std::copy(src, src + out.frame_size, dest);
        dest += out.frame_size;
    }
    return out;
}

namespace {

std::vector<double> positive_frequencies(const std::vector<double>& frequencies) {
    std::vector<double> valid;
    for (double f : frequencies)
        if (f > 0.0) valid.push_back(f);
    return valid;
}

// A frequency whose resampled base sample would pass the frame limit (or that is not finite)
// makes the whole request invalid, before anything is loaded or allocated.
void check_playable(double frequency, std::size_t base_frames) {
    const double factor = frequency / base_freq;
    const bool playable = std::isfinite(factor) &&
        std::ceil(static_cast<double>(base_frames) / factor) <= static_cast<double>(max_resampled_frames);
    if (!playable)
        throw SoundError(format_message(_("Invalid tone frequency %s Hz: it is outside the playable range."),
                                        {number_text(frequency)}));
}

}  // namespace

std::vector<SampleArray> chord_sample_arrays(const SampleArray& base_sample,
                                             const std::vector<double>& frequencies) {
    std::vector<SampleArray> arrays;
    for (double frequency : positive_frequencies(frequencies)) {
        check_playable(frequency, base_sample.frames());
        arrays.push_back(frequency == base_freq ? base_sample : _speedx(base_sample, frequency / base_freq));
    }
    return arrays;
}

void ToneSynthesizer::play_sound_from_params(const ToneParams& params) const {
    const std::vector<double> valid_frequencies = positive_frequencies(params.frequencies);
    const double duration = params.length / 1000.0;

    if (valid_frequencies.empty()) {
        // A timed silence: the console's pauses. No base sample is needed.
        if (duration > 0) output_.wait_interruptibly(duration);
        output_.stop_all_channels();
        return;
    }

    const std::string filename = "snd" + std::to_string(params.shape) + ".wav";
    const std::string path = output_.path_of(filename);
    if (!cues_.has_file(filename)) {
        output_.notify(format_message(_("ERROR: File '%s' not found."), {path}));
        return;
    }

    std::string failure;
    try {
        const MixSound* base_sound = cues_.find(filename);
        if (!base_sound) throw SoundError(format_message(_("Cannot read the sound file '%s'."), {path}));
        const SampleArray base = base_sound->samples();
        std::vector<MixSound> sounds;
        for (double frequency : valid_frequencies) {
            check_playable(frequency, base.frames());
            // Each tone is a sound of its own, so the chord's volume and stop never touch
            // the base sample held for the next request.
            sounds.push_back(MixSound::from_samples(
                frequency == base_freq ? base : _speedx(base, frequency / base_freq)));
        }
        const int volume = output_.cue_volume();
        // Started back to back, so that the tones begin together. A tone for which the mixer
        // has no free channel is left out; the others still sound for the full length.
        for (MixSound& sound : sounds) {
            Mix_VolumeChunk(sound.chunk(), volume);
            Mix_PlayChannel(-1, sound.chunk(), -1);
        }
        output_.wait_interruptibly(duration);
        output_.stop_all_channels();
    } catch (const SoundError& e) {
        failure = e.what();
    } catch (const std::bad_alloc&) {
        failure = _("Not enough memory.");
    } catch (const std::exception&) {
        failure = _("The tone could not be played.");
    }
    // The sounds are freed by now, which halts any of their channels already started.
    if (!failure.empty()) {
        output_.notify(format_message(_("ERROR playing SOUND: %s"), {failure}));
    }
}

}  // namespace vornix
