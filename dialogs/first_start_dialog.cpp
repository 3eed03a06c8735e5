#include "dialogs/first_start_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

std::string first_start_title() { return _("First start"); }

std::string first_start_message() {
    return _("Welcome to Vornix Basic Interpreter!\n\n"
             "Do you want to use this application primarily for playing games?\n\n"
             "If you answer Yes, the Game profile will be activated and the Program Catalog will "
             "open automatically.\n"
             "If you answer No, you will start in the classic programming environment.\n\n"
             "You can change this choice at any time in the Settings window.");
}

std::string first_start_spoken_text() {
    return first_start_title() + ": " + first_start_message() + " " +
           _("Press Y for Yes or N for No.");
}

void write_game_profile(Settings& settings) {
    write_setting(settings, setting::startup_action, "catalog");
    write_setting(settings, setting::run_after_open_from_catalog, true);
    write_setting(settings, setting::suppress_load_errors_after_loading, true);
    write_setting(settings, setting::announce_running_on_start, false);
    write_setting(settings, setting::after_run_action, "startup_screen");
}

FirstStartDialog::FirstStartDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(first_start_title()), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(first_start_message())), 0,
               wxALL, 15);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* yes = new wxButton(this, wxID_YES, wxString::FromUTF8(_("Yes")));
    auto* no = new wxButton(this, wxID_NO, wxString::FromUTF8(_("No")));
    buttons->Add(yes, 0, wxALL, 5);
    buttons->Add(no, 0, wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_CENTER | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    SetAffirmativeId(wxID_YES);
    SetEscapeId(wxID_NO);
    yes->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_YES); });
    no->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_NO); });
    Bind(wxEVT_CHAR_HOOK, &FirstStartDialog::on_char_hook, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        if (IsModal()) EndModal(wxID_NO);
    });
    // Yes has the focus when the box appears.
    Bind(wxEVT_SHOW, [yes](wxShowEvent& event) {
        if (event.IsShown()) yes->SetFocus();
        event.Skip();
    });
    yes->SetDefault();
    CentreOnParent();
}

void FirstStartDialog::on_char_hook(wxKeyEvent& event) {
    // The answers' keys in every language are the English ones the spoken hint names. Ctrl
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
