#include "dialogs/save_program_dialog.h"

#include <wx/textctrl.h>

#include <filesystem>

#include "dialogs/yes_no_dialog.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/format.h"
#include "common/i18n.h"

namespace vornix {

std::string with_default_extension(const std::string& name) {
    const size_t separator = name.find_last_of("/\\");
    const std::string component =
        separator == std::string::npos ? name : name.substr(separator + 1);
    const size_t first_other = component.find_first_not_of('.');
    const bool has_extension = first_other != std::string::npos &&
                               component.find('.', first_other) != std::string::npos;
    return has_extension ? name : name + ".bas";
}

std::string overwrite_question_title() { return _("Overwrite Confirmation"); }

std::string overwrite_question_message(const std::string& path) {
    return format_message(_("File '%s' already exists. Do you want to overwrite it?"), {path});
}

std::string overwrite_question_spoken_text(const std::string& path) {
    return overwrite_question_title() + ": " + overwrite_question_message(path) + " " +
           _("Press Enter for No or Y for Yes");
}

SaveProgramDialog::SaveProgramDialog(wxWindow* parent, EntryFieldHost& host,
                                     const std::string& default_folder)
    : SpokenEntryDialog(parent, host, _("Save program"), _("Filename"),
                        _("Save program. Enter filename and press Enter.")),
      default_folder_(default_folder) {}

void SaveProgramDialog::on_ok() {
    const std::string name = entered_text();
    if (name.empty()) {
        show_error(_("Enter filename."));
        return;
    }
    // A name with folder parts lands in a subfolder; an absolute one stands for itself.
    const std::filesystem::path path =
        std::filesystem::path(default_folder_) / with_default_extension(name);
    filename_ = path.string();
    std::error_code ec;
    // A file, a folder, or a link to nothing: something is there that the save would replace.
    if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found &&
        !ec) {
        host().speak(overwrite_question_spoken_text(*filename_));
        int answer = wxID_NO;
        {
            YesNoDialog question(this, overwrite_question_title(),
                                 overwrite_question_message(*filename_), wxID_NO,
                                 wxSTAY_ON_TOP);
            answer = question.ShowModal();
        }
        if (answer != wxID_YES) {
            host().speak(_("Cancelled"));
            // Once the question's box is gone, so that the toolkit does not move the focus
            // again as it tidies up after it.
            CallAfter([this] {
                entry()->SetFocus();
                // GTK selects an entry's whole text when it is given the focus: the caret
                // goes to the end of the name instead, as it was typed.
                entry()->SetInsertionPointEnd();
            });
            return;
        }
    }
    EndModal(wxID_OK);
}

}  // namespace vornix
