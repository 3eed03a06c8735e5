// Shared set-up of the sound tests: SDL's dummy audio driver (no sound card needed), the
// audio output opened once per test program as the application opens it, a tap on what the
// output plays, and cue files of known content in a temporary folder.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "tests/audio/notice_log.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "audio/audio_output.h"
#include "audio/sound_mixer.h"
#include "audio/sound_wav.h"

namespace vornix::test {

constexpr int kTestRate = 44100;

// How long a test waits for what must happen before taking it as never happening: long
// enough for a machine whose every core is busy, so only a hang reaches it.
constexpr double kHangGuard = 10.0;

class DummyMixerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Must be set before SDL picks a driver.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        output_ = AudioOutput::acquire();
        ASSERT_TRUE(output_->is_open()) << output_->failure();
        ASSERT_EQ(output_->format().frequency, kTestRate);
        ASSERT_EQ(output_->format().sdl_format, AUDIO_S16SYS);
    }
    void TearDown() override { output_.reset(); }

private:
    std::shared_ptr<AudioOutput> output_;
};

inline const bool dummy_mixer_registered =
    (::testing::AddGlobalTestEnvironment(new DummyMixerEnvironment), true);

// A sine of `freq` Hz lasting `seconds`, as mono 16-bit samples.
inline std::vector<std::int16_t> sine_samples(double freq, double seconds, double amplitude = 0.5) {
    std::vector<std::int16_t> s(static_cast<size_t>(seconds * kTestRate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(
            std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * freq * i / kTestRate)));
    return s;
}

// A fresh folder of cue files for one test; removed again at the end.
class SoundFolder {
public:
    SoundFolder() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("vornix-sound-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~SoundFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string str() const { return path_.string(); }
    std::string path_of(const std::string& name) const { return (path_ / name).string(); }
    void write(const std::string& name, const std::vector<std::int16_t>& samples) const {
        ASSERT_TRUE(write_wav_mono16(path_of(name), samples, kTestRate));
    }
    // A file of `seconds` length: its playing time is what the timing tests measure.
    void write_cue(const std::string& name, double seconds) const {
        write(name, sine_samples(1000.0, seconds, 0.2));
    }
    // A base sample like the generated ones: 0.1 s of a 440 Hz sine, exactly 44 periods.
    void write_base_sample(int shape) const {
        write("snd" + std::to_string(shape) + ".wav", sine_samples(440.0, 0.1));
    }

private:
    std::filesystem::path path_;
};

using NoticeLog = vornix::testing::NoticeLog;

// The frequency of the first channel of 16-bit frames, from the distance between its first
// and last rising zero crossings.
inline double measured_frequency(const SampleArray& array) {
    auto sample = [&](size_t frame) {
        std::int16_t v;
        std::memcpy(&v, array.bytes.data() + frame * array.frame_size, 2);
        return v;
    };
    long first = -1, last = -1, crossings = 0;
    for (size_t f = 1; f < array.frames(); ++f) {
        if (sample(f - 1) < 0 && sample(f) >= 0) {
            if (first < 0) first = static_cast<long>(f);
            last = static_cast<long>(f);
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) / (static_cast<double>(last - first) / kTestRate);
}

// Watches the mixed output (a post-mix hook, after the voice and every channel): counts the
// frames played and notes the first and last frame whose left sample is louder than
// `threshold`. Frame positions count from when the tap was made, so lengths measured with it
// are those of the sound played, however late the machine ran.
class OutputTap {
public:
    explicit OutputTap(int threshold = 100) : threshold_(threshold) {
        Mix_SetPostMix(&OutputTap::hook, this);
    }
    ~OutputTap() { Mix_SetPostMix(nullptr, nullptr); }
    OutputTap(const OutputTap&) = delete;
    OutputTap& operator=(const OutputTap&) = delete;

    // Frames played so far.
    long frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // The frames louder than the threshold, and the first and last of them (-1 when none).
    long loud_frames() const {
        std::lock_guard lock(mutex_);
        return loud_;
    }
    long first_loud() const {
        std::lock_guard lock(mutex_);
        return first_loud_;
    }
    long last_loud() const {
        std::lock_guard lock(mutex_);
        return last_loud_;
    }
    // Seconds from the first to the last loud frame.
    double loud_span() const {
        std::lock_guard lock(mutex_);
        return first_loud_ < 0 ? 0.0 : static_cast<double>(last_loud_ - first_loud_ + 1) / kTestRate;
    }
    // The loudest left sample of the frames from `from` on.
    int peak_since(long from) const {
        std::lock_guard lock(mutex_);
        int peak = 0;
        for (const auto& [frame, value] : peaks_)
            if (frame >= from) peak = std::max(peak, value);
        return peak;
    }
    // Waits until a frame louder than the threshold has been played (false on a hang).
    bool wait_loud() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kHangGuard);
        while (loud_frames() == 0) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Waits until the output has played `count` more frames than `since` (false on a hang).
    bool wait_frames(long since, long count) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kHangGuard);
        while (frames() < since + count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    static void hook(void* self, Uint8* stream, int length) {
        auto* tap = static_cast<OutputTap*>(self);
        const auto* samples = reinterpret_cast<const std::int16_t*>(stream);
        const long count = length / 4;   // 16-bit stereo
        int peak = 0;
        std::lock_guard lock(tap->mutex_);
        for (long f = 0; f < count; ++f) {
            const int v = std::abs(static_cast<int>(samples[2 * f]));
            peak = std::max(peak, v);
            if (v > tap->threshold_) {
                if (tap->first_loud_ < 0) tap->first_loud_ = tap->frames_ + f;
                tap->last_loud_ = tap->frames_ + f;
                ++tap->loud_;
            }
        }
        tap->peaks_.emplace_back(tap->frames_, peak);
        tap->frames_ += count;
    }

    const int threshold_;
    mutable std::mutex mutex_;
    long frames_ = 0;
    long loud_ = 0;
    long first_loud_ = -1;
    long last_loud_ = -1;
    std::vector<std::pair<long, int>> peaks_;   // (first frame, loudest sample) of each period
};

inline double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace vornix::test
