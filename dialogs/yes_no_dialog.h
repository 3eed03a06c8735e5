// A yes-or-no question in a box of our own (GTK's native message box takes no key hooks and
// has no buttons to find): the message, Yes and No, the default answer focused so that Enter
// gives it; the keys Y and N answer as the spoken hints say, Escape and the close box answer No.
//
// Threads: GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <string>

namespace vornix {

class YesNoDialog : public wxDialog {
public:
    // The modal result is wxID_YES or wxID_NO. `default_answer` is wxID_YES or wxID_NO.
    YesNoDialog(wxWindow* parent, const std::string& title, const std::string& message,
                int default_answer, long extra_style = 0);

private:
    void on_char_hook(wxKeyEvent& event);
};

}  // namespace vornix
