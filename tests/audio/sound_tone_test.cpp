// Tone synthesis on SDL's dummy audio driver: the sample arrays made for each frequency,
// the length and the chords as the mixer plays them, silences, interruption and failures.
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
    ToneSynthesizer tones{output};
    std::atomic<int> max_channels{0};
};

TEST_F(ToneTest, ResampledBaseSampleSoundsAtTheAskedFrequency) {
    const MixSound base = MixSound::load(folder.path_of("snd1.wav"));
    ASSERT_TRUE(base);
    const SampleArray base_array = base.samples();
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
    const double elapsed = play({{800.0}, 200, 1});
    EXPECT_GE(elapsed, 0.195);
    EXPECT_LT(elapsed, 0.300);
    EXPECT_EQ(max_channels, 1);
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_TRUE(notices.messages().empty());
}

TEST_F(ToneTest, ChordStartsAndStopsItsTonesTogether) {
    const double elapsed = play({{123.0, 155.0, 185.0}, 150, 2});
    EXPECT_GE(elapsed, 0.145);
    EXPECT_LT(elapsed, 0.250);
    EXPECT_EQ(max_channels, 3);
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_TRUE(notices.messages().empty());
}

TEST_F(ToneTest, NoPositiveFrequencyIsATimedSilenceWithoutAnyFile) {
    for (const ToneParams& params : {ToneParams{{}, 250, 5}, ToneParams{{0.0, -5.0}, 250, 5}}) {
        const double elapsed = play(params);   // there is no snd5.wav in the folder
        EXPECT_GE(elapsed, 0.245);
        EXPECT_LT(elapsed, 0.350);
        EXPECT_EQ(max_channels, 0);
    }
    EXPECT_TRUE(notices.messages().empty());
}

TEST_F(ToneTest, ZeroLengthReturnsAtOnceAndStillStopsEveryChannel) {
    const MixSound other = MixSound::load(folder.path_of("snd1.wav"));
    ASSERT_GE(Mix_PlayChannel(-1, other.chunk(), -1), 0);
    EXPECT_LT(play({{}, 0, 5}), 0.15);
    EXPECT_EQ(Mix_Playing(-1), 0);

    EXPECT_LT(play({{800.0}, 0, 1}), 0.15);   // started and stopped at once
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(ToneTest, InterruptEventStopsTheToneWithinAPoll) {
    std::thread key([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        interrupt.set();
    });
    const double elapsed = play({{440.0, 660.0}, 1000, 1});
    key.join();
    // The tone lasts 1 s; the margin absorbs a loaded test machine.
    EXPECT_LT(elapsed, 0.3);
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_TRUE(interrupt.is_set()) << "the tone must leave the event to the sound worker";
}

TEST_F(ToneTest, MissingBaseSampleGivesNoticeAndReturnsAtOnce) {
    EXPECT_LT(play({{800.0}, 1000, 9}), 0.3);  // not the 1 s of the tone
    EXPECT_EQ(notices.messages(),
              std::vector<std::string>{"ERROR: File '" + folder.path_of("snd9.wav") + "' not found."});
}

TEST_F(ToneTest, UnreadableBaseSampleGivesThePlayingNotice) {
    {
        std::ofstream broken(folder.path_of("snd4.wav"));
        broken << "not a sound";
    }
    EXPECT_LT(play({{800.0}, 1000, 4}), 0.3);  // not the 1 s of the tone
    const auto messages = notices.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("ERROR playing SOUND: ", 0), 0u) << messages[0];
}

TEST_F(ToneTest, FrequencyNearZeroIsReportedInvalidInsteadOfAllocatingBillionsOfFrames) {
    EXPECT_LT(play({{0.001}, 1000, 1}), 0.1);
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
