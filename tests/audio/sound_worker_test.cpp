// The sound worker driven through its queue on SDL's dummy audio driver: which cues stop
// speech, waiting for a sound to end, interrupting it, the click pitch, failures and order.
// Lengths are measured on the output (frames played), never against the clock, and waits
// for what must happen end only at a hang guard.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "audio/sound_worker.h"
#include "sound_test_support.h"

namespace vornix {
namespace {

using test::seconds_since;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Spoken {
    std::string text;
    Clock::time_point when;
};

class SoundWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Mix_HaltChannel(-1);
        folder.write_cue("beep.wav", 0.3);
        folder.write_cue("click2.wav", 0.4);
        folder.write_cue("click1.wav", 0.05);
        folder.write_cue("click3.wav", 2.0);
        folder.write_cue("eletter.wav", 0.05);
        folder.write_base_sample(5);
        SoundWorker::Hooks hooks;
        hooks.notify = notices.sink();
        hooks.speak = [this](const std::string& text) {
            std::lock_guard lock(spoken_mutex);
            spoken.push_back({text, Clock::now()});
        };
        worker = std::make_unique<SoundWorker>(sound_queue, &tts_queue, interrupt, folder.str(), hooks);
        worker->start();
    }
    void TearDown() override {
        worker.reset();
        Mix_HaltChannel(-1);
    }

    // Puts the request with a new completion event and waits for it; returns the time taken.
    double play_and_wait(SoundRequest request, double limit = test::kHangGuard) {
        auto done = std::make_shared<Event>();
        request.done = done;
        const auto start = Clock::now();
        sound_queue.put(std::move(request));
        EXPECT_TRUE(done->wait(std::chrono::duration<double>(limit))) << "the event was never set";
        return seconds_since(start);
    }

    // Waits until every request put has been finished.
    void drain() {
        const auto start = Clock::now();
        while (sound_queue.unfinished() > 0 && seconds_since(start) < test::kHangGuard)
            std::this_thread::sleep_for(2ms);
        ASSERT_EQ(sound_queue.unfinished(), 0u);
    }

    std::vector<SpeechKind> speech_kinds() {
        std::vector<SpeechKind> kinds;
        while (auto r = tts_queue.get_nowait()) kinds.push_back(r->kind);
        return kinds;
    }

    bool wait_until_playing() {
        const auto start = Clock::now();
        while (!worker->is_sound_playing() && seconds_since(start) < test::kHangGuard)
            std::this_thread::sleep_for(1ms);
        return worker->is_sound_playing();
    }

    test::SoundFolder folder;
    SoundQueue sound_queue;
    SpeechQueue tts_queue;
    Event interrupt;
    test::NoticeLog notices;
    std::mutex spoken_mutex;
    std::vector<Spoken> spoken;
    std::unique_ptr<SoundWorker> worker;
};

