/*
 * Shows the program names of one folder as a spoken, modal list and hands back the path of the
 * chosen one. The constructor builds the list, attaches the key handling to it, binds the events
 * and then fills the rows from list_program_files. From then on events drive it: a selection is
 * spoken through list_keys_, an activation stores the path and ends the dialog, and the character
 * hook takes Ctrl+M before the list sees the key. Selection, activation and the menu's return all
 * ask list_keys_ for the current row, where a negative number means none.
 */
#include "dialogs/program_open_dialog.h"

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <filesystem>

#include "common/format.h"
#include "dialogs/error_box.h"
#include "dialogs/program_list.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

ProgramOpenDialog::ProgramOpenDialog(wxWindow* parent, const std::string& title,
                                     const std::string& programs_folder, SpeechQueue& tts_queue,
                                     Event* tts_interrupt_event, SoundQueue& sound_queue,
                                     SpeechOwner* speech, OpenAppMenu open_app_menu)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxSize(500, 400),
               wxDEFAULT_DIALOG_STYLE),
      programs_folder_(programs_folder),
      speech_(speech),
      open_app_menu_(std::move(open_app_menu)),
      alive_(std::make_shared<ProgramOpenDialog*>(this)) {
    // Escape belongs to the list's key handler.
    SetEscapeId(wxID_NONE);
    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    file_list_ = make_chooser_list(panel, _("Filename"));
    sizer->Add(file_list_, 1, wxEXPAND | wxALL, 10);
    // Made before the Bind below, which keeps a pointer to the object inside the optional;
    // emplacing it again would leave that binding pointing at a destroyed object.
    list_keys_.emplace(*this, *file_list_, &tts_queue, tts_interrupt_event, &sound_queue);
    panel->SetSizer(sizer);
    file_list_->Bind(wxEVT_KEY_DOWN, &SpokenListKeys::on_key_down, &*list_keys_);
    file_list_->Bind(wxEVT_LIST_ITEM_SELECTED, &ProgramOpenDialog::_on_select, this);
    file_list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, &ProgramOpenDialog::_on_activate, this);
    Bind(wxEVT_CHAR_HOOK, &ProgramOpenDialog::_on_dialog_char_hook, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        if (IsModal()) EndModal(wxID_CANCEL);
    });
    _populate_file_list();
    CentreOnParent();
    file_list_->SetFocus();
}

// Drops the dialog's own reference before the members and the base class are torn down, so a
// waiter that checks the token from here on finds it expired, unless another holder keeps it
// locked.
ProgramOpenDialog::~ProgramOpenDialog() { alive_.reset(); }

void ProgramOpenDialog::_populate_file_list() {
    file_list_->DeleteAllItems();
    names_.clear();
    try {
        names_ = list_program_files(programs_folder_);
    } catch (const std::exception& error) {
        show_accessible_error(this, speech_,
                              format_message(_("Error reading the program directory: %s"),
                                             {error.what()}));
    }
    // After a failed read names_ is still empty, so the dialog opens with no rows once the error
    // has been shown.
    fill_chooser_list(*file_list_, names_);
}

long ProgramOpenDialog::_selected_row() const { return list_keys_->selected_row(); }

void ProgramOpenDialog::announce_and_select_first_item() {
    if (file_list_->GetItemCount() > 0) list_keys_->select_first_row();
}

void ProgramOpenDialog::_on_select(wxListEvent& event) {
    const long row = _selected_row();
    if (row >= 0) list_keys_->speak(file_list_->GetItemText(row).utf8_string());
    event.Skip();
}

void ProgramOpenDialog::_on_activate(wxListEvent&) {
    const long row = _selected_row();
    // Without a selected row the dialog stays open and selected_path_ stays unset.
    if (row < 0) return;
    selected_path_ =
        (std::filesystem::path(programs_folder_) / file_list_->GetItemText(row).utf8_string())
            .string();
    EndModal(wxID_OK);
}

void ProgramOpenDialog::_on_dialog_char_hook(wxKeyEvent& event) {
    if (event.GetKeyCode() == 'M' && event.ControlDown()) {
        _open_app_menu();
        return;
    }
    // Keys not skipped here would never reach the list's own handler, which deals with the arrows,
    // Ctrl and Escape.
    event.Skip();
}

void ProgramOpenDialog::_open_app_menu() {
    if (!open_app_menu_) return;
    if (open_app_menu_()) {
        // The chosen command has been posted to the main window; it runs once this
        // dialog has gone.
        if (IsModal()) EndModal(wxID_CANCEL);
        return;
    }
    // The menu was left without a command: the focus returns to the list and the user hears where
    // they are. With the title "Open" and the row "caj.bas" that is "Open. caj.bas"; with no row,
    // the title alone.
    file_list_->SetFocus();
    const long row = _selected_row();
    std::string message = GetTitle().utf8_string();
    if (row >= 0) message += ". " + file_list_->GetItemText(row).utf8_string();
    list_keys_->speak(message);
}

}  // namespace vornix
