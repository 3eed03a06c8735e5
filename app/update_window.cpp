// The main window as the view of the updates (UpdateView): the Ctrl watch of spoken
// questions, the offer's box, the latest-version box, the post-update notice's box and the
// start-up dialog that an offer ends.
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include "app/my_frame.h"
#include "audio/speech_front_ends.h"
#include "common/gui_post.h"
#include "dialogs/error_box.h"
#include "dialogs/program_database_dialog.h"
#include "dialogs/save_question_dialog.h"
#include "dialogs/update_notice_dialog.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

// The box is raised and flagged once the window manager has had it for a moment.
constexpr std::chrono::milliseconds kNudgeDelay{100};

class CtrlMonitorWatch : public CtrlWatch {
public:
    explicit CtrlMonitorWatch(std::function<void()> on_press) : monitor_(std::move(on_press)) {}

private:
    CtrlMonitor monitor_;
};

// Runs `body` while the speech worker holds what it is saying to its end.
template <class Body>
void in_critical_speech(AppServices& services, Body body) {
    SpeechFrontEnds* front_ends = services.front_ends();
    if (front_ends) front_ends->_tts_begin_critical();
    body();
    if (front_ends) front_ends->_tts_end_critical();
}

}  // namespace

std::unique_ptr<CtrlWatch> MyFrame::watch_ctrl() {
    return std::make_unique<CtrlMonitorWatch>([this] { _stop_speech_for_ctrl(); });
}

bool MyFrame::ask_to_install(const std::string& question) {
    int answer = wxID_NO;
    // The question is heard to its end while the box is up.
    in_critical_speech(*services_, [&] {
        try {
            // Enter answers Yes whichever button has the focus; Escape, No, Cancel and the
            // close box all refuse.
            SaveQuestionDialog box(this, question, _("Update"));
            wxWeakRef<wxWindow> shown(&box);
            post_to_gui_later(kNudgeDelay, [shown] {
                if (!shown) return;
                shown->Raise();
                if (auto* top = dynamic_cast<wxTopLevelWindow*>(shown.get())) top->RequestUserAttention();
            });
            answer = box.ShowModal();
        } catch (...) {
        }
    });
    return answer == wxID_YES;
}

void MyFrame::show_latest_version(const std::string& message) {
    wxGenericMessageDialog box(this, wxString::FromUTF8(message), wxString::FromUTF8(_("Update")),
                               wxOK | wxICON_INFORMATION);
    box.ShowModal();
}

void MyFrame::show_error_titled_then(const std::string& message, const std::string& title,
                                     std::function<void()> then) {
    show_accessible_error(this, message, title, std::move(then));
}

bool MyFrame::end_startup_dialog() {
    wxWindow* startup_dialog = _startup_modal_dlg;
    if (!startup_dialog) return false;
    _startup_modal_dlg = nullptr;
    // The opening command posts the offer once the dialog's modal loop has returned.
    if (auto* catalogue = dynamic_cast<ProgramDatabaseDialog*>(startup_dialog))
        catalogue->end_for_update();
    else if (auto* dialog = dynamic_cast<wxDialog*>(startup_dialog); dialog && dialog->IsModal())
        dialog->EndModal(wxID_CANCEL);
    return true;
}

void MyFrame::bring_to_front() { bring_to_front_safely(this); }

bool MyFrame::show_update_notice(const std::string& message) {
    bool closed = false;
    // A notice still being spoken when the box appears is heard to its end.
    in_critical_speech(*services_, [&] {
        try {
            UpdateNoticeDialog box(this, message, _("Update successful"));
            box.ShowModal();
            closed = true;
        } catch (...) {
        }
    });
    return closed;
}

}  // namespace vornix
