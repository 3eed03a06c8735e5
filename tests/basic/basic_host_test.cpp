// The public interpreter's host: installed and removed by its owner, also while another
// thread executes BASIC, and never called once its removal has returned.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "basic/vornix_interpreter.h"
#include "common/event.h"

namespace vornix {
namespace {

class BlockingHost : public BasicHost {
public:
    void output(const std::string& text, const OutputOptions&) override {
        {
            std::lock_guard lock(mutex_);
            outputs_.push_back(text);
        }
        in_call = true;
        entered.set();
        release.wait();
        in_call = false;
    }
    std::vector<std::string> outputs() {
        std::lock_guard lock(mutex_);
        return outputs_;
    }

    std::atomic<bool> in_call{false};
    Event entered;
    Event release;

private:
    std::mutex mutex_;
    std::vector<std::string> outputs_;
};

TEST(BasicHost, RemovalWaitsForTheCallInProgressAndNothingReachesTheHostAfterIt) {
    VornixInterpreter interpreter;
    BlockingHost host;
    interpreter.set_host(&host);
    std::thread basic([&] { interpreter.run_command("PRINT 1"); });
    ASSERT_TRUE(host.entered.wait(std::chrono::seconds(30)));

    std::atomic<bool> removed{false};
    std::atomic<bool> call_after_removal{true};
    std::thread owner([&] {
        interpreter.remove_host(&host);
        call_after_removal = host.in_call.load();
        removed = true;
    });
    // The owner's removal waits as long as the output does (checked once, after a while).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(removed);
    host.release.set();
    owner.join();
    basic.join();
    EXPECT_TRUE(removed);
    EXPECT_FALSE(call_after_removal);

    interpreter.run_command("PRINT 2");
    EXPECT_EQ(host.outputs(), std::vector<std::string>{" 1"});
}

// Removing a host that is no longer installed leaves the one installed.
TEST(BasicHost, RemovalOfAReplacedHostKeepsTheCurrentOne) {
    VornixInterpreter interpreter;
    BlockingHost first, second;
    second.release.set();
    interpreter.set_host(&first);
    interpreter.set_host(&second);
    interpreter.remove_host(&first);
    interpreter.run_command("PRINT 3");
    EXPECT_TRUE(first.outputs().empty());
    EXPECT_EQ(second.outputs().size(), 1u);
}

// A run, its stop and CONT as the state queries report them.
TEST(BasicHost, TheStateQueriesFollowARun) {
    VornixInterpreter interpreter;
    BlockingHost host;
    host.release.set();
    interpreter.set_host(&host);
    interpreter.load_program(utf8_text_to_lines("10 PRINT 4\n20 STOP\n30 PRINT 5"));
    EXPECT_FALSE(interpreter.go_to_line(15));
    ASSERT_TRUE(interpreter.go_to_line(std::nullopt));
    interpreter.set_pacing_enabled(false);
    interpreter.run();
    EXPECT_FALSE(interpreter.executing());
    EXPECT_TRUE(interpreter.can_continue());
    EXPECT_EQ(interpreter.current_line_number(), 20);  // CONT goes on after its STOP
    interpreter.resume_execution();
    EXPECT_EQ(interpreter.termination_reason(), TerminationReason::Ended);
    EXPECT_EQ(host.outputs().size(), 2u);
    EXPECT_EQ(interpreter.program().size(), 3u);
    interpreter.remove_host(&host);
}

}  // namespace
}  // namespace vornix
