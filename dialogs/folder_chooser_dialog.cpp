/*
 * Turns keys, typed paths and list activations into moves of the FolderBrowser, and refills the
 * window after each one. Every successful move ends in _populate_list, which lists the folder,
 * updates the path field and the rows, and speaks the new place. When a folder refuses access,
 * _populate_list and _go_up call each other, climbing until a folder can be listed or the drive
 * list is reached. Speech goes through list_keys_, so it must exist before the first listing.
 */
#include "dialogs/folder_chooser_dialog.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "dialogs/error_box.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

AccessibleDirDialog::AccessibleDirDialog(wxWindow* parent, const std::string& title,
                                         const std::string& initial_dir, SpeechQueue* tts_queue,
                                         Event* tts_interrupt_event, SoundQueue* sound_queue,
                                         DriveSource drives)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxSize(500, 500)),
      browser_(initial_dir, std::move(drives)),
      tts_queue_(tts_queue),
      tts_interrupt_event_(tts_interrupt_event) {
    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    lbl_path_ = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(_("Current path:")));
    sizer->Add(lbl_path_, 0, wxALL, 10);
    // Without wxTE_PROCESS_ENTER the field would send no wxEVT_TEXT_ENTER, and Enter could press a
    // button instead.
    txt_path_ = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_PROCESS_ENTER);
    sizer->Add(txt_path_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    folder_list_ = make_chooser_list(panel, _("Folder"), wxLC_NO_HEADER);
    sizer->Add(folder_list_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    list_keys_.emplace(*this, *folder_list_, tts_queue, tts_interrupt_event, sound_queue);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    btn_ok_ = new wxButton(panel, wxID_OK, wxString::FromUTF8(_("Select this folder")));
    btn_cancel_ = new wxButton(panel, wxID_CANCEL, wxString::FromUTF8(_("Cancel")));
    buttons->Add(btn_ok_, 0, wxALL, 5);
    buttons->Add(btn_cancel_, 0, wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    panel->SetSizer(sizer);

    folder_list_->Bind(wxEVT_KEY_DOWN, &AccessibleDirDialog::_on_key_down, this);
    folder_list_->Bind(wxEVT_LIST_ITEM_SELECTED, &AccessibleDirDialog::_on_select, this);
    folder_list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, &AccessibleDirDialog::_on_activate, this);
    txt_path_->Bind(wxEVT_TEXT_ENTER, &AccessibleDirDialog::_on_path_entered, this);
    // Focus events do not travel up to the parent window, so each control gets the handler itself.
    for (wxWindow* control : {static_cast<wxWindow*>(txt_path_), static_cast<wxWindow*>(btn_ok_),
                              static_cast<wxWindow*>(btn_cancel_), static_cast<wxWindow*>(folder_list_)})
        control->Bind(wxEVT_SET_FOCUS, &AccessibleDirDialog::_on_focus_control, this);

    // Runs after the controls and list_keys_ are made, as it uses them. It is unannounced because
    // the opener speaks the title first; a refused starting folder is still spoken, since _go_up
    // lists with an announcement.
    _populate_list(false);
    CentreOnParent();
}

void AccessibleDirDialog::_speak(const std::string& text) { list_keys_->speak(text); }

int AccessibleDirDialog::selected_row() const {
    return static_cast<int>(list_keys_->selected_row());
}

void AccessibleDirDialog::_populate_list(bool announce) {
    folder_list_->DeleteAllItems();
    const FolderBrowser::Listed listed = browser_.list();
    txt_path_->ChangeValue(wxString::FromUTF8(browser_.path_text()));
    // The start of a long path in view.
    CallAfter([this] {
        txt_path_->SetInsertionPoint(0);
        txt_path_->ShowPosition(0);
    });
    if (listed == FolderBrowser::Listed::access_denied) {
        _speak(_("Access denied to this folder."));
        // The nested call fills the list for the parent, so this one must stop here or it would
        // fill it again. If "/srv/a" refuses and "/srv" does not, the window ends up showing
        // "/srv".
        _go_up();
        return;
    }
    if (listed == FolderBrowser::Listed::failed) {
        // The box waits its turn and does not hold the listing: the folder stays the current
        // one, with the rows read before the failure.
        show_accessible_error(this, this, browser_.error());
    }
    const auto& rows = browser_.rows();
    fill_chooser_list(*folder_list_, rows);
    // The place is spoken before the first row is selected, so that the folder's name comes ahead
    // of its row.
    if (announce) _speak(browser_.showing_drives() ? _("Drives") : browser_.opened_text());
    if (!rows.empty())
        list_keys_->select_first_row();
    else if (announce && !browser_.showing_drives())
        _speak(_("Empty folder"));
}

void AccessibleDirDialog::_go_up() {
    // False only at the drive list, the top of the tree: the tone marks the end and nothing is
    // listed again.
    if (!browser_.go_up()) {
        list_keys_->play_boundary_tone();
        return;
    }
    _populate_list(true);
}

void AccessibleDirDialog::announce_and_select_first_item() {
    folder_list_->SetFocus();
    if (folder_list_->GetItemCount() > 0)
        list_keys_->select_first_row();
    else
        _speak(_("Empty folder"));
}

void AccessibleDirDialog::_on_focus_control(wxFocusEvent& event) {
    event.Skip();
    wxObject* control = event.GetEventObject();
    if (control == txt_path_) {
        _speak(_("Current path:") + " " + txt_path_->GetValue().utf8_string());
    } else if (auto* button = dynamic_cast<wxButton*>(control)) {
        _speak(button->GetLabelText().utf8_string());
    } else if (control == folder_list_) {
        const int row = selected_row();
        // Emptiness is tested before the row, because an empty list has no selection either and
        // would be spoken as "Folder list".
        if (folder_list_->GetItemCount() == 0)
            _speak(_("Empty folder"));
        else if (row >= 0)
            _speak(folder_list_->GetItemText(row).utf8_string());
        else
            _speak(_("Folder list"));
    }
}

void AccessibleDirDialog::_on_select(wxListEvent& event) {
    _speak(folder_list_->GetItemText(event.GetIndex()).utf8_string());
    event.Skip();
}

void AccessibleDirDialog::_on_activate(wxListEvent&) {
    // A folder that has vanished since the listing makes open_row false, and the list stays as it
    // was.
    if (browser_.open_row(selected_row())) _populate_list(true);
}

void AccessibleDirDialog::_on_key_down(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_BACK) {
        _go_up();
        return;
    }
    list_keys_->on_key_down(event);
}

void AccessibleDirDialog::_on_path_entered(wxCommandEvent&) {
    if (browser_.enter_path(txt_path_->GetValue().utf8_string())) {
        _populate_list(true);
        // Focus moves after the refill, so _on_focus_control speaks from the new rows.
        folder_list_->SetFocus();
        return;
    }
    // The typed text stays in the field to be corrected, and the folder shown does not change.
    _speak(_("Path does not exist or is not a folder."));
    list_keys_->play_boundary_tone();
}

}  // namespace vornix
