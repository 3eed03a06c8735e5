// The requests CLICK, BEEP and SOUND put on the sound queue, and the wait for each.
#include <atomic>
#include <chrono>

#include "statements_support.h"

namespace vornix::test {
namespace {

// The interpreter is given only a pointer to this queue. A sound statement waits for its request
// to be finished, so a test that runs one needs something serving the queue, or must clear the
// pointer first.
class SoundStatements : public StatementFixture {
protected:
    SoundStatements() { interp_.sound_queue = &queue_; }
    SoundQueue queue_;
};

TEST_F(SoundStatements, SoundKeepsLengthAndShapeForLaterSounds) {
    std::vector<SoundRequest> requests;
    {
        // The requests are copied out while the worker is alive, because its destructor puts the
        // stopping request and joins the thread. The copy is complete once the run returns: the
        // worker records a request before it sets the event the statement waits for.
        RecordingSoundWorker worker(queue_);
        run_program("10 SOUND 440\n20 SOUND 440, 550; 200; 2\n30 SOUND 330\n40 SOUND 440;;7\n");
        requests = worker.requests();
    }
    EXPECT_EQ(output_, "");
    ASSERT_EQ(requests.size(), 4u);
    struct Expected {
        std::vector<double> frequencies;
        double length;
        int shape;
    };
    const Expected expected[] = {
        {{440.0}, 4, 0},
        {{440.0, 550.0}, 200, 2},
        {{330.0}, 200, 2},
        {{440.0}, 7, 2},  // the empty part is dropped: 7 is the length
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].kind, SoundKind::SOUND);
        EXPECT_EQ(requests[i].tone.frequencies, expected[i].frequencies);
        EXPECT_EQ(requests[i].tone.length, expected[i].length);
        EXPECT_EQ(requests[i].tone.shape, expected[i].shape);
        // The statement waits on this event, so a request without one could not hold it back.
        EXPECT_NE(requests[i].done, nullptr);
    }
    // RUN keeps the sound settings; only the interpreter's reset restores them.
    EXPECT_EQ(interp_.sound_length, 7);
    EXPECT_EQ(interp_.sound_shape, 2);
}

TEST_F(SoundStatements, ClickCarriesThePitchPeriodAndBeepNothing) {
    std::vector<SoundRequest> requests;
    {
        RecordingSoundWorker worker(queue_);
        run_program("10 CLICK 3\n20 PITCH 112\n30 CLICK 19.9\n40 BEEP\n");
        requests = worker.requests();
    }
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].kind, SoundKind::CLICK);
    EXPECT_EQ(requests[0].click, 3);
    // No PITCH has run yet, so this is the default period. A request carries the period in force
    // when its CLICK ran.
    EXPECT_EQ(requests[0].pitch_period, 56);
    // The fraction is cut off, not rounded: 19.9 becomes 19, the highest number allowed, where
    // rounding would give 20 and an error.
    EXPECT_EQ(requests[1].click, 19);
    EXPECT_EQ(requests[1].pitch_period, 112);
    EXPECT_EQ(requests[2].kind, SoundKind::BEEP);
}

TEST_F(SoundStatements, BadArgumentsAreReportedAndTheProgramGoesOn) {
    std::vector<SoundRequest> requests;
    {
        RecordingSoundWorker worker(queue_);
        run_program("10 CLICK 20\n20 CLICK\n30 BEEP 1\n40 SOUND\n50 SOUND \"high\"\n60 SOUND 440; 100; \"x\"\n"
                    "70 PRINT \"on\"\n");
        requests = worker.requests();
    }
    EXPECT_EQ(output_,
              "Invalid parameters in CLICK: CLICK sound number must be between 0 and 19.\n"
              "Invalid parameters in CLICK: CLICK command requires a sound number.\n"
              "Syntax error: BEEP takes no arguments.\n"
              "Invalid parameters in SOUND: SOUND command requires at least one frequency.\n"
              "Invalid parameters in SOUND: Cannot convert 'high' to a number.\n"
              "Invalid parameters in SOUND: Invalid whole number: 'x'\n"
              "on\n");
    EXPECT_TRUE(requests.empty());
    // The length was stored before the shape failed.
    EXPECT_EQ(interp_.sound_length, 100);
}

TEST_F(SoundStatements, OtherErrorKindsEndTheRun) {
    RecordingSoundWorker worker(queue_);
    // A failure inside the argument's expression is not turned into a SOUND report: it keeps its
    // own type, names the line and stops the program.
    run_program("10 SOUND 1/0\n20 PRINT \"not reached\"\n");
    EXPECT_EQ(output_, "ERROR on line 10 (type: ZeroDivisionError): Division by zero.\n");
}

TEST_F(SoundStatements, TheStatementWaitsUntilTheWorkerHasFinished) {
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        auto request = queue_.get();
        // The delay gives a statement that did not wait time to return and find the flag still
        // false.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The flag must be set before the event, or the statement could return and be checked too
        // early.
        finished = true;
        request->done->set();
    });
    load("10 SOUND 440\n");
    // The thread serves a single request, so just one sound may be played here; a second would
    // wait for ever.
    direct("SOUND 440");
    EXPECT_TRUE(finished);
    worker.join();
}

TEST_F(SoundStatements, WithoutAQueueNothingIsPlayedAndNothingWaits) {
    // No worker runs in this test, so a statement that queued and waited regardless would hang.
    interp_.sound_queue = nullptr;
    run_program("10 SOUND 440\n20 CLICK 1\n30 BEEP\n40 PRINT \"done\"\n");
    EXPECT_EQ(output_, "done\n");
    EXPECT_TRUE(queue_.empty());
}

TEST_F(SoundStatements, PitchChecksItsRange) {
    run_program("10 PITCH 60.9\n");
    EXPECT_EQ(interp_.pitch_period, 60);
    const std::pair<const char*, const char*> cases[] = {
        {"10 PITCH 256\n", "ERROR on line 10 (type: ValueError): PITCH value must be in range 0–255.\n"},
        {"10 PITCH -1\n", "ERROR on line 10 (type: ValueError): PITCH value must be in range 0–255.\n"},
        {"10 PITCH\n", "ERROR on line 10 (type: ValueError): PITCH command requires an argument.\n"},
    };
    for (const auto& [program, expected] : cases) {
        // A run appends to the recorded output without clearing it, so the previous case's error
        // would otherwise remain in front.
        output_.clear();
        run_program(program);
        EXPECT_EQ(output_, expected) << program;
    }
}

}  // namespace
}  // namespace vornix::test
