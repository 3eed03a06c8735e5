// The run loop: one start and one end report per run with the right reason, pacing, the
// pause event and stop from another thread, errors and ON ERROR GOTO, CONT.
#include <chrono>
#include <thread>

#include "basic/errors.h"
#include "execution_test_support.h"

namespace vornix::test {
namespace {

using Reports = std::vector<std::string>;

class RunLoopTest : public ExecutionFixture {};

struct ReasonCase {
    const char* name;
    const char* listing;
    const char* end_report;
};

TEST_F(RunLoopTest, EveryRunReportsStartAndEndOnceWithItsReason) {
    const ReasonCase cases[] = {
        {"past last line", "10 A=1\n20 A=2", "end:ended"},
        {"END", "10 END\n20 PRINT 2", "end:ended"},
        {"STOP", "10 STOP\n20 PRINT 2", "end:interrupted"},
        {"error", "10 A=1/0", "end:error"},
        {"NEW", "10 NEW\n20 PRINT 2", "end:new"},
        {"SYSTEM", "10 SYSTEM\n20 PRINT 2", "end:ended"},
        {"empty program", "", "end:ended"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_reports();
        run(c.listing);
        EXPECT_EQ(reports(), (Reports{"start", c.end_report}));
        EXPECT_FALSE(in._is_running);
    }
}

TEST_F(RunLoopTest, StartPastTheEndIsReportedAsAnErrorAndEnds) {
    load("10 PRINT 1");
    in.current_line_idx = 5;
    in.is_running = true;
    in._run_execution_loop();
    EXPECT_EQ(take_output(), "Error: Target line does not exist.\n");
    EXPECT_EQ(reports(), (Reports{"start", "end:error"}));
}

TEST_F(RunLoopTest, ErrorIsReportedOnceWithLineKindAndMessage) {
    EXPECT_EQ(run("10 A=1\n30 B=1/0\n40 PRINT 9"),
              "ERROR on line 30 (type: ZeroDivisionError): Division by zero.\n");
    EXPECT_FALSE(in.cont_is_possible);
    EXPECT_EQ(in.termination_reason, TerminationReason::Error);
}

TEST_F(RunLoopTest, ErrorInsideAThenBranchNamesTheIfLine) {
    std::string plain = run("10 A=1\n20 B=1/0");
    std::string branch = run("10 A=1\n20 IF A THEN B=1/0");
    EXPECT_EQ(branch, "ERROR on line 20 (type: ZeroDivisionError): Division by zero.\n");
    EXPECT_EQ(plain, branch);
}

TEST_F(RunLoopTest, OnErrorGotoJumpsSilentlyOnlyToAnExistingLine) {
    EXPECT_EQ(run("10 ON ERROR GOTO 100\n20 A=1/0\n30 PRINT 3\n100 PRINT 100"), " 100\n");
    EXPECT_EQ(reports().back(), "end:ended");
    // The target stays set: an error in the handler jumps to it again, until the handler
    // leaves by itself.
    EXPECT_EQ(run("10 ON ERROR GOTO 100\n20 A=1/0\n100 N=N+1: IF N<3 THEN X=1/0\n110 PRINT N"), " 3\n");
    // A target that went away after ON ERROR GOTO is as good as none.
    load("10 ON ERROR GOTO 100\n20 A=1/0\n100 PRINT 100");
    in.on_error_goto_line = 500;
    in.current_line_idx = 1;
    in._run_execution_loop();
    EXPECT_EQ(take_output(), "ERROR on line 20 (type: ZeroDivisionError): Division by zero.\n");
}

TEST_F(RunLoopTest, FortyThousandPacedStepsTakeAtLeastOneSecond) {
    struct PacedCase {
        const char* name;
        const char* listing;
        const char* output;
    };
    // 20000 passes of two lines each: 40000 line steps. An empty FOR loop's turn is two
    // steps too (the FOR line and the NEXT), however it is taken.
    const PacedCase cases[] = {
        {"IF loop", "10 A=A+1\n20 IF A<20000 THEN 10\n30 PRINT A", " 20000\n"},
        {"empty FOR loop", "10 FOR K=1 TO 20000\n20 NEXT K\n30 PRINT K", " 20001\n"},
    };
    in.pacing_enabled = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(run(c.listing), c.output);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Only the lower bound is the pacing's promise; how much longer a loaded machine
        // takes is for the pacing benchmark to measure.
        EXPECT_GE(seconds, 1.0);
    }
}

TEST_F(RunLoopTest, StopWhilePausedEndsTheRunAndContRepeatsTheInterruptedLine) {
    Event pause;
    InterpreterOptions o = options();
    o.pause_event = &pause;
    TestInterpreter paused(std::move(o));
    paused.pacing_enabled = false;
    paused.load_program(text_to_lines(U"10 A=A+1: PRINT A\n20 GOTO 10"));
    paused.is_running = true;
    std::thread run_thread([&] { paused._run_execution_loop(); });
    // The run is waiting for the pause event before its first chunk.
    while (reports().empty()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(take_output(), "");
    paused.stop();
    run_thread.join();
    EXPECT_EQ(reports(), (Reports{"start", "end:interrupted"}));
    EXPECT_TRUE(paused.cont_is_possible);
    EXPECT_FALSE(paused.then_context.has_value());

    // CONT runs line 10 again from its first command; END stops it the next time round.
    paused.run_command("20 END");
    paused.resume_execution();
    EXPECT_EQ(take_output(), " 1\n");
    EXPECT_EQ(reports().back(), "end:ended");
}

TEST_F(RunLoopTest, StopFromAnotherThreadDropsTheBranchWhileTheRunIsInIt) {
    load("10 IF 1 THEN A=A+1: B=B+1: C=C+1: GOTO 10");
    in.is_running = true;
    std::thread run_thread([&] { in._run_execution_loop(); });
    while (reports().empty()) std::this_thread::yield();
    // Typed lines and the interrupt arrive while the run thread executes the branch.
    for (int i = 0; i < 50; ++i) in.run_command("20 PRINT " + std::to_string(i));
    in.stop();
    run_thread.join();
    EXPECT_EQ(reports(), (Reports{"start", "end:interrupted"}));
    EXPECT_FALSE(in.then_context.has_value());
    EXPECT_TRUE(in.then_context_stack.empty());
    EXPECT_EQ(in.program_lines.size(), 2u);
}

TEST_F(RunLoopTest, ContAfterStopInsideABranchGoesOnAfterTheStop) {
    EXPECT_EQ(run("10 PRINT 1: IF 1 THEN PRINT 2: STOP: PRINT 3\n20 PRINT 4"), " 1\n 2\n");
    EXPECT_TRUE(in.cont_is_possible);
    in.resume_execution();
    EXPECT_EQ(take_output(), " 3\n 4\n");
    EXPECT_EQ(reports().back(), "end:ended");
}

TEST_F(RunLoopTest, ContAfterStopInANestedBranchFinishesTheOuterBranchToo) {
    EXPECT_EQ(run("10 IF 1 THEN IF 1 THEN STOP: PRINT 1\n20 PRINT 2"), "");
    in.resume_execution();
    EXPECT_EQ(take_output(), " 1\n 2\n");
}

TEST_F(RunLoopTest, PowerStrobeEndsTheRunAndAsksToQuit) {
    int quits = 0;
    InterpreterOptions o = options();
    o.quit_app_callback = [&] { ++quits; };
    TestInterpreter machine(std::move(o));
    machine.pacing_enabled = false;
    machine.load_program(text_to_lines(U"10 A=INP(184)\n20 PRINT 2"));
    machine._run_execution_loop();
    EXPECT_EQ(take_output(), "");
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(reports(), (Reports{"start", "end:ended"}));
}

}  // namespace
}  // namespace vornix::test
