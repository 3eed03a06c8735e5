#include "dialogs/update_notice_dialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

// Long enough for the window manager to have mapped the box before it is raised.
constexpr int kNudgeDelayMs = 100;

}  // namespace

UpdateNoticeDialog::UpdateNoticeDialog(wxWindow* parent, const std::string& message,
                                       const std::string& title)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY,
                                wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)),
             0, wxALL, 10);
    row->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(message)), 1,
             wxALL | wxALIGN_CENTER_VERTICAL, 15);
    sizer->Add(row, 1, wxEXPAND);
    auto* ok = new wxButton(this, wxID_OK, wxString::FromUTF8(_("OK")));
    sizer->Add(ok, 0, wxALIGN_CENTER | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    SetAffirmativeId(wxID_OK);
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        if (IsModal()) EndModal(wxID_OK);
    });
    Bind(wxEVT_SHOW, &UpdateNoticeDialog::_focus_on_show, this);
    Bind(wxEVT_ACTIVATE, &UpdateNoticeDialog::_on_activate, this);
    nudge_timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { _nudge_dialog(); });
    ok->SetDefault();
    CentreOnParent();
}

int UpdateNoticeDialog::ShowModal() {
    // The timer's event is handled by the modal loop, so the nudge comes once the box is up;
    // a box closed sooner takes its timer with it.
    nudge_timer_.StartOnce(kNudgeDelayMs);
    wxDialog::ShowModal();
    nudge_timer_.Stop();
    return wxID_OK;
}

void UpdateNoticeDialog::_focus_ok_button() {
    for (wxWindow* child : GetChildren()) {
        auto* button = dynamic_cast<wxButton*>(child);
        if (!button || button->GetId() != wxID_OK) continue;
        button->SetDefault();
        button->SetFocus();
        return;
    }
}

void UpdateNoticeDialog::_focus_on_show(wxShowEvent& evt) {
    if (evt.IsShown()) _focus_ok_button();
    evt.Skip();
}

void UpdateNoticeDialog::_on_activate(wxActivateEvent& evt) {
    if (evt.GetActive()) _focus_ok_button();
    evt.Skip();
}

void UpdateNoticeDialog::_nudge_dialog() {
    Raise();
    RequestUserAttention();
}

}  // namespace vornix
