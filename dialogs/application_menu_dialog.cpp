/*
 * Shows a multi-level menu as a one-column list and speaks it as the user moves. The model holds
 * the levels and the selection; the dialog mirrors them, passing list events to the model and
 * redrawing through _switch_to whenever the level changes. A chosen command ends the modal run and
 * reaches the parent as a menu event. Two timers space out the sound: one holds back the first
 * level until the opening cue has ended, the other repeats a row after the boundary tone.
 */
#include "dialogs/application_menu_dialog.h"

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

// The row's item text is said again this long after the boundary tone, so the two are heard
// one after the other.
constexpr std::chrono::milliseconds kRespeakDelay{150};
// Silence between the end of the opening cue and the first words.
constexpr std::chrono::milliseconds kAfterCue{100};

}  // namespace

ApplicationMenuDialog::ApplicationMenuDialog(wxWindow* parent, SpeechQueue& tts_queue,
                                             SoundQueue& sound_queue, std::vector<MenuNode> tree,
                                             const PlayOpeningCue& play_opening_cue)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(_("Main menu")), wxDefaultPosition,
               wxSize(500, 400), wxDEFAULT_DIALOG_STYLE),
      tts_queue_(tts_queue),
      sound_queue_(sound_queue),
      model_(std::move(tree)) {
    // Escape belongs to the list's key handler: it goes back a level before it ends the menu.
    SetEscapeId(wxID_NONE);
    panel_ = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Single selection lets selected_row speak of one row.
    item_list_ = new wxListCtrl(panel_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER);
    item_list_->InsertColumn(0, wxString::FromUTF8(_("Item")), wxLIST_FORMAT_LEFT, 460);
    sizer->Add(item_list_, 1, wxEXPAND | wxALL, 10);
    panel_->SetSizer(sizer);
    item_list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, &ApplicationMenuDialog::on_activate, this);
    item_list_->Bind(wxEVT_LIST_ITEM_SELECTED, &ApplicationMenuDialog::on_select, this);
    item_list_->Bind(wxEVT_KEY_DOWN, &ApplicationMenuDialog::on_key_down, this);
    // The event is not skipped, so closing the window ends a modal run as a cancel and otherwise
    // does nothing.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        if (IsModal()) EndModal(wxID_CANCEL);
    });
    CentreOnParent();

    // The first level is both shown and spoken by this call, so the list stays empty until the cue
    // is over.
    opening_timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { _switch_to(model_.show_top_level()); });
    // The text is read when the timer fires, so the latest one stored is said.
    respeak_timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { speak_purge(respeak_text_); });

    std::optional<std::chrono::milliseconds> cue;
    // The cue is optional twice over: no function may be given, and the function may return no
    // length. Either way the delay is zero and the menu appears at once; a cue of 400 ms gives
    // 500.
    if (play_opening_cue) cue = play_opening_cue();
    opening_delay_ = cue ? *cue + kAfterCue : std::chrono::milliseconds(0);
    if (opening_delay_.count() > 0)
        opening_timer_.StartOnce(static_cast<int>(opening_delay_.count()));
    else
        _switch_to(model_.show_top_level());
}

// A failure to queue speech is dropped here, so callers can go on with the menu without it.
void ApplicationMenuDialog::speak_purge(const std::string& text) {
    try {
        tts_queue_.put(SpeechRequest::speak_purge(text));
    } catch (...) {
    }
}

