#include "dialogs/error_box.h"

#include <wx/msgdlg.h>
// The generic box needs the declarations of the native one first.
#include <wx/generic/msgdlgg.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <deque>
#include <memory>
#include <thread>

#include "common/gui_post.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

struct PendingBox {
    wxWeakRef<wxWindow> owner;
    SpeechOwner* speech = nullptr;
    bool speech_is_owner = false;  // the speech goes with the window
    std::string message;
    std::string caption;
    std::string spoken;  // what is said before the box appears
    long icon = wxICON_ERROR;
    std::chrono::milliseconds announce_timeout = ERROR_ANNOUNCE_TIMEOUT;
    ErrorBoxClosed on_closed;

    // The speech owner while it can still be asked.
    SpeechOwner* live_speech() const {
        if (speech_is_owner && !owner) return nullptr;
        return speech;
    }
};

// The boxes waiting for their turn, the first one being announced or shown. GUI thread only.
std::deque<std::shared_ptr<PendingBox>>& pending_boxes() {
    static std::deque<std::shared_ptr<PendingBox>> boxes;
    return boxes;
}

void announce_first();

void show_first() {
    auto& boxes = pending_boxes();
    if (boxes.empty()) return;
    std::shared_ptr<PendingBox> box = boxes.front();
    {
        // The generic box is a real dialog (the native GTK one is not): the spoken dialogs
        // and the tests can reach its button and end it like any other dialog.
        wxGenericMessageDialog dialog(box->owner.get(), wxString::FromUTF8(box->message),
                                      wxString::FromUTF8(box->caption), wxOK | box->icon);
        dialog.ShowModal();
    }
    if (SpeechOwner* speech = box->live_speech()) {
        try {
            if (Event* interrupt = speech->owner_tts_interrupt_event()) interrupt->set();
            if (SpeechQueue* queue = speech->owner_tts_queue())
                queue->put(SpeechRequest::interrupt());
        } catch (...) {
        }
    }
    boxes.pop_front();
    if (box->on_closed) box->on_closed();
    announce_first();
}

// Speaks the first box's text and shows the box once it has been heard, or after the
// time-out. A waiter thread holds the announcement's event, so the GUI thread never waits.
void announce_first() {
    auto& boxes = pending_boxes();
    if (boxes.empty()) return;
    const PendingBox& box = *boxes.front();
    SpeechQueue* queue = box.live_speech() ? box.live_speech()->owner_tts_queue() : nullptr;
    if (!queue) {
        post_to_gui(show_first);
        return;
    }
    auto heard = std::make_shared<Event>();
    try {
        queue->put(SpeechRequest::speak_blocking(box.spoken, 56, heard));
    } catch (...) {
        heard->set();
    }
    std::thread([heard, timeout = box.announce_timeout] {
        heard->wait(timeout);
        post_to_gui(show_first);
    }).detach();
}

void queue_box(wxWindow* owner, SpeechOwner* speech, std::shared_ptr<PendingBox> box) {
    box->owner = owner;
    box->speech = speech;
    box->speech_is_owner = owner && speech == dynamic_cast<SpeechOwner*>(owner);
    auto& boxes = pending_boxes();
    boxes.push_back(std::move(box));
    if (boxes.size() == 1) announce_first();
}

}  // namespace

void show_accessible_error(wxWindow* owner, SpeechOwner* speech, const std::string& message,
                           const std::optional<std::string>& title, ErrorBoxClosed on_closed) {
    auto box = std::make_shared<PendingBox>();
    box->message = message;
    box->caption = title ? *title : _("Error");
    // A message that ends its own sentence gets no second full stop.
    const bool has_final_stop = !message.empty() && message.back() == '.';
    box->spoken = box->caption + ". " + message + (has_final_stop ? " " : ". ") + _("Press Enter.");
    box->on_closed = std::move(on_closed);
    queue_box(owner, speech, std::move(box));
}

void show_accessible_info(wxWindow* owner, SpeechOwner* speech, const std::string& message,
                          const std::string& title, std::chrono::milliseconds announce_timeout,
                          ErrorBoxClosed on_closed) {
    auto box = std::make_shared<PendingBox>();
    box->message = message;
    box->caption = title;
    box->spoken = title + ": " + message + " " + _("Press Enter.");
    box->icon = wxICON_INFORMATION;
    box->announce_timeout = announce_timeout;
    box->on_closed = std::move(on_closed);
    queue_box(owner, speech, std::move(box));
}

void show_accessible_error(wxWindow* owner, const std::string& message,
                           const std::optional<std::string>& title, ErrorBoxClosed on_closed) {
    show_accessible_error(owner, dynamic_cast<SpeechOwner*>(owner), message, title,
                          std::move(on_closed));
}

bool accessible_box_pending() { return !pending_boxes().empty(); }

void bring_to_front_safely(wxTopLevelWindow* frame) {
    if (!frame) return;
    if (frame->IsIconized()) frame->Iconize(false);
    if (!frame->IsShown()) frame->Show();
    frame->Raise();
    // A window manager may refuse to activate a window of a process that is not in front;
    // the user is then at least told that the window wants attention.
    if (!frame->IsActive()) frame->RequestUserAttention();
    frame->SetFocus();
}

}  // namespace vornix
