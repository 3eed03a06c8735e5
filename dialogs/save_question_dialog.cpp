/*
 * Asks a question with Yes, No and Cancel and returns the pressed button's identifier as the modal
 * result. Answers arrive by two routes: the buttons end the dialog with their own identifier,
 * while on_char_hook takes Enter, N and Escape before the focused button can. Showing or
 * activating the box goes through focus_yes, so Yes is the default again each time.
 */
#include "dialogs/save_question_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

SaveQuestionDialog::SaveQuestionDialog(wxWindow* parent, const std::string& message,
                                       const std::string& caption)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(caption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(message)), 0, wxALL, 15);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    yes_ = new wxButton(this, wxID_YES, wxString::FromUTF8(_("Yes")));
    auto* no = new wxButton(this, wxID_NO, wxString::FromUTF8(_("No")));
    auto* cancel = new wxButton(this, wxID_CANCEL, wxString::FromUTF8(_("Cancel")));
    // The identifier is captured by value because the lambda outlives the loop variable.
    for (wxButton* button : {yes_, no, cancel}) {
        buttons->Add(button, 0, wxALL, 5);
        button->Bind(wxEVT_BUTTON, [this, id = button->GetId()](wxCommandEvent&) { EndModal(id); });
    }
    sizer->Add(buttons, 0, wxALIGN_CENTER | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    SetAffirmativeId(wxID_YES);
    SetEscapeId(wxID_CANCEL);
    Bind(wxEVT_CHAR_HOOK, &SaveQuestionDialog::on_char_hook, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        if (IsModal()) EndModal(wxID_CANCEL);
    });
    // The event also comes when the box is hidden, hence the IsShown test; Skip leaves the
    // toolkit's own handling in place.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        if (event.IsShown()) focus_yes();
        event.Skip();
    });
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        if (event.GetActive()) focus_yes();
        event.Skip();
    });
    yes_->SetDefault();
    CentreOnParent();
}

void SaveQuestionDialog::focus_yes() {
    yes_->SetDefault();
    yes_->SetFocus();
}

void SaveQuestionDialog::on_char_hook(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) {
        EndModal(wxID_CANCEL);
        return;
    }
    // Enter means Yes whichever button has the focus, since the key is consumed here; Tab and
    // Space go on to the buttons through the Skip at the end.
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        EndModal(wxID_YES);
        return;
    }
    // The spoken hint names N in every language; Ctrl may still be held from silencing the
    // question, Alt makes the key a menu's.
    if ((key == 'N' || key == 'n') && !event.AltDown() && !event.MetaDown()) {
        EndModal(wxID_NO);
        return;
    }
    event.Skip();
}

}  // namespace vornix
