// Shared set-up of the sound tests: SDL's dummy audio driver (no sound card needed), a
// mixer output opened once per test program, and cue files of known content in a
// temporary folder.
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
#include <vector>

#include <unistd.h>

#include "audio/sound_mixer.h"
#include "audio/sound_wav.h"

namespace vornix::test {

constexpr int kTestRate = 44100;

class DummyMixerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Must be set before SDL_Init picks a driver.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        // A small buffer keeps the dummy driver's latency near 10 ms.
        ASSERT_EQ(Mix_OpenAudio(kTestRate, MIX_DEFAULT_FORMAT, 2, 512), 0) << Mix_GetError();
    }
    void TearDown() override {
        Mix_CloseAudio();
        SDL_Quit();
    }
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

inline double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace vornix::test
