/*
 * Creates and fills the one-column list of a chooser dialog and answers its keys with speech and
 * tones. Requests go out through queues that may be null, and exceptions from putting them are
 * swallowed, so that a failed announcement does not break the handling of a key. Two one-shot
 * timers space the output: one repeats a row's text after the boundary tone, the other sends the
 * interrupt request after Ctrl.
 */
#include "dialogs/spoken_list_keys.h"

#include <wx/dialog.h>
#include <wx/listctrl.h>

namespace vornix {

wxListCtrl* make_chooser_list(wxWindow* parent, const std::string& title, long extra_style) {
    auto* list = new wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxLC_REPORT | wxLC_SINGLE_SEL | extra_style);
    list->InsertColumn(0, wxString::FromUTF8(title), wxLIST_FORMAT_LEFT, 450);
    return list;
}

void fill_chooser_list(wxListCtrl& list, const std::vector<std::string>& rows) {
    list.DeleteAllItems();
    for (std::size_t i = 0; i < rows.size(); ++i)
        list.InsertItem(static_cast<long>(i), wxString::FromUTF8(rows[i]));
}

namespace {

// The row is said again this long after the boundary tone (100 ms), so that the two are
// heard one after the other.
constexpr int kRespeakDelayMs = 150;
// Ctrl's INTERRUPT follows the interrupt event a moment later, after the key's own handling.
constexpr int kInterruptDelayMs = 10;

const ToneParams kBoundaryTone{{800.0}, 100.0, 1};

}  // namespace

SpokenListKeys::SpokenListKeys(wxDialog& dialog, wxListCtrl& list, SpeechQueue* tts_queue,
                               Event* tts_interrupt_event, SoundQueue* sound_queue)
    : dialog_(dialog),
      list_(list),
      tts_queue_(tts_queue),
      tts_interrupt_event_(tts_interrupt_event),
      sound_queue_(sound_queue) {
    respeak_timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { speak(respeak_text_); });
    interrupt_timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        try {
            if (tts_queue_) tts_queue_->put(SpeechRequest::interrupt());
        } catch (...) {
        }
    });
}

void SpokenListKeys::on_key_down(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const long row = selected_row();
    const long last = list_.GetItemCount() - 1;
    // In an empty list the last row and the selected row are both -1, so Down gives the tone and
    // no row is repeated. With a single row, 0 is both first and last, and either key gives the
    // tone.
    if ((key == WXK_UP && row == 0) || (key == WXK_DOWN && row == last)) {
        play_boundary_tone();
        if (row >= 0) {
            // Kept in a member because the timer speaks it after this handler has returned. A
            // further press replaces the text and restarts the wait.
            respeak_text_ = list_.GetItemText(row).utf8_string();
            respeak_timer_.StartOnce(kRespeakDelayMs);
        }
        // Returns without Skip(), so the list does not act on a key that has nowhere to go.
        return;
    }
    if (key == WXK_CONTROL) {
        if (tts_interrupt_event_) tts_interrupt_event_->set();
        interrupt_timer_.StartOnce(kInterruptDelayMs);
        event.Skip();
        return;
    }
    if (key == WXK_ESCAPE) {
        // EndModal is valid only while the dialog is shown modally.
        if (dialog_.IsModal()) dialog_.EndModal(wxID_CANCEL);
        return;
    }
    if (tts_interrupt_event_) tts_interrupt_event_->set();
    event.Skip();
}

void SpokenListKeys::speak(const std::string& text) {
    if (!tts_queue_ || text.empty()) return;
    try {
        tts_queue_->put(SpeechRequest::speak_purge(text));
    } catch (...) {
    }
}

void SpokenListKeys::play_boundary_tone() {
    if (!sound_queue_) return;
    try {
        sound_queue_->put(SoundRequest::sound(kBoundaryTone));
    } catch (...) {
    }
}

long SpokenListKeys::selected_row() const {
    return list_.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void SpokenListKeys::select_first_row() {
    list_.SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list_.EnsureVisible(0);
}

}  // namespace vornix
