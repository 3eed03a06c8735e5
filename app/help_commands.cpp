/*
 * Turns each help command into a check or preparation, followed by calls on the view, which does
 * the showing. Both help paths settle the language and target before the view is called, and the
 * spoken one ends by handing the mode and focus back. The About command returns at once: it queues
 * its speech, then a chain of delayed calls watches a shared event until the box may appear.
 */
#include "app/help_commands.h"

#include <filesystem>

#include "app/speech.h"
#include "common/event.h"
#include "common/format.h"
#include "common/gui_post.h"
#include "common/i18n.h"
#include "common/language.h"
#include "common/paths.h"
#include "app/settings.h"

namespace vornix {

namespace {

// The About speech is waited for this long before the box appears; the speech goes on under
// the box when it is longer.
constexpr std::chrono::milliseconds ABOUT_SPEECH_WAIT{1500};
constexpr std::chrono::milliseconds ABOUT_POLL{20};

// The credit lines of the About box.
const char* const CREDIT_MAKER = N_("Made by Kelmor");
const char* const CREDIT_THANKS = N_("With thanks to everyone who tests it and reports faults");

// Accepts two or three lowercase ASCII letters: "cs" passes, while "", "en_US" and "../x" fail.
// The code becomes a folder name in a path, so separators and dots must not get through.
bool is_language_code(const std::string& code) {
    if (code.size() < 2 || code.size() > 3) return false;
    for (char c : code) {
        if (c < 'a' || c > 'z') return false;
    }
    return true;
}

}  // namespace

HelpCommands::HelpCommands(FeatureServices services, HelpView& view)
    : services_(std::move(services)), view_(view), alive_(std::make_shared<HelpCommands*>(this)) {}

HelpCommands::~HelpCommands() = default;

void HelpCommands::open_help_voiced() {
    if (view_.in_virtual_screen()) {
        services_.sound(invalid_key_sound());
        return;
    }
    if (!services_.interrupt_event || !services_.interrupt_event()) return;  // closing: the speech has gone
    view_.show_help_browser(get_app_path("Help"), services_.language ? services_.language() : "");
    view_.after_help_browser();
}

void HelpCommands::open_help() {
    namespace fs = std::filesystem;
    const std::string language = services_.language ? services_.language() : "";
    std::string relative = "Help/" + (is_language_code(language) ? language : "cs") + "/index.html";
    std::error_code error;
    // A valid code without a help folder also falls back to Czech. The error_code overload makes a
    // failed lookup count as a missing file instead of throwing.
    if (!fs::is_regular_file(get_app_path(relative), error)) relative = "Help/cs/index.html";
    const std::string path = get_app_path(relative);
    if (!fs::is_regular_file(path, error)) {
        view_.show_error(format_message(_("Help file not found: %s"), {relative}), _("Help"));
        return;
    }
    if (document_opener_) document_opener_(path);
    else view_.open_document(path);
}

void HelpCommands::about() {
    const std::string name = get_app_name();
    const std::string text = name + "\n\n" + _("Version") + " " + APP_VERSION + "\n" +
                             _(CREDIT_MAKER) + "\n" + _(CREDIT_THANKS);
    const std::string speech = format_message(
        "%s: %s. %s %s. %s %s %s",
        {_("About"), name, _("Version"), APP_VERSION, _(CREDIT_MAKER) + ".",
         _(CREDIT_THANKS) + ".", _("Press Enter.")});
    // Shared ownership keeps the event alive across the delayed looks, after this method has
    // returned.
    auto announced = std::make_shared<Event>();
    services_.tts_queue->put(SpeechRequest::speak_blocking(speech, 56, announced));
    show_about_when_heard(announced, std::chrono::steady_clock::now() + ABOUT_SPEECH_WAIT, text);
}

// Each look passes on the same deadline, so the looks cannot extend the total wait.
void HelpCommands::show_about_when_heard(std::shared_ptr<Event> announced,
                                         std::chrono::steady_clock::time_point deadline,
                                         const std::string& text) {
    // The box waits for its speech without holding the GUI thread.
    if (!announced->is_set() && std::chrono::steady_clock::now() < deadline) {
        std::weak_ptr<HelpCommands*> token = alive_;
        const bool later = post_to_gui_later(ABOUT_POLL, [token, announced, deadline, text] {
            if (auto self = token.lock()) (*self)->show_about_when_heard(announced, deadline, text);
        });
        // If no later look could be arranged, the box appears now rather than not at all.
        if (later) return;
    }
    view_.show_about_box(text);
}

}  // namespace vornix