// Gives -1 when no row is selected.
int ApplicationMenuDialog::selected_row() const {
    return static_cast<int>(item_list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

// Shows the model's level in the list, with the selection speech silenced while the dialog
// moves the selection, then says `speech` at once.
void ApplicationMenuDialog::_switch_to(const std::string& speech) {
    SetTitle(wxString::FromUTF8(model_.title()));
    // Setting the selection below raises the event that on_select handles; without this flag the
    // row's own text would be spoken as well as `speech`.
    suppress_speech_ = true;
    item_list_->DeleteAllItems();
    const auto& items = model_.current_items();
    // Rows are added in the model's order, so a row number from a list event can be passed to the
    // model as it is.
    for (size_t i = 0; i < items.size(); ++i)
        item_list_->InsertItem(static_cast<long>(i), wxString::FromUTF8(menu_row_text(items[i])));
    // A negative selection means there is no row to mark.
    if (model_.selected() >= 0) {
        const long row = model_.selected();
        item_list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        item_list_->EnsureVisible(row);
    }
    suppress_speech_ = false;
    // Spoken after the flag is cleared and the list is filled, so what is heard matches what is
    // shown.
    if (!speech.empty()) speak_purge(speech);
    item_list_->SetFocus();
}

void ApplicationMenuDialog::on_select(wxListEvent& event) {
    // Done even while speech is suppressed, so that the model and the list agree on the selected
    // row.
    model_.select(static_cast<int>(event.GetIndex()));
    if (!suppress_speech_) {
        const std::string text = model_.item_text(model_.selected());
        if (!text.empty()) speak_purge(text);
    }
}

void ApplicationMenuDialog::on_activate(wxListEvent& event) {
    // The model decides what activation means; the dialog carries out the result, and for `none`
    // leaves everything as it is.
    const ApplicationMenuModel::Activation done = model_.activate(static_cast<int>(event.GetIndex()));
    switch (done.kind) {
        case ApplicationMenuModel::Activation::Kind::none: break;
        case ApplicationMenuModel::Activation::Kind::opened_submenu: _switch_to(done.speech); break;
        case ApplicationMenuModel::Activation::Kind::chose_command: {
            EndModal(wxID_OK);
            // Posted: the parent handles it after the modal run and its opener have returned.
            if (wxWindow* parent = GetParent()) {
                // Sent as an ordinary menu event carrying the command's id, so the parent can
                // serve it with the handlers of its menu.
                wxCommandEvent command(wxEVT_MENU, done.command_id);
                command.SetEventObject(parent);
                wxPostEvent(parent, command);
            }
            break;
        }
    }
}

// Keys handled completely return without Skip, which keeps the list from acting on them too; the
// rest go on to the list.
void ApplicationMenuDialog::on_key_down(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const int selected = selected_row();
    const int last = item_list_->GetItemCount() - 1;
    // With a single row both arrows are at a boundary. In an empty list both numbers are -1, so
    // Down sounds the tone and nothing is said after it.
    if ((key == WXK_UP && selected == 0) || (key == WXK_DOWN && selected == last)) {
        _play_boundary_sound();
        _speak_current_selection();
        return;
    }
    if (key == WXK_ESCAPE) {
        // A value means the model has gone up a level, even if its speech is empty; no value means
        // there was none to go to, and the menu ends.
        if (std::optional<std::string> speech = model_.back())
            _switch_to(*speech);
        else if (IsModal())
            EndModal(wxID_CANCEL);
        return;
    }
    // Control cuts off the current speech and is still passed on below, as the key may be part of
    // a combination.
    if (key == WXK_CONTROL) {
        try {
            tts_queue_.put(SpeechRequest::interrupt());
        } catch (...) {
        }
    }
    // An arrow key inside the list moves the selection from here, and on_select then speaks the
    // new row.
    event.Skip();
}

// Failure to queue the tone is ignored, so the row is still repeated after it.
void ApplicationMenuDialog::_play_boundary_sound() {
    try {
        sound_queue_.put(SoundRequest::sound(ToneParams{{800.0}, 100.0, 1}));
    } catch (...) {
    }
}

void ApplicationMenuDialog::_speak_current_selection() {
    const int selected = selected_row();
    if (selected < 0) return;
    respeak_text_ = model_.item_text(selected);
    // Starting a running timer restarts it, so boundary presses less than 150 ms apart end in one
    // repetition.
    respeak_timer_.StartOnce(static_cast<int>(kRespeakDelay.count()));
}

}  // namespace vornix
