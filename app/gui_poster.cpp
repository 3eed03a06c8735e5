#include "app/gui_poster.h"

#include <wx/app.h>
#include <wx/timer.h>

#include "common/gui_post.h"

namespace vornix {
namespace {

// Runs its call once and deletes itself; created and fired on the GUI thread.
class OneShotCall : public wxTimer {
public:
    explicit OneShotCall(GuiCall call) : call_(std::move(call)) {}
    void Notify() override {
        GuiCall call = std::move(call_);
        // Deleting a timer from its own Notify is allowed; nothing of it is used afterwards.
        delete this;
        if (call) call();
    }

private:
    GuiCall call_;
};

void post_call(GuiCall call) {
    wxAppConsole* app = wxTheApp;
    if (!app) return;  // the application has ended: nobody is left to run it
    app->CallAfter([call = std::move(call)] { call(); });
}

void post_call_later(std::chrono::milliseconds delay, GuiCall call) {
    const int ms = delay.count() < 1 ? 1 : static_cast<int>(delay.count());
    post_call([ms, call = std::move(call)]() mutable {
        auto* timer = new OneShotCall(std::move(call));
        if (!timer->StartOnce(ms)) timer->Notify();
    });
}

}  // namespace

void install_wx_gui_poster() { set_gui_poster(post_call, post_call_later); }

}  // namespace vornix
