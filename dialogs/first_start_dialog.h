// The first-start question: whether the application is to be used mainly for playing games.
// A yes-or-no box of our own with Yes focused; Y and N answer as the spoken hint says, Escape
// and the close box answer No. Yes writes the game profile into the settings.
//
// Threads: GUI thread only.
#pragma once

#include <string>

#include "common/settings_table.h"
#include "dialogs/yes_no_dialog.h"

namespace vornix {

// The question's title, message and the spoken hint, translated.
std::string first_start_title();
std::string first_start_message();
// What is spoken before the box appears: title, message and "Press Y for Yes or N for No.".
std::string first_start_spoken_text();

// The game profile's start-up settings, which Yes turns on; every other key keeps its value.
void write_game_profile(Settings& settings);

class FirstStartDialog : public YesNoDialog {
public:
    // The modal result is wxID_YES or wxID_NO; Yes is the default.
    explicit FirstStartDialog(wxWindow* parent);
};

}  // namespace vornix
