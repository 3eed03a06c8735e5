/*
 * Gives the first-start question its wording and its default answer, and leaves showing it, the
 * focus and the keys to YesNoDialog. The box and the spoken text draw on the same title and
 * message functions, so a changed wording reaches both.
 */
#include "dialogs/first_start_dialog.h"

#include "dialogs/settings_form.h"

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

void write_game_profile(Settings& settings) { write_profile(settings, "game"); }

// The texts are fetched while the box is built, so the language must be chosen before that.
FirstStartDialog::FirstStartDialog(wxWindow* parent)
    : YesNoDialog(parent, first_start_title(), first_start_message(), wxID_YES, wxSTAY_ON_TOP) {}

}  // namespace vornix
