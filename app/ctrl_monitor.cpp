#include "app/ctrl_monitor.h"

#include <wx/utils.h>

namespace vornix {

namespace {

// Often enough that a press feels immediate, and cheap for the GUI thread.
constexpr int kCtrlPollMs = 10;

}  // namespace

CtrlMonitor::CtrlMonitor(std::function<void()> on_press)
    : on_press_(std::move(on_press)), was_pressed_(wxGetKeyState(WXK_CONTROL)) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        const bool pressed = wxGetKeyState(WXK_CONTROL);
        if (pressed && !was_pressed_ && on_press_) on_press_();
        was_pressed_ = pressed;
    });
    timer_.Start(kCtrlPollMs);
}

}  // namespace vornix
