// The Help menu's commands, without a window: the spoken help browser (Ctrl+F1), the browser
// help opened in the program the system gives HTML files, and the About box once its speech
// has been heard. The window shows the dialogs through the HelpView.
//
// Threads: GUI thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/feature_services.h"

namespace vornix {

class Event;

// The window as the help commands see it.
class HelpView {
public:
    virtual ~HelpView() = default;
    // Whether the virtual screen is shown (the spoken help is refused there).
    virtual bool in_virtual_screen() const = 0;
    // The spoken help browser over the window, modal, on the help of `help_root` in `language`.
    virtual void show_help_browser(const std::string& help_root, const std::string& language) = 0;
    // After the browser: the start-up screen is over; the mode in force is spoken, the
    // focus on its control.
    virtual void after_help_browser() = 0;
    virtual void show_error(const std::string& message, const std::string& title) = 0;
    // Opens the file with the program the system gives its type.
    virtual void open_document(const std::string& path) = 0;
    // The About box with `text`, modal.
    virtual void show_about_box(const std::string& text) = 0;
};

class HelpCommands {
public:
    HelpCommands(FeatureServices services, HelpView& view);
    ~HelpCommands();
    HelpCommands(const HelpCommands&) = delete;
    HelpCommands& operator=(const HelpCommands&) = delete;

    // Ctrl+F1: the spoken help browser, then the mode in force spoken with the focus on its
    // control; refused with the invalid-key tone in the virtual screen.
    void open_help_voiced();
    // The HTML help of the interface language (Czech when it has none) opened by the system;
    // an error box when there is none.
    void open_help();
    // The About box, shown once its speech has been heard (1.5 s at most).
    void about();

    // Where the HTML help goes instead of the system's program; tests set it, so that no
    // browser is started. Empty: the view opens it.
    void set_document_opener(std::function<void(const std::string& path)> opener) {
        document_opener_ = std::move(opener);
    }

private:
    void show_about_when_heard(std::shared_ptr<Event> announced,
                               std::chrono::steady_clock::time_point deadline, const std::string& text);

    FeatureServices services_;
    HelpView& view_;
    std::function<void(const std::string& path)> document_opener_;
    // Posted calls find nothing to reach once the owner has gone.
    std::shared_ptr<HelpCommands*> alive_;
};

}  // namespace vornix
