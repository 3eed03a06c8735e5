#include "app/termination_watch.h"

#include <atomic>
#include <chrono>

namespace vornix {
namespace {

// Written by the handler, read by the GUI thread; a lock-free atomic is safe in a handler.
std::atomic<int> requests{0};
static_assert(std::atomic<int>::is_always_lock_free);

// A second signal before the GUI thread has taken the first means that thread is not
// getting round to it (hung, or busy for good): the default action ends the process then.
// signal and raise are safe in a handler.
extern "C" void on_termination_signal(int number) {
    if (requests.fetch_add(1, std::memory_order_relaxed) > 0) {
        std::signal(number, SIG_DFL);
        std::raise(number);
    }
}

// Often enough that the close follows the signal well within the time a session manager
// gives before it kills, rarely enough to cost nothing.
constexpr std::chrono::milliseconds kPollInterval{100};

}  // namespace

TerminationWatch::TerminationWatch(std::function<void()> on_request)
    : on_request_(std::move(on_request)) {
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    // System calls the signal interrupts are restarted: the GUI thread and the workers go
    // on as if nothing had happened until the timer has seen the flag.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &previous_);
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { poll(); });
    timer_.Start(static_cast<int>(kPollInterval.count()));
}

TerminationWatch::~TerminationWatch() {
    timer_.Stop();
    sigaction(SIGTERM, &previous_, nullptr);
}

void TerminationWatch::poll() {
    if (requests.exchange(0, std::memory_order_relaxed) == 0) return;
    if (on_request_) on_request_();
}

}  // namespace vornix
