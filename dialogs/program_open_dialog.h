// The program chooser: a modal spoken list of the ".bas" and ".txt" files of the programs
// folder, read once when it is made. Moving the selection speaks the file's name, Up on the
// first row and Down on the last give the boundary tone and say the name again, Ctrl
// silences speech, Escape ends with wxID_CANCEL, Enter ends with wxID_OK and sets
// selected_path, Ctrl+M opens the application menu over it.
//
// Threads: GUI thread only; the alive token lets a waiter on another thread find out
// whether the dialog still exists before it posts announce_and_select_first_item.
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/event.h"
#include "common/requests.h"
#include "dialogs/spoken_list_keys.h"

class wxListCtrl;
class wxListEvent;

namespace vornix {

class SpeechOwner;

class ProgramOpenDialog : public wxDialog {
public:
    // Opens the application menu modally over the main window; true when a command was
    // chosen there (it has been posted to the main window).
    using OpenAppMenu = std::function<bool()>;

    // `speech` serves the error box of a folder that cannot be read. Without `open_app_menu`
    // Ctrl+M does nothing.
    ProgramOpenDialog(wxWindow* parent, const std::string& title,
                      const std::string& programs_folder, SpeechQueue& tts_queue,
                      Event* tts_interrupt_event, SoundQueue& sound_queue, SpeechOwner* speech,
                      OpenAppMenu open_app_menu = {});
    ~ProgramOpenDialog() override;

    // Selects and focuses the first row, whose name is then spoken; nothing for an empty list.
    void announce_and_select_first_item();
    // The programs folder joined with the chosen name; none until Enter on a row.
    const std::optional<std::string>& selected_path() const { return selected_path_; }
    // Expires when the dialog is destroyed.
    std::weak_ptr<ProgramOpenDialog*> alive_token() const { return alive_; }
    wxListCtrl* file_list() const { return file_list_; }
    // The rows' names, in the order shown.
    const std::vector<std::string>& names() const { return names_; }

private:
    void _populate_file_list();
    void _on_select(wxListEvent& event);
    void _on_activate(wxListEvent& event);
    void _on_dialog_char_hook(wxKeyEvent& event);
    void _open_app_menu();
    long _selected_row() const;

    std::string programs_folder_;
    SpeechOwner* speech_;
    OpenAppMenu open_app_menu_;
    std::optional<std::string> selected_path_;
    std::vector<std::string> names_;
    wxListCtrl* file_list_ = nullptr;
    std::shared_ptr<ProgramOpenDialog*> alive_;
    // The list's boundary tone, Ctrl and Escape; made once the list exists.
    std::optional<SpokenListKeys> list_keys_;
};

}  // namespace vornix
