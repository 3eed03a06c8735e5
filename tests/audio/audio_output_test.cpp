// The one audio output of voice and cues, on SDL's dummy driver, which has a single output
// device: the espeak-ng voice is heard through the mixer's device while a cue plays, and
// stopping either leaves the other alone. What is heard is read from a tap on the mixed
// output (after the voice and every mixer channel).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "audio/audio_output.h"
#include "audio/sound_worker.h"
#include "audio/speech_espeak.h"
#include "audio/voice.h"
#include "sound_test_support.h"

namespace vornix {
namespace {

using namespace std::chrono_literals;

// The cue's base sample is quiet: its loudest sample stays far below what counts as voice.
constexpr double kCueAmplitude = 0.04;     // about 1300 of 32767
constexpr int kVoiceThreshold = 4000;

class SharedOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Mix_HaltChannel(-1);
        folder.write("snd5.wav", test::sine_samples(440.0, 0.1, kCueAmplitude));
        worker = std::make_unique<SoundWorker>(sound_queue, &tts_queue, interrupt, folder.str(),
                                               SoundWorker::Hooks{notices.sink(), {}});
        worker->start();
    }
    void TearDown() override {
        worker.reset();
        Mix_HaltChannel(-1);
    }

    // Starts a cue that plays far longer than any test, and waits until it is heard.
    void start_endless_cue(const test::OutputTap& tap) {
        sound_queue.put(SoundRequest::sound({{440.0}, 600000, 5}));
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // The tone's channel starts once its sample array is made.
        while (Mix_Playing(-1) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(worker->is_sound_playing());
        ASSERT_TRUE(tap.wait_frames(tap.frames(), 4 * AudioOutput::kFramesPerPeriod));
        ASSERT_EQ(Mix_Playing(-1), 1);
    }

    // Waits until the tap has heard the voice (false at the hang guard).
    static bool heard_voice(const test::OutputTap& tap) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (tap.loud_frames() == 0) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    test::SoundFolder folder;
    SoundQueue sound_queue;
    SpeechQueue tts_queue;
    Event interrupt;
    test::NoticeLog notices;
    std::unique_ptr<SoundWorker> worker;
};

TEST_F(SharedOutputTest, EveryHolderGetsTheOneOpenOutput) {
    auto first = AudioOutput::acquire();
    auto voice = create_espeak_voice("en");
    auto second = AudioOutput::acquire();
    EXPECT_EQ(first.get(), second.get());
    EXPECT_TRUE(first->is_open());
}

TEST_F(SharedOutputTest, VoiceIsHeardOnTheMixersDeviceWhileACuePlays) {
    test::OutputTap tap(kVoiceThreshold);
    start_endless_cue(tap);
    EXPECT_EQ(tap.loud_frames(), 0) << "the cue alone must stay below the voice's threshold";
    EXPECT_GT(tap.peak_since(0), 0) << "the cue is heard";

    auto voice = create_espeak_voice("en");
    voice->Speak("Hello, this is the one shared output.", SVSFlagsAsync);
    ASSERT_TRUE(heard_voice(tap)) << "the voice never reached the output";
    EXPECT_TRUE(worker->is_sound_playing()) << "the cue goes on under the voice";
    EXPECT_EQ(Mix_Playing(-1), 1);
    EXPECT_TRUE(voice->WaitUntilDone(10000));
    EXPECT_TRUE(notices.messages().empty());
}

TEST_F(SharedOutputTest, StoppingTheCuesLeavesTheVoiceAndPurgingTheVoiceLeavesTheCue) {
    auto voice = create_espeak_voice("en");
    voice->Speak("This sentence is long enough to go on after the cues are stopped.",
                 SVSFlagsAsync);
    {
        test::OutputTap tap(kVoiceThreshold);
        ASSERT_TRUE(heard_voice(tap));
        AudioOutput::acquire()->halt_channels();
        const long halted_at = tap.frames();
        EXPECT_EQ(voice->RunningState(), SRSEIsSpeaking);
        ASSERT_TRUE(tap.wait_frames(halted_at, 8 * AudioOutput::kFramesPerPeriod));
        EXPECT_GT(tap.last_loud(), halted_at) << "the voice was cut with the channels";
    }

    test::OutputTap tap(kVoiceThreshold);
    start_endless_cue(tap);
    voice->Speak("", SVSFPurgeBeforeSpeak);
    EXPECT_EQ(voice->RunningState(), SRSEDone);
    EXPECT_TRUE(worker->is_sound_playing());
    EXPECT_EQ(Mix_Playing(-1), 1) << "the purge stopped the cue";
}

}  // namespace
}  // namespace vornix
