// SIGTERM, as a logout or a service manager sends it, ends the application through its
// close sequence (the emulated memory saved), without the questions a user would answer.
// The signal handler only sets a flag; a GUI timer looks at it and calls the owner back on
// the GUI thread, where closing may happen. A second SIGTERM that arrives before the GUI
// thread has seen the first ends the process at once, as without the watch.
//
//     TerminationWatch watch([frame] { frame->close_without_questions(); });
//
// Threads: construction, destruction and the callback on the GUI thread; the handler runs
// in whichever thread the signal interrupts.
#pragma once

#include <wx/timer.h>

#include <csignal>
#include <functional>

namespace vornix {

class TerminationWatch {
public:
    // Installs the handler of SIGTERM and starts looking; `on_request` is called once per
    // signal received.
    explicit TerminationWatch(std::function<void()> on_request);
    // Puts the handler that was there before back.
    ~TerminationWatch();
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

private:
    void poll();

    std::function<void()> on_request_;
    struct sigaction previous_ {};
    wxTimer timer_;
};

}  // namespace vornix
