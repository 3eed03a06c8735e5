// The spoken folder chooser: a path field, the list of the shown folder's sub-folders (or
// of the drives), "Select this folder" and Cancel. Enter opens the selected row, Backspace
// goes up (above a root to the drive list), Enter in the path field goes to a typed path;
// every selection is spoken, the first and last rows give the boundary tone, Ctrl alone
// silences speech and Escape cancels. The folders and moves are a FolderBrowser.
//
// Threads: GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <optional>
#include <string>

#include "common/event.h"
#include "common/requests.h"
#include "dialogs/error_box.h"
#include "dialogs/folder_browser.h"
#include "dialogs/spoken_list_keys.h"

class wxButton;
class wxFocusEvent;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

namespace vornix {

class AccessibleDirDialog : public wxDialog, public SpeechOwner {
public:
    // Lists `initial_dir` (the working directory when it names no folder) without an
    // announcement. Any of the queues and the event may be null: without a speech queue the
    // dialog is silent, without a sound queue it plays no tone.
    AccessibleDirDialog(wxWindow* parent, const std::string& title, const std::string& initial_dir,
                        SpeechQueue* tts_queue, Event* tts_interrupt_event, SoundQueue* sound_queue,
                        DriveSource drives = system_drive_source());

    // The folder shown; empty while the drive list is shown.
    std::string get_path() const { return browser_.current_dir(); }
    // Posted once the opener's spoken title has ended: the list focused, its first row
    // selected, or "Empty folder".
    void announce_and_select_first_item();

    // SpeechOwner: the error box of a failed listing speaks through the chooser's queue.
    SpeechQueue* owner_tts_queue() override { return tts_queue_; }
    Event* owner_tts_interrupt_event() override { return tts_interrupt_event_; }

    const FolderBrowser& browser() const { return browser_; }
    wxListCtrl* folder_list() const { return folder_list_; }
    wxTextCtrl* path_field() const { return txt_path_; }

private:
    void _populate_list(bool announce = false);
    void _go_up();
    void _speak(const std::string& text);
    int selected_row() const;

    void _on_focus_control(wxFocusEvent& event);
    void _on_select(wxListEvent& event);
    void _on_activate(wxListEvent& event);
    void _on_key_down(wxKeyEvent& event);
    void _on_path_entered(wxCommandEvent& event);

    FolderBrowser browser_;
    SpeechQueue* tts_queue_;
    Event* tts_interrupt_event_;
    wxStaticText* lbl_path_ = nullptr;
    wxTextCtrl* txt_path_ = nullptr;
    wxListCtrl* folder_list_ = nullptr;
    wxButton* btn_ok_ = nullptr;
    wxButton* btn_cancel_ = nullptr;
    // The list's boundary tone, Ctrl and Escape; made once the list exists.
    std::optional<SpokenListKeys> list_keys_;
};

}  // namespace vornix
