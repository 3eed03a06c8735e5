// The application object: selects the interface language saved in the settings, notes the
// "--post-update-focus" flag, builds the application's services and then the main window,
// their first client, which does the rest of the start.
#pragma once

#include <wx/app.h>

#include <memory>

namespace vornix {

class AppServices;
class MyFrame;
class TerminationWatch;

class App : public wxApp {
public:
    App();
    ~App() override;
    bool OnInit() override;
    int OnExit() override;

    // The main window; the toolkit owns it.
    MyFrame* frame = nullptr;

private:
    std::shared_ptr<AppServices> services_;
    std::unique_ptr<TerminationWatch> termination_watch_;
};

}  // namespace vornix
