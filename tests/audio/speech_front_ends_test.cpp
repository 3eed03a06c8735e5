// The notice, speech with a follow-up action, and the counted critical section.
#include <gtest/gtest.h>

#include <atomic>

#include "audio/speech_front_ends.h"
#include "speech_test_support.h"

namespace vornix::testing {
namespace {

// Runs the speech front ends against a live speech worker and checks what comes out in the
// worker's transcript. The hooks set up here stand between the two sides: one records the text
// shown and the thread it was shown on, the other supplies the pitch period. Speech finishes on
// its own schedule, so the tests wait on an event or poll the transcript before they compare.
class SpeechFrontEndsTest : public SpeechWorkerTest {
protected:
    void SetUp() override {
        SpeechWorkerTest::SetUp();
        TranscriptOptions options;
        options.per_char = 5ms;
        start(options);
        SpeechFrontEnds::Hooks hooks;
        hooks.simple_append = [this](const std::string& text) {
            std::lock_guard lock(shown_mutex_);
            shown_.push_back(text);
            // Written under the same lock as the text; it tells only about the latest append.
            shown_on_gui_ = std::this_thread::get_id() == gui_.id();
        };
        // Read at each call, so a test can change pitch_ after SetUp has built the front end.
        hooks.pitch_period = [this] { return pitch_.load(); };
        front_ = std::make_unique<SpeechFrontEnds>(queue_, *worker_, hooks);
    }
    void TearDown() override {
        // The front end was built on the base fixture's queue and worker, so it goes first.
        front_.reset();
        SpeechWorkerTest::TearDown();
    }
    std::vector<std::string> spoken() {
        std::vector<std::string> out;
        for (const auto& e : transcript()) out.push_back(e.spoken);
        return out;
    }

    std::atomic<double> pitch_{56};
    std::mutex shown_mutex_;
    std::vector<std::string> shown_;
    bool shown_on_gui_ = false;
    std::unique_ptr<SpeechFrontEnds> front_;
};

TEST_F(SpeechFrontEndsTest, NoticeIsShownSpokenAtThePitchPeriodThenReady) {
    pitch_ = 30;
    std::atomic<bool> on_gui{false};
    auto called = std::make_shared<Event>();
    front_->notify("ERROR: something", [&, called] {
        on_gui = std::this_thread::get_id() == gui_.id();
        called->set();
    });
    ASSERT_TRUE(called->wait(3s));
    EXPECT_TRUE(on_gui);
    // The callback may run before "Ready" has been spoken, so the event alone is not enough to
    // read two entries.
    ASSERT_TRUE(eventually([&] { return spoken().size() == 2; }));
    auto t = transcript();
    EXPECT_EQ(t[0].spoken, "ERROR: something");
    EXPECT_EQ(t[0].pitch, "40%");
    EXPECT_FALSE(t[0].interrupted);
    EXPECT_EQ(t[1].spoken, "Ready");
    EXPECT_EQ(t[1].flags, 3);
    std::lock_guard lock(shown_mutex_);
    EXPECT_EQ(shown_, std::vector<std::string>{"ERROR: something"});
    EXPECT_TRUE(shown_on_gui_);
}

TEST_F(SpeechFrontEndsTest, BlankNoticeStillRunsItsCallbackAndSaysReady) {
    auto called = std::make_shared<Event>();
    front_->notify("  ", [&, called] { called->set(); });
    ASSERT_TRUE(called->wait(2s));
    ASSERT_TRUE(eventually([&] { return spoken() == std::vector<std::string>{"Ready"}; }));
}

TEST_F(SpeechFrontEndsTest, ActionFollowsTheUtteranceAndItsErrorsAreSwallowed) {
    std::atomic<double> ended_at{0};
    auto called = std::make_shared<Event>();
    front_->_speak_nonblocking_with_done("Saved.", [&, called] {
        // at(0) throws if the utterance is not in the transcript yet; the event would then stay
        // unset and the wait below would fail, which is how the order is checked.
        ended_at = transcript().at(0).end;
        called->set();
        throw std::runtime_error("swallowed");
    });
    ASSERT_TRUE(called->wait(2s));
    EXPECT_EQ(transcript().at(0).pitch, "0%");
    // A null action is allowed, and this second utterance also shows that speech survived the
    // exception.
    front_->_speak_nonblocking_with_done("No action", nullptr);
    ASSERT_TRUE(eventually([&] { return spoken().size() == 2; }));
    gui_.drain();
}

TEST_F(SpeechFrontEndsTest, NestedCriticalSectionsHoldPurgesUntilTheLastEnds) {
    front_->_tts_begin_critical();
    front_->_tts_begin_critical();
    front_->speak("after the dialogs");
    // Two begins and one end leave one section open, so the text must still be held.
    front_->_tts_end_critical();
    // Silence can only be shown by giving the worker time to speak wrongly.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(spoken().empty());
    front_->_tts_end_critical();
    EXPECT_TRUE(eventually([&] { return spoken() == std::vector<std::string>{"after the dialogs"}; }));
    // The count is already zero here; a later begin must not have to make up for this end.
    front_->_tts_end_critical();  // one end too many does not underflow
    EXPECT_FALSE(worker_->in_critical_section());
}

TEST_F(SpeechFrontEndsTest, EmptySpeakPutsNothing) {
    front_->speak("");
    EXPECT_TRUE(eventually([&] { return queue_.unfinished() == 0; }));
}

}  // namespace
}  // namespace vornix::testing
