// The question whether to save a modified program (before the window closes, or before
// another program replaces it), and the offer of a newer version: a box of our own, so that
// its keys can be hooked. Enter
// answers Yes (the default button, focused whenever the box is shown or activated), N
// answers No, Escape and the close box answer Cancel.
//
// Threads: GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <string>

class wxButton;

namespace vornix {

class SaveQuestionDialog : public wxDialog {
public:
    // The modal result is wxID_YES, wxID_NO or wxID_CANCEL.
    SaveQuestionDialog(wxWindow* parent, const std::string& message, const std::string& caption);

private:
    void on_char_hook(wxKeyEvent& event);
    void focus_yes();

    wxButton* yes_ = nullptr;
};

}  // namespace vornix
