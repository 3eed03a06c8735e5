// Tone synthesis on SDL's dummy audio driver: the sample arrays made for each frequency,
// the length and the chords as the mixer plays them, silences, interruption and failures.
// Lengths are measured on the output (frames played), never against the clock, and waits
// for what must happen end only at a hang guard.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "audio/tone_synthesis.h"
#include "sound_test_support.h"

namespace vornix {
namespace {

using test::seconds_since;
using Clock = std::chrono::steady_clock;

class ToneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Mix_HaltChannel(-1);
        for (int shape : {1, 2}) folder.write_base_sample(shape);
        cues.load();
    }
    void TearDown() override { Mix_HaltChannel(-1); }

    // Plays `params` and returns how long it took; meanwhile records the largest number of
    // channels that played at once.
    double play(const ToneParams& params) {
        std::atomic<bool> done{false};
        std::thread watcher([&] {
            while (!done) {
                max_channels = std::max(max_channels.load(), Mix_Playing(-1));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        const auto start = Clock::now();
        tones.play_sound_from_params(params);
        const double elapsed = seconds_since(start);
        done = true;
        watcher.join();
        return elapsed;
    }

    test::SoundFolder folder;
    Event interrupt;
    test::NoticeLog notices;
    SoundOutput output{folder.str(), interrupt, notices.sink()};
    CueSounds cues{folder.str()};
    ToneSynthesizer tones{output, cues};
    std::atomic<int> max_channels{0};
};

TEST_F(ToneTest, ResampledBaseSampleSoundsAtTheAskedFrequency) {
    const MixSound* base = cues.find("snd1.wav");
    ASSERT_TRUE(base);
    const SampleArray base_array = base->samples();
    EXPECT_EQ(base_array.frames(), 4410u);
    EXPECT_NEAR(test::measured_frequency(base_array), 440.0, 2.0);

    for (double frequency : {800.0, 123.0, 185.0, 1760.0}) {
        SCOPED_TRACE(frequency);
        const auto arrays = chord_sample_arrays(base_array, {frequency});
        ASSERT_EQ(arrays.size(), 1u);
        EXPECT_NEAR(test::measured_frequency(arrays[0]), frequency, frequency * 0.02);
        // The whole base sample is kept, shortened or stretched: still its 44 periods (a
        // stretched one loses the last repeats of its final frame, which round past the end).
        EXPECT_NEAR(static_cast<double>(arrays[0].frames()), 4410.0 * 440.0 / frequency,
                    1.0 + 440.0 / frequency);
    }
    const auto unchanged = chord_sample_arrays(base_array, {440.0});
    EXPECT_EQ(unchanged[0].bytes, base_array.bytes);
}

TEST_F(ToneTest, ToneLastsItsLengthThenAllChannelsStop) {
    test::OutputTap tap;
    const long frames_before = tap.frames();
    const double elapsed = play({{800.0}, 200, 1});
    // The output's frames while the tone was on: a device that a busy machine keeps
    // waiting plays fewer of them in the same time.
    const double played = static_cast<double>(tap.frames() - frames_before) / test::kTestRate;
    EXPECT_GE(elapsed, 0.195);
    EXPECT_LT(elapsed, test::kHangGuard);
    EXPECT_EQ(max_channels, 1);
    // The tone loops without end: it is silent now because the synthesizer stopped it.
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_TRUE(notices.messages().empty());
    // What was played is the length, or all the output played meanwhile, give or take a
    // period of the output on either side.
    const double period = static_cast<double>(AudioOutput::kFramesPerPeriod) / test::kTestRate;
    EXPECT_GE(tap.loud_span(), std::min(0.2, played) - 2 * period - 0.005);
}

TEST_F(ToneTest, ChordStartsAndStopsItsTonesTogether) {
    const double elapsed = play({{123.0, 155.0, 185.0}, 150, 2});
    EXPECT_GE(elapsed, 0.145);
    EXPECT_LT(elapsed, test::kHangGuard);
    // All three sounded at once, and all three were stopped by the same return.
    EXPECT_EQ(max_channels, 3);
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_TRUE(notices.messages().empty());
}

TEST_F(ToneTest, NoPositiveFrequencyIsATimedSilenceWithoutAnyFile) {
    for (const ToneParams& params : {ToneParams{{}, 250, 5}, ToneParams{{0.0, -5.0}, 250, 5}}) {
        const double elapsed = play(params);   // there is no snd5.wav in the folder
        EXPECT_GE(elapsed, 0.245);
        EXPECT_LT(elapsed, test::kHangGuard);
        EXPECT_EQ(max_channels, 0);
    }
    EXPECT_TRUE(notices.messages().empty());
}

TEST_F(ToneTest, ZeroLengthReturnsAtOnceAndStillStopsEveryChannel) {
    const MixSound* other = cues.find("snd1.wav");
    ASSERT_TRUE(other);
    ASSERT_GE(Mix_PlayChannel(-1, other->chunk(), -1), 0);
    EXPECT_LT(play({{}, 0, 5}), test::kHangGuard);
    EXPECT_EQ(Mix_Playing(-1), 0);

    test::OutputTap tap;
    EXPECT_LT(play({{800.0}, 0, 1}), test::kHangGuard);   // started and stopped at once
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_LE(tap.loud_frames(), AudioOutput::kFramesPerPeriod) << "at most one period of it";
}

// A tone far longer than any hang guard ends before the guard only because of what the
// test did: the interrupt, or a failure noticed before anything played.
constexpr double kEndless = 600000;   // ten minutes, in milliseconds

TEST_F(ToneTest, InterruptEventStopsTheToneWithinAPoll) {
    std::atomic<bool> pressed{false};
    std::thread key([&] {
        while (max_channels.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pressed = true;
        interrupt.set();
    });
    const double elapsed = play({{440.0, 660.0}, kEndless, 1});
    key.join();
    EXPECT_TRUE(pressed) << "the tone ended before the key";
    EXPECT_LT(elapsed, test::kHangGuard);
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_TRUE(interrupt.is_set()) << "the tone must leave the event to the sound worker";
}

TEST_F(ToneTest, MissingBaseSampleGivesNoticeAndReturnsAtOnce) {
    EXPECT_LT(play({{800.0}, kEndless, 9}), test::kHangGuard);
    EXPECT_EQ(max_channels, 0);
    EXPECT_EQ(notices.messages(),
              std::vector<std::string>{"ERROR: File '" + folder.path_of("snd9.wav") + "' not found."});
}

TEST_F(ToneTest, UnreadableBaseSampleGivesThePlayingNotice) {
    {
        std::ofstream broken(folder.path_of("snd4.wav"));
        broken << "not a sound";
    }
    cues.load();   // the cues are read once, when the sound worker starts
    EXPECT_LT(play({{800.0}, kEndless, 4}), test::kHangGuard);
    EXPECT_EQ(max_channels, 0);
    const auto messages = notices.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("ERROR playing SOUND: ", 0), 0u) << messages[0];
}

TEST_F(ToneTest, BaseSamplesArePlayedFromMemory) {
    // Files changed or gone after the cues were read are not looked at again.
    std::filesystem::remove(folder.path_of("snd1.wav"));
    {
        std::ofstream broken(folder.path_of("snd2.wav"));
        broken << "not a sound";
    }
    EXPECT_GE(play({{800.0}, 100, 1}), 0.095);
    EXPECT_GE(play({{300.0, 500.0}, 100, 2}), 0.095);
    EXPECT_EQ(max_channels, 2);
    EXPECT_TRUE(notices.messages().empty());
}

TEST_F(ToneTest, FrequencyNearZeroIsReportedInvalidInsteadOfAllocatingBillionsOfFrames) {
    EXPECT_LT(play({{0.001}, kEndless, 1}), test::kHangGuard);
    EXPECT_EQ(notices.messages(),
              std::vector<std::string>{"ERROR playing SOUND: Invalid tone frequency 0.001 Hz: it is "
                                       "outside the playable range."});
    EXPECT_EQ(max_channels, 0) << "no tone of the chord may play";
}

TEST_F(ToneTest, DisabledSoundsStillKeepTheLength) {
    output.set_sounds_enabled(false);
    EXPECT_EQ(output.cue_volume(), 0);
    EXPECT_GE(play({{800.0}, 150, 1}), 0.145);
    output.set_sounds_enabled(true);
    output.set_sound_volume_level(0.5);
    EXPECT_EQ(output.cue_volume(), MIX_MAX_VOLUME / 2);
}

}  // namespace
}  // namespace vornix
