// The save program dialog: the name to save the program under, completed with ".bas" when it
// has no extension and placed in the programs folder; an existing file or folder of that
// name is only overwritten after a spoken question answered with Yes (Enter answers No).
//
//     SaveProgramDialog dialog(main_window, entry_host, programs_folder);
//     if (dialog.ShowModal() == wxID_OK) save_to(*dialog.get_path());
//     // else the caller says "Cancelled"
//
// Threads: GUI thread only.
#pragma once

#include <optional>
#include <string>

#include "dialogs/spoken_entry_dialog.h"

namespace vornix {

// The name with ".bas" appended when its last path component (after its last slash or
// backslash) has no extension: no dot preceded, inside the component, by a character other
// than a dot. So "game" and ".bas" get ".bas"; "game." and "a.txt" are kept as typed.
std::string with_default_extension(const std::string& name);

// The overwrite question, translated: its title, its message for the full path, and what is
// spoken before the box appears (title, message and the key hint).
std::string overwrite_question_title();
std::string overwrite_question_message(const std::string& path);
std::string overwrite_question_spoken_text(const std::string& path);

class SaveProgramDialog : public SpokenEntryDialog {
public:
    SaveProgramDialog(wxWindow* parent, EntryFieldHost& host, const std::string& default_folder);

    // The full path of the accepted name; none until OK has accepted one.
    const std::optional<std::string>& get_path() const { return filename_; }

private:
    void on_ok() override;

    std::string default_folder_;
    std::optional<std::string> filename_;
};

}  // namespace vornix
