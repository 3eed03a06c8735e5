// The Show menu command: the spoken application menu over the main window, built from the
// command table as the menu bar is, with its opening cue played on the mixer at once (not
// queued behind other sounds: the menu speaks when the cue has ended).
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "app/my_frame.h"
#include "audio/cue_sounds.h"
#include "audio/sound_mixer.h"
#include "dialogs/application_menu_dialog.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

std::vector<MenuNode> MyFrame::_application_menu_tree() const {
    auto command_node = [this](CommandId id) {
        const Command& command = commands_->row(id);
        MenuNode node;
        node.label = _(command.label);
        if (command.accelerator) node.shortcut = command.accelerator;
        node.id = command_id(id);
        node.enabled = commands_->is_enabled(id);
        return node;
    };
    std::vector<MenuNode> tree;
    for (const Menu& menu : commands_->menus()) {
        MenuNode top;
        top.is_submenu = true;
        for (char c : std::string(_(menu.title)))
            if (c != '&') top.label += c;
        for (const MenuEntry& entry : menu.entries) {
            switch (entry.type) {
                case MenuEntry::Type::separator: break;
                case MenuEntry::Type::command: top.children.push_back(command_node(entry.command)); break;
                case MenuEntry::Type::submenu: {
                    MenuNode sub;
                    sub.label = _(entry.title);
                    sub.is_submenu = true;
                    for (CommandId id : entry.items) sub.children.push_back(command_node(id));
                    top.children.push_back(std::move(sub));
                    break;
                }
            }
        }
        tree.push_back(std::move(top));
    }
    return tree;
}

std::optional<std::chrono::milliseconds> MyFrame::_play_menu_cue() {
    if (!services_->audio_open()) return std::nullopt;
    std::optional<PlayingCue> playing = play_cue_directly(
        (std::filesystem::path(services_->sounds_directory()) / "menu.wav").string());
    if (!playing) return std::nullopt;
    // Kept after the menu has gone, so the cue plays to its end.
    _menu_cue = std::move(playing->sound);
    return playing->length;
}

int MyFrame::_run_application_menu() {
    ApplicationMenuDialog dialog(this, services_->tts_queue(), services_->sound_queue(),
                                 _application_menu_tree(), [this] { return _play_menu_cue(); });
    // Kept while no other start-up dialog is: the catalogue registers itself around the
    // menu it opens.
    const bool registered = _startup_modal_dlg == nullptr;
    if (registered) _startup_modal_dlg = &dialog;
    const int result = dialog.ShowModal();
    if (registered) _startup_modal_dlg = nullptr;
    return result;
}

void MyFrame::on_show_app_menu() {
    if (program_keys_->screen_active()) {
        _play_invalid_key_sound();
        return;
    }
    _run_application_menu();
    // The start-up screen is over: the conversational loop goes on (once; later calls
    // change nothing).
    if (run_) run_->release_startup();
    // The update check closed the menu to offer a newer version: the offer is all that
    // follows.
    if (updates_->offer_after_startup_dialog()) return;
    _announce_mode_and_focus();
}

void MyFrame::_announce_mode_and_focus() {
    // During a run the text areas are disabled and take no keys: the run's key sink does.
    auto focus = [this](wxWindow* area) {
        if (area->IsEnabled() || !(run_ && run_->program_running()))
            area->SetFocus();
        else
            key_sink->SetFocus();
    };
    if (active_mode == ActiveMode::editor) {
        speak(_("Editor mode"));
        focus(editor);
        return;
    }
    // INPUT holds the field whether a program or a direct command asked for it.
    if (run_ && run_->state() == RunState::waiting_for_input) {
        speak(_("Input mode"));
    } else if (run_ && run_->program_running()) {
        speak(_("Program is running"));
    } else if (run_ && run_->state() == RunState::editing_line) {
        speak(_("Line editing mode"));
    } else {
        speak(_("Interactive mode"));
    }
    focus(input_field);
}

}  // namespace vornix
