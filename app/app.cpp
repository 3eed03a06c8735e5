#include "app/app.h"

#include <wx/stdpaths.h>
#include <wx/weakref.h>

#include <filesystem>
#include <iostream>
#include <vector>

#include "app/app_services.h"
#include "app/gui_poster.h"
#include "app/lang.h"
#include "app/my_frame.h"
#include "app/settings.h"
#include "app/termination_watch.h"
#include "common/collation.h"
#include "common/language.h"
#include "common/paths.h"

namespace vornix {

App::App() = default;
App::~App() = default;

int App::OnExit() {
    termination_watch_.reset();
    // The window has shut the services down when it closed; this only lets them go.
    services_.reset();
    return wxApp::OnExit();
}

bool App::OnInit() {
    // Czech is in force before anything else, as at every start; the saved language follows.
    init_language();
    init_czech_locale_for_sort();
    install_wx_gui_poster();
    {
        std::error_code ec;
        std::filesystem::current_path(get_app_dir(), ec);
    }
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(argv[i].utf8_string());
    std::vector<const char*> arg_pointers;
    for (const auto& arg : args) arg_pointers.push_back(arg.c_str());
    const bool post_update = has_post_update_flag(static_cast<int>(arg_pointers.size()),
                                                  arg_pointers.data());
    try {
        set_language(read_saved_language(get_base_config_dir()));
        // The services come first, the window is their first client.
        services_ = std::make_shared<AppServices>();
        frame = new MyFrame(services_, get_app_name(), post_update);
        termination_watch_ = std::make_unique<TerminationWatch>([window = wxWeakRef<MyFrame>(frame)] {
            if (window) window->close_without_questions();
        });
    } catch (const std::exception& error) {
        // No configuration folder, or the window could not be built: there is nothing to
        // show, so the reason goes to the standard error and the application ends.
        std::cerr << "vornix-basic: " << error.what() << std::endl;
        return false;
    }
    return true;
}

}  // namespace vornix
