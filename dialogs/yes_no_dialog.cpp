#include "dialogs/yes_no_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

YesNoDialog::YesNoDialog(wxWindow* parent, const std::string& title, const std::string& message,
                         int default_answer, long extra_style)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | extra_style) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(message)), 0, wxALL, 15);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* yes = new wxButton(this, wxID_YES, wxString::FromUTF8(_("Yes")));
    auto* no = new wxButton(this, wxID_NO, wxString::FromUTF8(_("No")));
    buttons->Add(yes, 0, wxALL, 5);
    buttons->Add(no, 0, wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_CENTER | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    SetAffirmativeId(default_answer);
    SetEscapeId(wxID_NO);
    yes->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_YES); });
    no->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_NO); });
    Bind(wxEVT_CHAR_HOOK, &YesNoDialog::on_char_hook, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        if (IsModal()) EndModal(wxID_NO);
    });
    // The default answer has the focus when the box appears.
    wxButton* focused = default_answer == wxID_YES ? yes : no;
    Bind(wxEVT_SHOW, [focused](wxShowEvent& event) {
        if (event.IsShown()) focused->SetFocus();
        event.Skip();
    });
    focused->SetDefault();
    CentreOnParent();
}

void YesNoDialog::on_char_hook(wxKeyEvent& event) {
    // The answers' keys in every language are the English ones the spoken hints name. Ctrl
    // may still be held from silencing the question; Alt makes the key a menu's.
    const int key = event.GetKeyCode();
    const bool plain = !event.AltDown() && !event.MetaDown();
    if (plain && (key == 'Y' || key == 'y')) {
        EndModal(wxID_YES);
        return;
    }
    if (plain && (key == 'N' || key == 'n')) {
        EndModal(wxID_NO);
        return;
    }
    event.Skip();
}

}  // namespace vornix
