// A Ctrl monitor: while a question or notice is spoken before its box appears, a fresh press
// of Ctrl cuts the speech short. A GUI timer looks at the key every 10 ms, so the GUI thread
// is never held while the speech goes on; Ctrl held down counts as one press, and a Ctrl
// already down when the monitor starts (from the shortcut that asked the question) counts
// only once it has been released and pressed again.
//
// Threads: GUI thread only.
#pragma once

#include <wx/timer.h>

#include <functional>

namespace vornix {

class CtrlMonitor {
public:
    // Starts looking at once; `on_press` runs on the GUI thread at each new press.
    explicit CtrlMonitor(std::function<void()> on_press);
    ~CtrlMonitor() { stop(); }
    CtrlMonitor(const CtrlMonitor&) = delete;
    CtrlMonitor& operator=(const CtrlMonitor&) = delete;

    // No press is reported after this.
    void stop() { timer_.Stop(); }
    // Whether Ctrl was down at the last look: a release counts once a look has seen it.
    bool sees_ctrl_down() const { return was_pressed_; }

private:
    std::function<void()> on_press_;
    bool was_pressed_ = false;
    wxTimer timer_;
};

}  // namespace vornix
