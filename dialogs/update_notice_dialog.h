// The notice that the application has been updated: an information box of our own (GTK's
// native message box has no buttons to find or focus) with its message and one OK button,
// kept above the other windows. OK takes the focus, as the default button, whenever the box
// is shown or becomes active, so Enter answers it whatever happened to the focus meanwhile;
// 100 ms into its modal loop the box is raised and flagged for the user's attention, in case
// the window manager put it behind another window. Escape and the close box end it as OK.
//
// Threads: GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <string>

class wxActivateEvent;
class wxShowEvent;

namespace vornix {

class UpdateNoticeDialog : public wxDialog {
public:
    UpdateNoticeDialog(wxWindow* parent, const std::string& message, const std::string& title);
    // The modal loop; its result is always wxID_OK.
    int ShowModal() override;

private:
    // The first direct child that is the OK button becomes the default and gets the focus.
    void _focus_ok_button();
    void _focus_on_show(wxShowEvent& evt);
    void _on_activate(wxActivateEvent& evt);
    void _nudge_dialog();

    wxTimer nudge_timer_;
};

}  // namespace vornix
