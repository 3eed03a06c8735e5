#include "dialogs/first_start_dialog.h"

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
    : YesNoDialog(parent, first_start_title(), first_start_message(), wxID_YES, wxSTAY_ON_TOP) {}

}  // namespace vornix
