#include "app/error_box.h"

#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <memory>

// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

void show_accessible_error(wxWindow* owner, const std::string& message,
                           const std::optional<std::string>& title) {
    auto* speech_owner = dynamic_cast<SpeechOwner*>(owner);
    SpeechQueue* queue = speech_owner ? speech_owner->owner_tts_queue() : nullptr;
    Event* interrupt = speech_owner ? speech_owner->owner_tts_interrupt_event() : nullptr;
    show_accessible_error(owner, queue, interrupt, message, title);
}

void show_accessible_error(wxWindow* owner, SpeechQueue* tts_queue, Event* tts_interrupt_event,
                           const std::string& message, const std::optional<std::string>& title) {
    const std::string caption = title ? *title : _("Error");
    if (tts_queue) {
        try {
            auto announce_done = std::make_shared<Event>();
            tts_queue->put(SpeechRequest::speak_blocking(
                caption + ". " + message + ". " + _("Press Enter."), 56, announce_done));
            announce_done->wait(ERROR_ANNOUNCE_TIMEOUT);
        } catch (...) {
        }
    }
    {
        // The generic box is a real dialog (the native GTK one is not): the spoken dialogs
        // and the tests can reach its button and end it like any other dialog.
        wxGenericMessageDialog box(owner, wxString::FromUTF8(message), wxString::FromUTF8(caption),
                                   wxOK | wxICON_ERROR);
        box.ShowModal();
    }
    if (tts_interrupt_event) {
        try {
            tts_interrupt_event->set();
        } catch (...) {
        }
    }
    if (tts_queue) {
        try {
            tts_queue->put(SpeechRequest::interrupt());
        } catch (...) {
        }
    }
}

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
