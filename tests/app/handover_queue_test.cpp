// The queue of finished downloads without a window: one hand-over at a time, in the order
// they arrived, none while the window is busy, and the later looks at a busy window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/handover_queue.h"

namespace vornix {
namespace {

// A window whose business the test sets, with the later calls kept until the test runs them.
struct FakeWindow {
    bool free = true;
    std::vector<std::function<void()>> later;
    std::vector<std::chrono::milliseconds> delays;

    HandoverQueue::Host host() {
        return {[this] { return free; },
                [this](std::chrono::milliseconds delay, std::function<void()> call) {
                    delays.push_back(delay);
                    later.push_back(std::move(call));
                }};
    }
    // Runs the later calls arranged so far (a call may arrange another).
    void run_later() {
        auto calls = std::move(later);
        later.clear();
        for (auto& call : calls) call();
    }
};

TEST(HandoverQueue, OneAtATimeInTheOrderTheyArrived) {
    FakeWindow window;
    HandoverQueue queue(window.host());
    std::vector<std::string> started;
    queue.add([&] { started.push_back("first"); });
    queue.add([&] { started.push_back("second"); });
    queue.add([&] { started.push_back("third"); });
    EXPECT_EQ(started, std::vector<std::string>{"first"});
    EXPECT_TRUE(queue.active());
    EXPECT_EQ(queue.waiting(), 2u);
    queue.finish();
    EXPECT_EQ(started, (std::vector<std::string>{"first", "second"}));
    queue.finish();
    queue.finish();
    EXPECT_EQ(started, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_FALSE(queue.active());
    // A finish without a hand-over in progress changes nothing.
    queue.finish();
    EXPECT_FALSE(queue.active());
    EXPECT_TRUE(window.later.empty());
}

TEST(HandoverQueue, ABusyWindowIsLookedAtAgainUntilItIsFree) {
    FakeWindow window;
    window.free = false;
    HandoverQueue queue(window.host());
    int started = 0;
    queue.add([&] { ++started; });
    queue.add([&] { ++started; });
    EXPECT_EQ(started, 0);
    // One later look, however many wait.
    ASSERT_EQ(window.later.size(), 1u);
    EXPECT_EQ(window.delays.front(), HandoverQueue::kRetryDelay);
    window.run_later();
    EXPECT_EQ(started, 0);
    ASSERT_EQ(window.later.size(), 1u);
    window.free = true;
    window.run_later();
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(window.later.empty());
    // The next one waits for the first to end, then for the window again.
    window.free = false;
    queue.finish();
    EXPECT_EQ(started, 1);
    window.free = true;
    window.run_later();
    EXPECT_EQ(started, 2);
}

TEST(HandoverQueue, AHandOverThatEndsAtOnceLetsTheNextOneFollow) {
    FakeWindow window;
    HandoverQueue queue(window.host());
    std::vector<std::string> started;
    window.free = false;
    queue.add([&] {
        started.push_back("refused");
        queue.finish();
    });
    queue.add([&] { started.push_back("opened"); });
    window.free = true;
    window.run_later();
    EXPECT_EQ(started, (std::vector<std::string>{"refused", "opened"}));
    EXPECT_TRUE(queue.active());
    EXPECT_EQ(queue.waiting(), 0u);
}

}  // namespace
}  // namespace vornix
