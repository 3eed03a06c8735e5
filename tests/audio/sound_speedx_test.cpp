// Nearest-sample resampling and the click pitch factor: pure functions, no audio device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_worker.h"
#include "audio/tone_synthesis.h"

namespace vornix {
namespace {

// Frames of one byte each whose value is their index, so a result reads as the indices picked.
SampleArray indexed_frames(std::size_t n) {
    SampleArray a;
    a.frame_size = 1;
    for (std::size_t i = 0; i < n; ++i) a.bytes.push_back(static_cast<std::uint8_t>(i));
    return a;
}

std::vector<int> picked(const SampleArray& a) { return {a.bytes.begin(), a.bytes.end()}; }

struct SpeedxCase {
    std::size_t frames;
    double factor;
    std::vector<int> expected;
};

TEST(Speedx, PicksTheNearestFramesWithHalvesToEven) {
    const SpeedxCase cases[] = {
        {3, 0.5, {0, 0, 1, 2, 2, 2}},     // positions 0 .5 1 1.5 2 2.5
        {5, 2.0, {0, 2, 4}},
        {4, 1.5, {0, 2, 3}},              // 1.5 rounds up to 2, 3.0 stays
        {2, 0.5, {0, 0, 1}},              // 1.5 rounds to 2, which is dropped
        {4, 1.0, {0, 1, 2, 3}},           // a plain copy
        {7, 2.5, {0, 2, 5}},              // 2.5 goes to 2 (even), 5.0 stays
        {1, 3.0, {0}},
        {0, 0.5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("frames " + std::to_string(c.frames) + " factor " + std::to_string(c.factor));
        EXPECT_EQ(picked(_speedx(indexed_frames(c.frames), c.factor)), c.expected);
    }
}

TEST(Speedx, MovesWholeFramesAndLeavesTheInputAlone) {
    SampleArray stereo;
    stereo.frame_size = 4;
    stereo.bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};   // three frames
    const SampleArray before = stereo;

    const SampleArray slower = _speedx(stereo, 0.5);
    EXPECT_EQ(slower.frame_size, 4u);
    EXPECT_EQ(slower.bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8,
                                                      9, 10, 11, 12, 9, 10, 11, 12, 9, 10, 11, 12}));
    EXPECT_EQ(stereo.bytes, before.bytes);
}

TEST(Speedx, LengthFollowsTheFactor) {
    const SampleArray base = indexed_frames(200);
    EXPECT_EQ(_speedx(base, 800.0 / 440.0).frames(), 110u);   // ceil(200 / 1.818...)
    EXPECT_EQ(_speedx(base, 0.25).frames(), 798u);             // 800 positions; 199.5 and 199.75 reach 200
}

TEST(Speedx, RefusesFactorsThatAreNotPositiveOrWouldExplodeTheLength) {
    const SampleArray base = indexed_frames(100);
    for (double factor : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(factor);
        EXPECT_THROW(_speedx(base, factor), SoundError);
    }
    // A tone of 0.001 Hz on a 4410-frame base sample would need about 1.9 billion frames.
    EXPECT_THROW(speedx_indices(4410, 0.001 / base_freq), SoundError);
    EXPECT_NO_THROW(speedx_indices(4410, 20.0 / base_freq));
    EXPECT_EQ(speedx_indices(max_resampled_frames, 1.0).size(), max_resampled_frames);
    EXPECT_THROW(speedx_indices(max_resampled_frames + 1, 1.0), SoundError);
}

TEST(ChordSampleArrays, OneArrayPerPositiveFrequencyInOrder) {
    const SampleArray base = indexed_frames(44);
    const auto arrays = chord_sample_arrays(base, {880.0, 0.0, 440.0, -5.0, 220.0});
    ASSERT_EQ(arrays.size(), 3u);
    EXPECT_EQ(arrays[0].frames(), 22u);   // an octave up: every second frame
    EXPECT_EQ(picked(arrays[1]), picked(base));
    EXPECT_EQ(arrays[2].frames(), 87u);   // an octave down: frames doubled, the last index 44 dropped
    EXPECT_TRUE(chord_sample_arrays(base, {}).empty());
    EXPECT_TRUE(chord_sample_arrays(base, {0.0, -440.0}).empty());
}

TEST(ChordSampleArrays, AFrequencyNearZeroMakesTheRequestInvalid) {
    const SampleArray base = indexed_frames(4410);
    try {
        chord_sample_arrays(base, {440.0, 0.001});
        FAIL() << "no error";
    } catch (const SoundError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Invalid tone frequency 0.001 Hz: it is outside the playable range.");
    }
}

TEST(ClickSpeedFactor, ChangesOnlyBetweenTheExcludedBounds) {
    struct Case {
        int period;
        std::optional<double> factor;
    };
    const Case cases[] = {
        {56, std::nullopt},         // the normal pitch: unchanged
        {112, 2.0},                 // an octave up, half as long
        {28, 0.5},                  // an octave down
        {223, 223 / 56.0},          // about 3.98, the highest that changes
        {224, std::nullopt},        // 4.0 is excluded
        {255, std::nullopt},
        {12, 12 / 56.0},            // about 0.214, the lowest that changes
        {11, std::nullopt},         // about 0.196
        {0, std::nullopt},
        {-56, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        const auto factor = click_speed_factor(c.period);
        ASSERT_EQ(factor.has_value(), c.factor.has_value());
        if (factor) {
            EXPECT_DOUBLE_EQ(*factor, *c.factor);
        }
    }
}

}  // namespace
}  // namespace vornix
