// The spoken help browser: a modal one-column list of the help topics that the interface
// language's index links to; a topic with second-level headings opens a level with "Show
// from beginning" and one row per heading. Enter shows the page as plain text in the text
// viewer, which reads it aloud from the chosen heading; Escape goes back a level, and at the
// topics closes the browser with wxID_CANCEL. Every row that becomes current is spoken, and
// Up on the first row or Down on the last gives the boundary tone and speaks the row again.
//
// Threads: GUI thread only. Its delayed re-speaks do nothing once it has been destroyed.
#pragma once

#include <wx/dialog.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "common/event.h"
#include "common/requests.h"
#include "dialogs/help_topics.h"
#include "dialogs/text_viewer_dialog.h"

class wxListCtrl;
class wxListEvent;

namespace vornix {

class HelpTopicsDialog : public wxDialog {
public:
    struct Options {
        std::string help_root;  // the folder "Help" beside the program
        std::string language;   // the interface language's code
        CharacterNames pronunciation_map;  // passed on to the viewer
    };

    // Reads the index and its pages, builds the list and posts the first level, which is
    // shown and spoken ("Help" and the first topic) once the opener's modal loop runs.
    HelpTopicsDialog(wxWindow* parent, SpeechQueue& tts_queue, SoundQueue& sound_queue,
                     Event& tts_interrupt_event, Options options);
    ~HelpTopicsDialog() override;

    wxListCtrl* item_list() const { return item_list_; }
    const std::vector<HelpEntry>& current_items() const { return current_items_; }
    // Set while the viewer is open over the browser; null otherwise. Tests drive it.
    TextViewerDialog* open_viewer() const { return viewer_; }

private:
    void _switch_level(std::vector<HelpEntry> items, const std::string& title,
                       int select_index = 0, bool announce_title = true);
    std::string _get_item_speech(int index) const;
    void _on_select(wxListEvent& event);
    void _on_activate(wxListEvent& event);
    void _on_key_down(wxKeyEvent& event);
    void _play_boundary_sound();
    void _open_item(int index);
    void _open_viewer(const std::string& md_path, const std::optional<std::string>& heading_text,
                      const std::string& title);
    int _selected_row() const;
    // Speaks the row `row` of the level shown `delay_ms` from now, while the browser lives.
    void _respeak_later(int row, int delay_ms);
    void speak(const std::string& text);

    SpeechQueue& tts_queue_;
    SoundQueue& sound_queue_;
    Event& tts_interrupt_event_;
    Options options_;
    bool suppress_speech_ = false;
    // The level left for a heading level: its entries, its title and the topic opened.
    std::vector<std::tuple<std::vector<HelpEntry>, std::string, int>> navigation_stack_;
    std::vector<HelpEntry> root_items_;
    std::vector<HelpEntry> current_items_;
    wxListCtrl* item_list_ = nullptr;
    TextViewerDialog* viewer_ = nullptr;
    std::shared_ptr<HelpTopicsDialog*> alive_;
};

}  // namespace vornix
