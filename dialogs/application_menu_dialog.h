// The spoken application menu: a modal one-column list that shows the menu bar one level at
// a time (ApplicationMenuModel), speaks every row that becomes current, opens a submenu with
// Enter, goes back with Escape, and ends with wxID_OK after posting the chosen command to its
// parent as a menu event, or with wxID_CANCEL.
//
// Threads: GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "common/requests.h"
#include "dialogs/application_menu_model.h"

class wxListCtrl;
class wxListEvent;
class wxPanel;

namespace vornix {

class ApplicationMenuDialog : public wxDialog {
public:
    // Starts the opening cue and says how long it lasts; none when it could not be played.
    using PlayOpeningCue = std::function<std::optional<std::chrono::milliseconds>()>;

    // `parent` receives the chosen command; `tree` is the menu bar as it is now. The top
    // level is shown 100 ms after the opening cue has played, or at once inside the
    // constructor when there is no cue.
    ApplicationMenuDialog(wxWindow* parent, SpeechQueue& tts_queue, SoundQueue& sound_queue,
                          std::vector<MenuNode> tree, const PlayOpeningCue& play_opening_cue);

    const ApplicationMenuModel& model() const { return model_; }
    // The delay before the top level is shown (0 without a cue).
    std::chrono::milliseconds opening_delay() const { return opening_delay_; }
    wxListCtrl* item_list() const { return item_list_; }

private:
    void _switch_to(const std::string& speech);
    void on_activate(wxListEvent& event);
    void on_select(wxListEvent& event);
    void on_key_down(wxKeyEvent& event);
    void _play_boundary_sound();
    void _speak_current_selection();
    void speak_purge(const std::string& text);
    int selected_row() const;

    SpeechQueue& tts_queue_;
    SoundQueue& sound_queue_;
    ApplicationMenuModel model_;
    bool suppress_speech_ = false;
    wxPanel* panel_ = nullptr;
    wxListCtrl* item_list_ = nullptr;
    std::chrono::milliseconds opening_delay_{0};
    // One-shot timers owned by the dialog, so that nothing they would do survives it.
    wxTimer opening_timer_;
    wxTimer respeak_timer_;
    std::string respeak_text_;
};

}  // namespace vornix
