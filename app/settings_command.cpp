// The Settings command over the main window: the spoken settings dialog, and what its OK
// makes of the settings in force.
#include <thread>

#include "app/my_frame.h"
#include "audio/speech_worker.h"
#include "common/gui_post.h"
#include "dialogs/settings_dialog.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

void MyFrame::test_voice(const VoiceSettings& values, const std::string& text) {
    try {
        services_->tts_queue().put(SpeechRequest::test_voice(values, text));
    } catch (...) {
    }
}

void MyFrame::on_show_settings() {
    SettingsDialogLinks links;
    links.tts_queue = &services_->tts_queue();
    links.tts_interrupt_event = services_->tts_interrupt_event();
    links.sound_queue = &services_->sound_queue();
    links.speak = [this](const std::string& text) { speak(text); };
    links.test_voice = [this](const VoiceSettings& values, const std::string& text) {
        test_voice(values, text);
    };
    std::vector<std::string> voices;
    if (SpeechWorker* worker = services_->speech_worker())
        if (auto listed = worker->available_voices()) voices = *listed;

    int result = wxID_CANCEL;
    bool saved = false;
    {
        SettingsDialog dialog(this, services_->settings(), std::move(voices), std::move(links));
        // The dialog is told when its title has been heard; once it has gone, nothing is.
        auto alive = std::make_shared<SettingsDialog*>(&dialog);
        auto title_heard = std::make_shared<Event>();
        try {
            services_->tts_queue().put(SpeechRequest::speak_blocking(_("Settings"), 56, title_heard));
        } catch (...) {
            title_heard->set();
        }
        std::thread([title_heard, token = std::weak_ptr<SettingsDialog*>(alive)] {
            title_heard->wait();
            post_to_gui([token] {
                if (auto dialog = token.lock(); dialog && *dialog) (*dialog)->announce_and_select_first_item();
            });
        }).detach();
        result = dialog.ShowModal();
        *alive = nullptr;
        if (result == wxID_OK) {
            // Replaced whole on the GUI thread; the other threads hold copies of what they use.
            services_->settings() = dialog.get_settings();
            saved = services_->save_settings();
            services_->apply_settings();
        }
    }
    auto announce_mode_after_action = [this] { _announce_current_mode(); };
    if (result != wxID_OK)
        _speak_nonblocking_with_done(_("Cancelled"), announce_mode_after_action);
    else if (saved)
        _speak_nonblocking_with_done(_("Settings saved."), announce_mode_after_action);
    // A failed save has said so in its error box; the settings are in force all the same.
}

}  // namespace vornix
