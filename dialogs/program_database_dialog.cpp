/*
 * Shows the program catalogue as a spoken list from which one record is chosen. A worker thread
 * fetches, reads and sorts the records and posts them to the GUI thread, where the list is filled,
 * new programs are announced, the title is spoken and only then the first row is selected. A row
 * number is also the index into data_, so the two must keep the same order. Posted calls hold a
 * weak token and do nothing once the dialog is gone; cancelled_ stops the opening sequence while
 * the dialog is ending but still exists.
 */
#include "dialogs/program_database_dialog.h"

#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <thread>

#include "common/gui_post.h"
#include "dialogs/error_box.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/format.h"
#include "common/i18n.h"

namespace vornix {

namespace {

// The record is said again this long after the boundary tone, so the two are heard one
// after the other.
constexpr std::chrono::milliseconds kRespeakDelay{150};
// Ctrl sets the interrupt event at once and puts "INTERRUPT" this much later, after the
// worker has seen the event.
constexpr std::chrono::milliseconds kInterruptDelay{10};
// After the title: the focus settles before the first row is selected.
constexpr std::chrono::milliseconds kAfterTitle{30};
// The list reports a selection within this time, or the fallback speaks the first record.
constexpr std::chrono::milliseconds kFallbackDelay{50};
// After the instructions viewer and the title: a moment before the record is said again.
constexpr std::chrono::milliseconds kAfterViewerTitle{50};

const ToneParams kBoundaryTone{{800.0}, 100.0, 1};

}  // namespace

// Builds an empty list and binds the handlers; the records arrive later through _on_loaded. Until
// then selected_index() gives -1, which the handlers have to bear.
ProgramDatabaseDialog::ProgramDatabaseDialog(wxWindow* parent, const std::string& title,
                                             DialogServices& services, SoundQueue& sound_queue,
                                             Hooks hooks)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxSize(700, 480),
               wxDEFAULT_DIALOG_STYLE),
      services_(services),
      sound_queue_(sound_queue),
      hooks_(std::move(hooks)),
      alive_(std::make_shared<ProgramDatabaseDialog*>(this)) {
    // Escape belongs to the list's key handler.
    SetEscapeId(wxID_NONE);
    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    file_list_ = new wxListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    file_list_->InsertColumn(0, wxString::FromUTF8(_("Name")), wxLIST_FORMAT_LEFT, 340);
    file_list_->InsertColumn(1, wxString::FromUTF8(_("Author")), wxLIST_FORMAT_LEFT, 230);
    file_list_->InsertColumn(2, wxString::FromUTF8(_("Year")), wxLIST_FORMAT_LEFT, 80);
    sizer->Add(file_list_, 1, wxEXPAND | wxALL, 10);
    status_label_ = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                     wxDefaultSize, wxST_ELLIPSIZE_END);
    sizer->Add(status_label_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    panel->SetSizer(sizer);

    file_list_->Bind(wxEVT_KEY_DOWN, &ProgramDatabaseDialog::_on_key_down, this);
    file_list_->Bind(wxEVT_LIST_ITEM_SELECTED, &ProgramDatabaseDialog::_on_select, this);
    file_list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, &ProgramDatabaseDialog::_on_activate, this);
    // The dialog sees a key here before the focused control does, so Ctrl+M works wherever the
    // focus is.
    Bind(wxEVT_CHAR_HOOK, &ProgramDatabaseDialog::_on_dialog_char_hook, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        // Closing the window gives wxID_ABORT, which lets the opener tell it from Escape's
        // wxID_CANCEL. EndModal may only be called while the dialog is modal, hence the test.
        if (IsModal()) EndModal(wxID_ABORT);
    });
    // Speaks whatever respeak_text_ holds when the timer fires; _speak_current_selection sets the
    // text and starts the timer.
    respeak_timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { speak(respeak_text_); });

    // Posted, so that the load begins once the opener's modal loop runs.
    later(std::chrono::milliseconds(0), [](ProgramDatabaseDialog& d) { d._load_catalog_async(); });
    CentreOnParent();
    file_list_->SetFocus();
}

// From here on a pending call's lock gives null. The token does not keep the dialog alive, so the
// calls that use it have to run on the GUI thread, where the dialog is destroyed too.
ProgramDatabaseDialog::~ProgramDatabaseDialog() { alive_.reset(); }

