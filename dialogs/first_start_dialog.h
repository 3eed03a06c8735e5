// The first-start question: whether the application is to be used mainly for playing games.
// A dialog of our own (GTK's native message box takes no key hooks and has no buttons to
// find): the question, Yes (focused) and No; the keys Y and N answer as the spoken hint says,
// Escape and the close box answer No. Yes writes the game profile into the settings.
//
// Threads: GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <string>

#include "common/settings_table.h"

namespace vornix {

// The question's title, message and the spoken hint, translated.
std::string first_start_title();
std::string first_start_message();
// What is spoken before the box appears: title, message and "Press Y for Yes or N for No.".
std::string first_start_spoken_text();

// The game profile's start-up settings, which Yes turns on; every other key keeps its value.
void write_game_profile(Settings& settings);

class FirstStartDialog : public wxDialog {
public:
    // The modal result is wxID_YES or wxID_NO.
    explicit FirstStartDialog(wxWindow* parent);

private:
    void on_char_hook(wxKeyEvent& event);
};

}  // namespace vornix
