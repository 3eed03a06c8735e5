// The window's side of the Help menu: the spoken help browser and the About box shown over
// this window, the browser help opened by the system's program for HTML files.
//
// GUI thread only.
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/utils.h>

#include "app/my_frame.h"
#include "dialogs/help_topics_dialog.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

class MyFrame::HelpWindow : public HelpView {
public:
    explicit HelpWindow(MyFrame& frame) : frame_(frame) {}

    bool in_virtual_screen() const override { return frame_.program_keys_->screen_active(); }

    void show_help_browser(const std::string& help_root, const std::string& language) override {
        Event* interrupt = frame_.services_->tts_interrupt_event();
        if (!interrupt) return;
        HelpTopicsDialog::Options options;
        options.help_root = help_root;
        options.language = language;
        options.pronunciation_map = frame_.pronunciation_map;
        HelpTopicsDialog dialog(&frame_, frame_.services_->tts_queue(), frame_.services_->sound_queue(),
                                *interrupt, std::move(options));
        dialog.ShowModal();
    }

    void after_help_browser() override {
        if (frame_.run_) frame_.run_->release_startup();
        frame_._announce_mode_and_focus();
    }

    void show_error(const std::string& message, const std::string& title) override {
        frame_.show_error_dialog(message, title);
    }

    void open_document(const std::string& path) override {
        wxLaunchDefaultApplication(wxString::FromUTF8(path));
    }

    void show_about_box(const std::string& text) override {
        wxGenericMessageDialog box(&frame_, wxString::FromUTF8(text), wxString::FromUTF8(_("About")),
                                   wxOK | wxICON_INFORMATION);
        frame_.about_box = &box;
        box.ShowModal();
        frame_.about_box = nullptr;
    }

private:
    MyFrame& frame_;
};

std::unique_ptr<HelpView> MyFrame::_make_help_view() { return std::make_unique<HelpWindow>(*this); }

}  // namespace vornix
