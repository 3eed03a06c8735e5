// The Help menu's commands: the spoken help browser (Ctrl+F1), the browser help opened in the
// program the system gives HTML files, and the About box.
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/utils.h>

#include <filesystem>

#include "app/my_frame.h"
#include "app/settings.h"
#include "common/format.h"
#include "common/gui_post.h"
#include "common/language.h"
#include "common/paths.h"
#include "dialogs/help_topics_dialog.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

// The About speech is waited for this long before the box appears; the speech goes on under
// the box when it is longer.
constexpr std::chrono::milliseconds ABOUT_SPEECH_WAIT{1500};
constexpr std::chrono::milliseconds ABOUT_POLL{20};

// The credit lines of the About box.
const char* const CREDIT_MAKER = N_("Made by Kelmor");
const char* const CREDIT_THANKS = N_("With thanks to everyone who tests it and reports faults");

bool is_language_code(const std::string& code) {
    if (code.size() < 2 || code.size() > 3) return false;
    for (char c : code) {
        if (c < 'a' || c > 'z') return false;
    }
    return true;
}

}  // namespace

void MyFrame::on_open_help_voiced() {
    if (virtual_screen_active) {
        _play_invalid_key_sound();
        return;
    }
    Event* interrupt = services_->tts_interrupt_event();
    if (!interrupt) return;  // closing: the speech has gone
    {
        HelpTopicsDialog::Options options;
        options.help_root = get_app_path("Help");
        options.language = services_->language();
        options.pronunciation_map = pronunciation_map;
        HelpTopicsDialog dialog(this, services_->tts_queue(), services_->sound_queue(), *interrupt,
                                std::move(options));
        dialog.ShowModal();
    }
    if (run_) run_->release_startup();
    _announce_mode_and_focus();
}

void MyFrame::on_open_help() {
    namespace fs = std::filesystem;
    const std::string language = services_->language();
    std::string relative = "Help/" + (is_language_code(language) ? language : "cs") + "/index.html";
    std::error_code error;
    if (!fs::is_regular_file(get_app_path(relative), error)) relative = "Help/cs/index.html";
    const std::string path = get_app_path(relative);
    if (!fs::is_regular_file(path, error)) {
        show_error_dialog(format_message(_("Help file not found: %s"), {relative}), _("Help"));
        return;
    }
    if (open_document) open_document(path);
    else wxLaunchDefaultApplication(wxString::FromUTF8(path));
}

void MyFrame::on_about() {
    const std::string name = get_app_name();
    const std::string text = name + "\n\n" + _("Version") + " " + APP_VERSION + "\n" +
                             _(CREDIT_MAKER) + "\n" + _(CREDIT_THANKS);
    const std::string speech = format_message(
        "%s: %s. %s %s. %s %s %s",
        {_("About"), name, _("Version"), APP_VERSION, _(CREDIT_MAKER) + ".",
         _(CREDIT_THANKS) + ".", _("Press Enter.")});
    auto announced = std::make_shared<Event>();
    services_->tts_queue().put(SpeechRequest::speak_blocking(speech, 56, announced));
    _show_about_when_heard(announced, std::chrono::steady_clock::now() + ABOUT_SPEECH_WAIT, text);
}

void MyFrame::_show_about_when_heard(std::shared_ptr<Event> announced,
                                     std::chrono::steady_clock::time_point deadline,
                                     const std::string& text) {
    // The box waits for its speech without holding the GUI thread.
    if (!announced->is_set() && std::chrono::steady_clock::now() < deadline) {
        std::weak_ptr<MyFrame*> token = alive_;
        const bool later = post_to_gui_later(ABOUT_POLL, [token, announced, deadline, text] {
            if (auto self = token.lock()) (*self)->_show_about_when_heard(announced, deadline, text);
        });
        if (later) return;
    }
    wxGenericMessageDialog box(this, wxString::FromUTF8(text), wxString::FromUTF8(_("About")),
                               wxOK | wxICON_INFORMATION);
    about_box = &box;
    box.ShowModal();
    about_box = nullptr;
}

}  // namespace vornix