// Runs `call` on the GUI thread after `delay`, unless the dialog has been destroyed by then. A
// zero delay is posted directly, and so is a call whose delayed post is refused: it then comes
// early instead of being lost.
void ProgramDatabaseDialog::later(std::chrono::milliseconds delay,
                                  std::function<void(ProgramDatabaseDialog&)> call) {
    std::weak_ptr<ProgramDatabaseDialog*> token = alive_;
    GuiCall guarded = [token, call = std::move(call)] {
        if (auto self = token.lock()) call(**self);
    };
    if (delay.count() == 0 || !post_to_gui_later(delay, guarded)) post_to_gui(std::move(guarded));
}

// A failure to speak is swallowed, so that it cannot break off the handler or the loading step
// that wanted to say something.
void ProgramDatabaseDialog::speak(const std::string& text) {
    try {
        services_.speak(text);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------
// Loading

void ProgramDatabaseDialog::_load_catalog_async() {
    std::weak_ptr<ProgramDatabaseDialog*> token = alive_;
    // The thread is detached and may outlive the dialog. It therefore takes its own copy of the
    // hook and a weak token, and never touches a member.
    std::thread([token, fetch = hooks_.fetch_catalog] {
        std::vector<CatalogRecord> records;
        std::optional<std::string> error;
        try {
            // An empty hook becomes an ordinary load error, shown like the others.
            if (!fetch) throw std::runtime_error(_("no catalog source"));
            records = read_catalog(fetch());
            sort_catalog(records);
        } catch (const std::exception& failure) {
            // A failure may come after the records were read, for instance while sorting; clearing
            // them means an error always arrives with an empty list.
            records.clear();
            error = failure.what();
        } catch (...) {
            records.clear();
            // An exception must not leave the thread function, as that would end the program; one
            // of unknown type gets a general message.
            error = _("unknown error");
        }
        post_to_gui([token, records = std::move(records), error = std::move(error)]() mutable {
            // The token is locked here, on the GUI thread, and not in the worker, so the dialog
            // cannot be destroyed between the check and the call.
            if (auto self = token.lock()) (*self)->_on_loaded(std::move(records), std::move(error));
        });
    }).detach();
}

void ProgramDatabaseDialog::_on_loaded(std::vector<CatalogRecord> records,
                                       std::optional<std::string> error) {
    // end_for_update may have run while the load was under way.
    if (cancelled_) return;
    if (!error) {
        _finish(std::move(records));
        return;
    }
    // The list is filled once the error box has been answered, so that "Catalog is empty"
    // does not cut the error's speech short.
    std::weak_ptr<ProgramDatabaseDialog*> token = alive_;
    show_accessible_error(this, &services_,
                          format_message(_("Error loading the catalog: %s"), {*error}),
                          std::nullopt, [token, records = std::move(records)]() mutable {
                              if (auto self = token.lock()) (*self)->_finish(std::move(records));
                          });
}

// Reached straight after a good load, or after the error box with no records; the second path ends
// at "Catalog is empty".
void ProgramDatabaseDialog::_finish(std::vector<CatalogRecord> records) {
    if (cancelled_) return;
    _initial_announce_done = false;
    data_ = std::move(records);
    _populate();
    loaded_ = true;
    _check_and_notify_new_catalog_items();
    // The notice box runs its own event loop, in which end_for_update can be called, so the flag
    // is tested again before anything more is spoken.
    if (cancelled_) return;
    Layout();
    if (file_list_->GetItemCount() == 0) {
        speak(_("Catalog is empty"));
        return;
    }
    // Nothing is selected yet: selecting now would speak the record over the title.
    _speak_title_then([](ProgramDatabaseDialog& d) { d._after_title(); });
}

// Rows go in at the index of their record, which lets a selected row be used directly as an index
// into data_. Reordering data_ without filling the list again would open the wrong record.
void ProgramDatabaseDialog::_populate() {
    file_list_->DeleteAllItems();
    for (size_t i = 0; i < data_.size(); ++i) {
        const CatalogRecord& record = data_[i];
        const long row = file_list_->InsertItem(static_cast<long>(i), wxString::FromUTF8(record.name));
        file_list_->SetItem(row, 1, wxString::FromUTF8(record.author));
        file_list_->SetItem(row, 2, wxString::FromUTF8(format_catalog_year(record.year)));
    }
}

void ProgramDatabaseDialog::_check_and_notify_new_catalog_items() {
    Settings& settings = services_.settings();
    // The notice has two independent parts, a message to show and ids to store; either may be
    // absent.
    const CatalogNotice notice = check_new_catalog_programs(data_, read_seen_catalog_ids(settings));
    if (notice.message) {
        // Spoken before the box opens, because ShowModal does not return until it has been
        // answered.
        speak(*notice.message + " " + _("Press Enter."));
        wxGenericMessageDialog box(this, wxString::FromUTF8(*notice.message),
                                   wxString::FromUTF8(_("Program catalog")),
                                   wxOK | wxICON_INFORMATION);
        box.ShowModal();
    }
    if (notice.ids_to_store) {
        // Stored after the box has been answered, so the programs are not recorded as seen before
        // the user has had the message.
        write_seen_catalog_ids(settings, *notice.ids_to_store);
        services_.save_settings();
    }
    file_list_->SetFocus();
}

// Speaks the catalogue's title and runs `next` on the GUI thread when it has ended. Without a
// speech queue, or when the put throws, `next` is not run.
void ProgramDatabaseDialog::_speak_title_then(std::function<void(ProgramDatabaseDialog&)> next) {
    SpeechQueue* queue = services_.owner_tts_queue();
    if (!queue) return;
    // Shared between the speech request and the waiting thread, so it lives until the last of them
    // has let go of it, even if the dialog has gone.
    auto done = std::make_shared<Event>();
    try {
        queue->put(SpeechRequest::speak_blocking(_("Program catalog"), 56, done));
    } catch (...) {
        return;
    }
    // The speech worker sets the event in every case (spoken, cut short, not started in
    // time, or dropped at shut-down), so the waiter always ends.
    std::weak_ptr<ProgramDatabaseDialog*> token = alive_;
    // The wait has a thread of its own, as waiting on the GUI thread would freeze the window for
    // as long as the title is spoken.
    std::thread([done, token, next = std::move(next)] {
        done->wait();
        post_to_gui([token, next] {
            if (auto self = token.lock(); self && !(*self)->cancelled_) next(**self);
        });
    }).detach();
}

void ProgramDatabaseDialog::_after_title() {
    if (cancelled_) return;
    file_list_->SetFocus();
    // The row is selected 30 ms after the title, and the fallback looks 50 ms after that, so a
    // first record not yet spoken is said about 80 ms after the title's end.
    later(kAfterTitle, [](ProgramDatabaseDialog& d) { d.announce_and_select_first_item(); });
}

void ProgramDatabaseDialog::announce_and_select_first_item() {
    if (cancelled_ || file_list_->GetItemCount() == 0) return;
    file_list_->EnsureVisible(0);
    // Normally this raises the selection event, and _on_select speaks the record and sets
    // _initial_announce_done; the fallback then finds nothing to do.
    file_list_->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    file_list_->SetFocus();
    later(kFallbackDelay, [](ProgramDatabaseDialog& d) { d._fallback_announce(); });
}

// Makes sure the first record is heard once: it returns if _on_select has already spoken, selects
// row 0 if no row is selected, and speaks only if that did not raise the event either.
void ProgramDatabaseDialog::_fallback_announce() {
    if (cancelled_ || _initial_announce_done) return;
    long idx = selected_index();
    if (idx < 0 && file_list_->GetItemCount() > 0) {
        file_list_->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        idx = selected_index();
    }
    // Selecting the row may have spoken it already.
    if (_initial_announce_done || !valid_index(idx)) return;
    speak(catalog_record_text_with_hint(data_[static_cast<size_t>(idx)]));
    _initial_announce_done = true;
}

void ProgramDatabaseDialog::end_for_update() {
    // Set before the modal loop ends and never cleared here, so the loading and first-announcement
    // steps still queued return early although the object still exists.
    cancelled_ = true;
    if (IsModal()) EndModal(wxID_CANCEL);
}

// ---------------------------------------------------------------------------------------
// Selection, keys and the dialogs over the catalogue

long ProgramDatabaseDialog::selected_index() const {
    // -1 when no row is selected; valid_index turns that down along with rows past the end of
    // data_.
    return file_list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

bool ProgramDatabaseDialog::valid_index(long idx) const {
    return idx >= 0 && static_cast<size_t>(idx) < data_.size();
}

void ProgramDatabaseDialog::_on_select(wxListEvent& event) {
    const long idx = selected_index();
    if (valid_index(idx)) {
        speak(catalog_record_text_with_hint(data_[static_cast<size_t>(idx)]));
        // Tells the fallback that a record has been spoken, whether the dialog or the user
        // selected the row.
        _initial_announce_done = true;
    }
    // Called for an invalid index too, which clears the hint left by the previous row.
    _update_status_bar(idx);
    event.Skip();
}

void ProgramDatabaseDialog::_update_status_bar(long idx) {
    const bool hint = valid_index(idx) && catalog_instructions_address(data_[static_cast<size_t>(idx)]);
    status_label_->SetLabel(hint ? wxString::FromUTF8(_("Press F2 for instructions")) : wxString());
}

void ProgramDatabaseDialog::_on_activate(wxListEvent&) {
    const long idx = selected_index();
    if (!valid_index(idx)) return;
    // Copied before EndModal, so the choice is in place when ShowModal returns wxID_OK.
    selected_record_ = data_[static_cast<size_t>(idx)];
    EndModal(wxID_OK);
}

// Works in two steps, the event now and the queued request 10 ms later. Either the event or the
// queue may be absent, and then that step is left out.
void ProgramDatabaseDialog::_interrupt_speech() {
    try {
        if (Event* interrupt = services_.owner_tts_interrupt_event()) interrupt->set();
    } catch (...) {
    }
    later(kInterruptDelay, [](ProgramDatabaseDialog& d) {
        try {
            if (SpeechQueue* queue = d.services_.owner_tts_queue())
                queue->put(SpeechRequest::interrupt());
        } catch (...) {
        }
    });
}

void ProgramDatabaseDialog::_on_dialog_char_hook(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_CONTROL) {
        _interrupt_speech();
    } else if (key == 'M' && event.GetModifiers() == wxMOD_CONTROL) {
        _open_app_menu();
        return;
    }
    event.Skip();
}

void ProgramDatabaseDialog::_on_key_down(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const long idx = selected_index();
    const long count = file_list_->GetItemCount();
    // Not skipped, so the list does not handle the key as well. With a single row both keys are at
    // the boundary; with none, idx and count - 1 are both -1, so Down gives the tone and no speech
    // follows.
    if ((key == WXK_UP && idx == 0) || (key == WXK_DOWN && idx == count - 1)) {
        _play_boundary_sound();
        _speak_current_selection();
        return;
    }
    if (key == WXK_CONTROL) {
        _interrupt_speech();
        event.Skip();
        return;
    }
    if (key == WXK_F2) {
        // F2 on a record without an instructions address does nothing, and the key is still not
        // passed on.
        if (valid_index(idx)) {
            const CatalogRecord& record = data_[static_cast<size_t>(idx)];
            if (std::optional<std::string> address = catalog_instructions_address(record))
                _open_instructions(*address, record.name);
        }
        return;
    }
    if (key == WXK_ESCAPE) {
        if (IsModal()) EndModal(wxID_CANCEL);
        return;
    }
    // The interrupt event is set before the list gets the key, hence before the selection moves
    // and _on_select speaks the new record.
    if (Event* interrupt = services_.owner_tts_interrupt_event()) interrupt->set();
    event.Skip();
}

void ProgramDatabaseDialog::_play_boundary_sound() {
    try {
        sound_queue_.put(SoundRequest::sound(kBoundaryTone));
    } catch (...) {
    }
}

void ProgramDatabaseDialog::_speak_current_selection() {
    const long idx = selected_index();
    if (!valid_index(idx)) return;
    respeak_text_ = catalog_record_text_with_hint(data_[static_cast<size_t>(idx)]);
    // Starting a running timer again restarts it, so quick presses at the boundary give several
    // tones but the record once, 150 ms after the last press.
    respeak_timer_.StartOnce(static_cast<int>(kRespeakDelay.count()));
}

void ProgramDatabaseDialog::_open_app_menu() {
    if (!hooks_.open_application_menu) return;
    // True from the hook ends the catalogue with wxID_CANCEL; false keeps it open, and the title
    // and the current record are spoken so that the user knows where the focus is.
    if (hooks_.open_application_menu()) {
        if (IsModal()) EndModal(wxID_CANCEL);
        return;
    }
    file_list_->SetFocus();
    std::string message = _("Program catalog");
    const long idx = selected_index();
    if (valid_index(idx)) {
        const std::string item = catalog_record_text(data_[static_cast<size_t>(idx)]);
        if (!item.empty()) message += ". " + item;
    }
    speak(message);
}

void ProgramDatabaseDialog::_open_instructions(const std::string& address,
                                               const std::string& program_name) {
    if (!hooks_.show_instructions) return;
    hooks_.show_instructions(this, address, program_name.empty() ? _("Instructions") : program_name);
    file_list_->SetFocus();
    // The title comes first and the record follows from _after_catalog_title once it has ended.
    _speak_title_then([](ProgramDatabaseDialog& d) { d._after_catalog_title(); });
}

void ProgramDatabaseDialog::_after_catalog_title() {
    file_list_->SetFocus();
    // _speak_current_selection adds its own 150 ms to these 50, so the record is said about 200 ms
    // after the title.
    later(kAfterViewerTitle, [](ProgramDatabaseDialog& d) { d._speak_current_selection(); });
}

}  // namespace vornix
