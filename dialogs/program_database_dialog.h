// The spoken browser of the online program catalogue: a modal list of the catalogue's
// programs (name, author, year) in the collation order of names, loaded on a worker thread
// once the modal loop runs. After a load it tells which programs are new since the last
// visit, speaks its title and then the first program. Up and Down stop at the ends with the
// boundary tone, F2 reads a program's instructions, Enter chooses a program, Ctrl+M opens
// the application menu over it, Escape cancels and closing the window asks the application
// to close.
//
// Modal results: wxID_OK with selected_record() set; wxID_CANCEL after Escape, after a
// command chosen in the application menu, or when ended from outside (end_for_update);
// wxID_ABORT when the window was closed.
//
// Threads: GUI thread only, except the fetch hook, which runs on the loading worker. Every
// call the dialog posts or delays, and the worker's result, does nothing once the dialog
// has been destroyed; the worker itself is not stopped.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/requests.h"
#include "dialogs/catalog_records.h"
#include "dialogs/dialog_services.h"

class wxListCtrl;
class wxListEvent;
class wxStaticText;

namespace vornix {

class ProgramDatabaseDialog : public wxDialog {
public:
    struct Hooks {
        // Runs on the loading worker: returns the body of the catalogue, or throws a
        // std::exception whose text describes the failure in the interface language. It
        // may outlive the dialog, so it holds copies of all it reads. Without it the load
        // fails.
        std::function<std::string()> fetch_catalog;
        // GUI thread: the application menu over the main window, modal; true when a
        // command was chosen there (the command runs once this dialog has ended). Without
        // it Ctrl+M does nothing.
        std::function<bool()> open_application_menu;
        // GUI thread: shows the instructions text at `address` (as the catalogue gives it)
        // titled `title` over `owner`, modal, reading it aloud. Without it F2 does nothing.
        std::function<void(wxWindow* owner, const std::string& address, const std::string& title)>
            show_instructions;
    };

    // `services` speaks, lends its speech to error boxes and keeps the remembered
    // identifiers of the new-program notice in its settings; it must outlive the dialog.
    ProgramDatabaseDialog(wxWindow* parent, const std::string& title, DialogServices& services,
                          SoundQueue& sound_queue, Hooks hooks);
    ~ProgramDatabaseDialog() override;

    // The record chosen with Enter; none before.
    const std::optional<CatalogRecord>& selected_record() const { return selected_record_; }
    // The loaded records, in the order of the rows.
    const std::vector<CatalogRecord>& records() const { return data_; }
    // Whether a load has finished and the list shows its result.
    bool loaded() const { return loaded_; }

    // Ends the dialog from outside (a found update takes its place) with wxID_CANCEL; from
    // then on the loading chain stays quiet.
    void end_for_update();
    bool cancelled() const { return cancelled_; }

    // Selects and focuses the first row, which is then spoken; the record is spoken by a
    // fallback 50 ms later when the list did not report the selection.
    void announce_and_select_first_item();

    wxListCtrl* file_list() const { return file_list_; }
    wxStaticText* status_label() const { return status_label_; }

private:
    void _load_catalog_async();
    // The worker's result, on the GUI thread: `error` is the failure's description.
    void _on_loaded(std::vector<CatalogRecord> records, std::optional<std::string> error);
    void _finish(std::vector<CatalogRecord> records);
    void _populate();
    void _check_and_notify_new_catalog_items();
    // The title spoken as blocking speech, then `next` on the GUI thread while the dialog
    // lives and has not been ended from outside.
    void _speak_title_then(std::function<void(ProgramDatabaseDialog&)> next);
    void _after_title();
    void _fallback_announce();

    void _on_select(wxListEvent& event);
    void _on_activate(wxListEvent& event);
    void _on_key_down(wxKeyEvent& event);
    void _on_dialog_char_hook(wxKeyEvent& event);
    void _open_app_menu();
    void _open_instructions(const std::string& address, const std::string& program_name);
    void _after_catalog_title();
    void _update_status_bar(long idx);
    void _play_boundary_sound();
    void _speak_current_selection();
    // Ctrl stops the speech: the interrupt event at once, "INTERRUPT" 10 ms later.
    void _interrupt_speech();

    void speak(const std::string& text);
    long selected_index() const;
    bool valid_index(long idx) const;
    // Runs `call` on the GUI thread after `delay`, while the dialog lives.
    void later(std::chrono::milliseconds delay, std::function<void(ProgramDatabaseDialog&)> call);

    DialogServices& services_;
    SoundQueue& sound_queue_;
    Hooks hooks_;
    std::optional<CatalogRecord> selected_record_;
    std::vector<CatalogRecord> data_;
    bool loaded_ = false;
    bool _initial_announce_done = false;
    bool cancelled_ = false;
    wxListCtrl* file_list_ = nullptr;
    wxStaticText* status_label_ = nullptr;
    wxTimer respeak_timer_;
    std::string respeak_text_;
    std::shared_ptr<ProgramDatabaseDialog*> alive_;
};

}  // namespace vornix
