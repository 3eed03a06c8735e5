// The application object: selects the interface language saved in the settings, notes the
// "--post-update-focus" flag and creates the main window, which does the rest of the start.
#pragma once

#include <wx/app.h>

namespace vornix {

class MyFrame;

class App : public wxApp {
public:
    bool OnInit() override;

    // The main window; the toolkit owns it.
    MyFrame* frame = nullptr;
};

}  // namespace vornix
