// The keys that a spoken list of a chooser dialog answers alike, and the two one-shot timers
// they need: Up on the first row and Down on the last give the boundary tone and say the row
// again once the tone has been heard; Ctrl sets the interrupt event at once and puts
// INTERRUPT a moment later, after the key's own handling; Escape ends the dialog with
// wxID_CANCEL; any other key sets the interrupt event and goes on to the list.
//
// Threads: GUI thread only.
#pragma once

#include <wx/timer.h>

#include <string>
#include <vector>

#include "common/event.h"
#include "common/requests.h"

class wxDialog;
class wxKeyEvent;
class wxListCtrl;
class wxWindow;

namespace vornix {

// The list of a chooser dialog: one column headed `title` (translated), single selection,
// with `extra_style` (wxLC_NO_HEADER, say) added.
wxListCtrl* make_chooser_list(wxWindow* parent, const std::string& title, long extra_style = 0);
// Puts `rows` into such a list in place of its rows, in order.
void fill_chooser_list(wxListCtrl& list, const std::vector<std::string>& rows);

class SpokenListKeys {
public:
    // `dialog` owns `list` and this object. Any of the queues and the event may be null:
    // without a speech queue nothing is said or interrupted, without a sound queue no tone
    // is played.
    SpokenListKeys(wxDialog& dialog, wxListCtrl& list, SpeechQueue* tts_queue,
                   Event* tts_interrupt_event, SoundQueue* sound_queue);

    // The list's key handler for the keys above.
    void on_key_down(wxKeyEvent& event);

    // Says `text` at once, cutting off what is being said; nothing for an empty text.
    void speak(const std::string& text);
    void play_boundary_tone();
    // The selected row, -1 when none.
    long selected_row() const;
    // Selects and focuses the first row; the list's selection handler then speaks it.
    void select_first_row();

private:
    wxDialog& dialog_;
    wxListCtrl& list_;
    SpeechQueue* tts_queue_;
    Event* tts_interrupt_event_;
    SoundQueue* sound_queue_;
    wxTimer respeak_timer_;
    std::string respeak_text_;
    wxTimer interrupt_timer_;
};

}  // namespace vornix
