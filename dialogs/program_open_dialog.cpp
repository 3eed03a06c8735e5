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

namespace {

// The name is said again this long after the boundary tone (100 ms), so that the two are
// heard one after the other.
constexpr int kRespeakDelayMs = 150;
// Ctrl's interrupt request follows the interrupt event a moment later, after the key's own
// handling.
constexpr int kInterruptDelayMs = 10;

}  // namespace

ProgramOpenDialog::ProgramOpenDialog(wxWindow* parent, const std::string& title,
                                     const std::string& programs_folder, SpeechQueue& tts_queue,
                                     Event* tts_interrupt_event, SoundQueue& sound_queue,
                                     SpeechOwner* speech, OpenAppMenu open_app_menu)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxSize(500, 400),
               wxDEFAULT_DIALOG_STYLE),
      programs_folder_(programs_folder),
      tts_queue_(tts_queue),
      tts_interrupt_event_(tts_interrupt_event),
      sound_queue_(sound_queue),
      speech_(speech),
      open_app_menu_(std::move(open_app_menu)),
      alive_(std::make_shared<ProgramOpenDialog*>(this)) {
    // Escape belongs to the list's key handler.
    SetEscapeId(wxID_NONE);
    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    file_list_ = new wxListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxLC_REPORT | wxLC_SINGLE_SEL);
    file_list_->InsertColumn(0, wxString::FromUTF8(_("Filename")), wxLIST_FORMAT_LEFT, 450);
    sizer->Add(file_list_, 1, wxEXPAND | wxALL, 10);
    panel->SetSizer(sizer);
    file_list_->Bind(wxEVT_KEY_DOWN, &ProgramOpenDialog::_on_key_down, this);
    file_list_->Bind(wxEVT_LIST_ITEM_SELECTED, &ProgramOpenDialog::_on_select, this);
    file_list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, &ProgramOpenDialog::_on_activate, this);
    Bind(wxEVT_CHAR_HOOK, &ProgramOpenDialog::_on_dialog_char_hook, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        if (IsModal()) EndModal(wxID_CANCEL);
    });
    respeak_timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { _speak_purge(respeak_text_); });
    interrupt_timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        try {
            tts_queue_.put(SpeechRequest::interrupt());
        } catch (...) {
        }
    });
    _populate_file_list();
    CentreOnParent();
    file_list_->SetFocus();
}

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
    for (size_t i = 0; i < names_.size(); ++i)
        file_list_->InsertItem(static_cast<long>(i), wxString::FromUTF8(names_[i]));
}

void ProgramOpenDialog::_speak_purge(const std::string& text) {
    if (text.empty()) return;
    try {
        tts_queue_.put(SpeechRequest::speak_purge(text));
    } catch (...) {
    }
}

long ProgramOpenDialog::_selected_row() const {
    return file_list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void ProgramOpenDialog::announce_and_select_first_item() {
    if (file_list_->GetItemCount() == 0) return;
    file_list_->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    file_list_->EnsureVisible(0);
}

void ProgramOpenDialog::_on_select(wxListEvent& event) {
    const long row = _selected_row();
    if (row >= 0) _speak_purge(file_list_->GetItemText(row).utf8_string());
    event.Skip();
}

void ProgramOpenDialog::_on_activate(wxListEvent&) {
    const long row = _selected_row();
    if (row < 0) return;
    selected_path_ =
        (std::filesystem::path(programs_folder_) / file_list_->GetItemText(row).utf8_string())
            .string();
    EndModal(wxID_OK);
}

void ProgramOpenDialog::_on_key_down(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const long row = _selected_row();
    const long count = file_list_->GetItemCount();
    if ((key == WXK_UP && row == 0) || (key == WXK_DOWN && row == count - 1)) {
        _play_boundary_sound();
        _speak_current_selection();
        return;
    }
    if (key == WXK_CONTROL) {
        if (tts_interrupt_event_) tts_interrupt_event_->set();
        interrupt_timer_.StartOnce(kInterruptDelayMs);
        event.Skip();
        return;
    }
    if (key == WXK_ESCAPE) {
        if (IsModal()) EndModal(wxID_CANCEL);
        return;
    }
    if (tts_interrupt_event_) tts_interrupt_event_->set();
    event.Skip();
}

void ProgramOpenDialog::_on_dialog_char_hook(wxKeyEvent& event) {
    if (event.GetKeyCode() == 'M' && event.ControlDown()) {
        _open_app_menu();
        return;
    }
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
    file_list_->SetFocus();
    const long row = _selected_row();
    std::string message = GetTitle().utf8_string();
    if (row >= 0) message += ". " + file_list_->GetItemText(row).utf8_string();
    _speak_purge(message);
}

void ProgramOpenDialog::_play_boundary_sound() {
    try {
        sound_queue_.put(SoundRequest::sound(ToneParams{{800.0}, 100.0, 1}));
    } catch (...) {
    }
}

void ProgramOpenDialog::_speak_current_selection() {
    const long row = _selected_row();
    if (row < 0) return;
    respeak_text_ = file_list_->GetItemText(row).utf8_string();
    respeak_timer_.StartOnce(kRespeakDelayMs);
}

}  // namespace vornix