TEST_F(SoundWorkerTest, CuesThatStopSpeechPutAnInterruptFirst) {
    struct Case {
        const char* what;
        SoundRequest request;
        bool interrupts_speech;
    };
    const Case cases[] = {
        {"interface click", SoundRequest::interface_click(1), true},
        {"beep", SoundRequest::beep(), true},
        {"basic click", SoundRequest::basic_click(1, 56), false},
        {"tone", SoundRequest::sound({{800.0}, 20, 5}), false},
        {"tone then speech", SoundRequest::sound_then_tts({{800.0}, 20, 5}, ""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        play_and_wait(c.request);
        EXPECT_EQ(speech_kinds(), c.interrupts_speech ? std::vector<SpeechKind>{SpeechKind::INTERRUPT}
                                                      : std::vector<SpeechKind>{});
    }
    EXPECT_TRUE(notices.messages().empty());
}

TEST_F(SoundWorkerTest, KeyEchoStopsSpeechExceptInWordModeAfterItsFirstKey) {
    struct Case {
        KeyEchoMode mode;
        bool first_key;
        bool interrupts_speech;
    };
    const Case cases[] = {
        {KeyEchoMode::voice, false, true},
        {KeyEchoMode::sound, false, true},
        {KeyEchoMode::words, false, false},
        {KeyEchoMode::words, true, true},
        {KeyEchoMode::voice, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(mode_name(c.mode)) + (c.first_key ? " first key" : ""));
        worker->set_key_echo_mode(c.mode);
        worker->set_first_key_after_mode_change(c.first_key);
        play_and_wait(SoundRequest::play_echo("eletter"));
        EXPECT_EQ(speech_kinds(), c.interrupts_speech ? std::vector<SpeechKind>{SpeechKind::INTERRUPT}
                                                      : std::vector<SpeechKind>{});
        EXPECT_FALSE(worker->first_key_after_mode_change());
    }
}

// A producer asks for a cue and then speaks at once, while the worker still plays what came
// before: the cue's INTERRUPT is on the speech queue before the speech, so it cannot cut it
// (served when the cue's turn came, it used to come after the speech and cut it short).
TEST_F(SoundWorkerTest, TheInterruptOfACueComesBeforeTheSpeechAskedForAfterIt) {
    struct Case {
        const char* what;
        SoundRequest request;
        KeyEchoMode mode;
        bool interrupts_speech;
    };
    const Case cases[] = {
        {"interface click", SoundRequest::interface_click(1), KeyEchoMode::voice, true},
        {"beep", SoundRequest::beep(), KeyEchoMode::voice, true},
        {"echo cue", SoundRequest::play_echo("eletter"), KeyEchoMode::sound, true},
        {"echo cue of the word mode", SoundRequest::play_echo("eletter"), KeyEchoMode::words, false},
        {"basic click", SoundRequest::basic_click(1, 56), KeyEchoMode::voice, false},
        {"tone", SoundRequest::sound({{800.0}, 20, 5}), KeyEchoMode::voice, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        worker->set_key_echo_mode(c.mode);
        // A long cue that leaves speech alone keeps the worker busy.
        sound_queue.put(SoundRequest::basic_click(3, 56));
        ASSERT_TRUE(wait_until_playing());
        sound_queue.put(c.request);
        tts_queue.put(SpeechRequest::speak_purge("Deleted HELLO1"));
        worker->interrupt_if_playing();
        drain();
        EXPECT_EQ(speech_kinds(), c.interrupts_speech
                                      ? (std::vector<SpeechKind>{SpeechKind::INTERRUPT, SpeechKind::SPEAK_PURGE})
                                      : (std::vector<SpeechKind>{SpeechKind::SPEAK_PURGE}));
    }
    EXPECT_TRUE(notices.messages().empty());
}

// Producers on several threads, each asking for a click and then speaking: every utterance
// has its own click's INTERRUPT before it, so no prefix of the speech queue holds more
// utterances than INTERRUPTs, and the queue never ends in an INTERRUPT.
TEST_F(SoundWorkerTest, ClicksOfSeveralThreadsStopSpeechBeforeTheirOwnSpeech) {
    constexpr int kThreads = 4;
    constexpr int kPairs = 10;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([this, t] {
            for (int i = 0; i < kPairs; ++i) {
                sound_queue.put(SoundRequest::interface_click(1));
                tts_queue.put(SpeechRequest::speak_purge(std::to_string(t) + "." + std::to_string(i)));
            }
        });
    }
    for (auto& producer : producers) producer.join();
    drain();
    const std::vector<SpeechKind> kinds = speech_kinds();
    ASSERT_EQ(kinds.size(), static_cast<size_t>(2 * kThreads * kPairs));
    int interrupts = 0, utterances = 0;
    for (size_t i = 0; i < kinds.size(); ++i) {
        (kinds[i] == SpeechKind::INTERRUPT ? interrupts : utterances) += 1;
        ASSERT_GE(interrupts, utterances) << "at " << i;
    }
    EXPECT_EQ(kinds.back(), SpeechKind::SPEAK_PURGE);
}

TEST_F(SoundWorkerTest, CompletionEventIsSetWhenTheCueHasEnded) {
    test::OutputTap tap;
    play_and_wait(SoundRequest::beep());
    EXPECT_FALSE(worker->is_sound_playing());
    EXPECT_EQ(Mix_Playing(-1), 0);
    // The whole cue was played before the event was set.
    EXPECT_NEAR(tap.loud_span(), 0.3, 0.002);
    drain();
}

TEST_F(SoundWorkerTest, BasicClickPitchChangesItsLength) {
    struct Case {
        int period;
        double seconds;   // click2.wav lasts 0.4 s
    };
    const Case cases[] = {{56, 0.4}, {112, 0.2}, {224, 0.4}, {11, 0.4}, {84, 0.4 / 1.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        test::OutputTap tap;
        play_and_wait(SoundRequest::basic_click(2, c.period));
        // The resampled click as played, to a couple of frames (the sine's zero crossings),
        // all of it before the event was set.
        EXPECT_NEAR(tap.loud_span(), c.seconds, 0.002);
    }
    EXPECT_TRUE(speech_kinds().empty());
    EXPECT_TRUE(notices.messages().empty());
}

TEST_F(SoundWorkerTest, KeyPressStopsTheSoundAndClearsTheFlagAndEvent) {
    test::OutputTap tap;
    auto done = std::make_shared<Event>();
    sound_queue.put(SoundRequest::basic_click(3, 28, done));   // 4 s at half speed
    ASSERT_TRUE(wait_until_playing());
    ASSERT_TRUE(tap.wait_loud()) << "the click is heard before the key";
    EXPECT_TRUE(worker->interrupt_if_playing());
    ASSERT_TRUE(done->wait(std::chrono::duration<double>(test::kHangGuard)));
    // Stopped by the key: far from the 4 s the click would have played.
    EXPECT_LT(tap.loud_span(), 4.0 - 1.0);
    EXPECT_FALSE(worker->is_sound_playing());
    EXPECT_FALSE(interrupt.is_set());
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_FALSE(worker->interrupt_if_playing()) << "nothing plays, so no interrupt";
    EXPECT_FALSE(interrupt.is_set());
}

TEST_F(SoundWorkerTest, KeyPressedBeforeTheSoundDoesNotStopIt) {
    interrupt.set();
    EXPECT_GE(play_and_wait(SoundRequest::sound({{800.0}, 150, 5})), 0.145);
    EXPECT_FALSE(interrupt.is_set());
}

TEST_F(SoundWorkerTest, ToneThenSpeechSpeaksAfterTheToneEvenWhenCutShort) {
    const auto start = Clock::now();
    play_and_wait(SoundRequest::sound_then_tts({{290.0, 435.0}, 100, 5}, "End of virtual screen"));
    {
        std::lock_guard lock(spoken_mutex);
        ASSERT_EQ(spoken.size(), 1u);
        EXPECT_EQ(spoken[0].text, "End of virtual screen");
        EXPECT_GE(std::chrono::duration<double>(spoken[0].when - start).count(), 0.095);
        spoken.clear();
    }

    auto done = std::make_shared<Event>();
    SoundRequest cut = SoundRequest::sound_then_tts({{290.0}, 2000, 5}, "after");
    cut.done = done;
    sound_queue.put(cut);
    ASSERT_TRUE(wait_until_playing());
    worker->interrupt_if_playing();
    ASSERT_TRUE(done->wait(std::chrono::duration<double>(test::kHangGuard)));
    {
        std::lock_guard lock(spoken_mutex);
        ASSERT_EQ(spoken.size(), 1u);
        EXPECT_EQ(spoken[0].text, "after");
    }
}

TEST_F(SoundWorkerTest, ToneThenSpeechWithoutTextSpeaksNothing) {
    play_and_wait(SoundRequest::sound_then_tts({{800.0}, 50, 5}, ""));
    std::lock_guard lock(spoken_mutex);
    EXPECT_TRUE(spoken.empty());
}

TEST_F(SoundWorkerTest, WithoutASpeakHookTheTextGoesToTheSpeechQueue) {
    worker.reset();
    worker = std::make_unique<SoundWorker>(sound_queue, &tts_queue, interrupt, folder.str());
    worker->start();
    play_and_wait(SoundRequest::sound_then_tts({{800.0}, 20, 5}, "word"));
    auto request = tts_queue.get_nowait();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, SpeechKind::SPEAK_PURGE);
    EXPECT_EQ(request->text, std::optional<std::string>("word"));
}

TEST_F(SoundWorkerTest, MissingCueGivesNoticeReleasesTheProducerAndTheNextIsServed) {
    play_and_wait(SoundRequest::interface_click(25));
    EXPECT_EQ(notices.messages(),
              std::vector<std::string>{"ERROR: Failed to play file '" + folder.path_of("click25.wav") +
                                       "'. The file does not exist or is corrupted."});
    EXPECT_FALSE(worker->is_sound_playing());
    test::OutputTap tap;
    play_and_wait(SoundRequest::beep());
    EXPECT_NEAR(tap.loud_span(), 0.3, 0.002);
}

TEST_F(SoundWorkerTest, UnknownKindPlaysNothingAndLeavesTheFlagAndEventAlone) {
    // A request without a kind, and a value no handler serves (from a newer producer).
    for (SoundKind kind : {SoundKind::None, static_cast<SoundKind>(99)}) {
        SCOPED_TRACE(static_cast<int>(kind));
        interrupt.set();   // a sound would clear it
        SoundRequest odd;
        odd.kind = kind;
        test::OutputTap tap;
        play_and_wait(odd);
        EXPECT_EQ(tap.loud_frames(), 0);
        EXPECT_TRUE(interrupt.is_set());
        EXPECT_FALSE(worker->is_sound_playing());
        EXPECT_TRUE(speech_kinds().empty());
        interrupt.clear();
    }
}

TEST_F(SoundWorkerTest, RequestsAreServedInOrderOneAtATime) {
    sound_queue.put(SoundRequest::sound({{}, 150, 5}));   // a pause nobody waits for
    sound_queue.put(SoundRequest::interface_click(1));
    test::OutputTap tap;
    const double elapsed = play_and_wait(SoundRequest::basic_click(1, 56));
    EXPECT_GE(elapsed, 0.15) << "the pause was not waited for";
    // Both clicks were played whole, one after the other, before the last event was set.
    const double period = static_cast<double>(AudioOutput::kFramesPerPeriod) / test::kTestRate;
    EXPECT_GE(static_cast<double>(tap.loud_frames()) / test::kTestRate, 2 * 0.05 - 0.002);
    EXPECT_GE(tap.loud_span(), 2 * 0.05 - period);
    drain();
}

TEST_F(SoundWorkerTest, CuesArePlayedFromMemoryReadWhenTheWorkerStarted) {
    play_and_wait(SoundRequest{});   // served once the worker has read its cues
    // Gone from the disk, changed on it, or added to it after the start: none of it counts.
    std::filesystem::remove(folder.path_of("beep.wav"));
    folder.write_cue("click1.wav", 0.3);
    folder.write_cue("click7.wav", 0.1);
    test::OutputTap tap;
    play_and_wait(SoundRequest::beep());
    EXPECT_NEAR(tap.loud_span(), 0.3, 0.002);
    EXPECT_TRUE(notices.messages().empty());

    test::OutputTap click_tap;
    play_and_wait(SoundRequest::basic_click(1, 56));
    EXPECT_NEAR(click_tap.loud_span(), 0.05, 0.002) << "the click as it was at the start";

    play_and_wait(SoundRequest::interface_click(7));
    EXPECT_EQ(notices.messages(),
              std::vector<std::string>{"ERROR: Failed to play file '" + folder.path_of("click7.wav") +
                                       "'. The file does not exist or is corrupted."});
}

TEST_F(SoundWorkerTest, DisabledSoundsStillHoldTheProducerForTheCueLength) {
    worker->set_sounds_enabled(false);
    test::OutputTap tap;
    play_and_wait(SoundRequest::beep());
    EXPECT_EQ(tap.loud_frames(), 0) << "a disabled cue is unheard";
    // The silent cue still ran its 0.3 s through the output before the event was set.
    EXPECT_GE(tap.frames(), static_cast<long>(0.3 * test::kTestRate));
}

TEST_F(SoundWorkerTest, InvalidToneFrequencyIsReportedAndReleasesTheProducer) {
    // Ten minutes long: the producer is released because the tone was refused.
    EXPECT_LT(play_and_wait(SoundRequest::sound({{0.001}, 600000, 5})), test::kHangGuard);
    const auto messages = notices.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("ERROR playing SOUND: ", 0), 0u) << messages[0];
}

TEST_F(SoundWorkerTest, StoppingEndsALongSoundAndFinishesWhatWasQueued) {
    sound_queue.put(SoundRequest::sound({{800.0}, 60000, 5}));
    auto behind = std::make_shared<Event>();
    sound_queue.put(SoundRequest::beep(behind));
    ASSERT_TRUE(wait_until_playing());
    const auto start = Clock::now();
    worker->stop();
    // The tone lasts a minute: stop() returned because it cut the tone short.
    EXPECT_LT(seconds_since(start), test::kHangGuard);
    EXPECT_TRUE(behind->is_set());
    EXPECT_EQ(sound_queue.unfinished(), 0u);
}

}  // namespace
}  // namespace vornix
