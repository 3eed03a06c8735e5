// The main window as the view of the catalogue (CatalogView): the catalogue browser with
// its application menu and its instructions, and whether the window is free for a
// hand-over.
#include <wx/dialog.h>

#include "app/my_frame.h"
#include "dialogs/error_box.h"
#include "dialogs/program_database_dialog.h"
#include "dialogs/text_viewer_dialog.h"
#include "net/https_client.h"
#include "net/outside_address.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

CatalogBrowse MyFrame::browse_catalog(const std::string& catalog_url) {
    ProgramDatabaseDialog::Hooks hooks;
    // On the browser's loading worker: the address was taken on the GUI thread.
    hooks.fetch_catalog = [catalog_url] {
        HttpsRequest request;
        request.url = catalog_url;
        request.kind = ResponseKind::catalogue;
        request.timeout = CatalogCommand::kCatalogueTimeout;
        request.connect_timeout = CatalogCommand::kCatalogueTimeout;
        HttpsResponse response = https_fetch(request);
        if (!response.ok()) throw std::runtime_error(response.error);
        return std::move(response.body);
    };
    // Set when a command was chosen in the catalogue's own application menu; it runs once
    // the catalogue has gone.
    auto command_chosen = std::make_shared<bool>(false);
    hooks.open_application_menu = [this, command_chosen] {
        return *command_chosen = _run_application_menu() == wxID_OK;
    };
    // F2: the instructions in the text viewer, read aloud at once; relative addresses lie
    // in the catalogue's programs folder.
    hooks.show_instructions = [this, programs_folder = server_address(services_->settings(), PROGRAMS_FOLDER_PATH)](
                                  wxWindow* owner, const std::string& address, const std::string& title) {
        Event* interrupt = services_->tts_interrupt_event();
        if (!interrupt) return;  // closing: the speech has gone
        TextViewerDialog::Options options;
        options.text_url = address;
        options.base_url_prefix = programs_folder;
        options.pronunciation_map = pronunciation_map;
        options.auto_read = true;
        TextViewerDialog viewer(owner, title, services_->tts_queue(), *interrupt, services_->sound_queue(),
                                std::move(options));
        viewer.ShowModal();
    };
    int result = wxID_CANCEL;
    std::optional<CatalogRecord> record;
    {
        ProgramDatabaseDialog dialog(this, _("Program catalog"), *services_, services_->sound_queue(),
                                     std::move(hooks));
        _startup_modal_dlg = &dialog;
        result = dialog.ShowModal();
        _startup_modal_dlg = nullptr;
        record = dialog.selected_record();
    }
    CatalogBrowse browse;
    browse.command_chosen = *command_chosen;
    // The start-up screen is over, whoever opened the catalogue and however it ended; the
    // start-up's "Ready" stays unsaid when the catalogue was that screen.
    browse.was_startup_screen = run_ && !run_->startup_released();
    if (run_) run_->release_startup();
    if (updates_->startup_dialog_ended()) {
        browse.ended = CatalogBrowse::Ended::closed_for_update;
    } else if (result == wxID_ABORT) {
        browse.ended = CatalogBrowse::Ended::window_closed;
    } else if (result == wxID_OK && record) {
        browse.ended = CatalogBrowse::Ended::chosen;
        browse.record_url = record->url;
    }
    return browse;
}

void MyFrame::show_error_then(const std::string& message, std::function<void()> then) {
    show_accessible_error(this, message, std::nullopt, std::move(then));
}

bool MyFrame::_main_window_free() const {
    // A question spoken before its box appears, or the save that answers it.
    if (program_files_->question_open()) return false;
    // The first-start question keeps the window disabled until it has been answered.
    if (!IsEnabled()) return false;
    if (updates_->busy()) return false;
    // A save is confirmed a moment after it: the opening's sentence would cut that short.
    if (program_files_->confirming_save()) return false;
    if (accessible_box_pending()) return false;
    // Every dialog of this window lives on the stack of the call that shows it modally: one
    // that exists is up, or its caller has not yet done what its answer asks for (a Save as
    // writes the editor's program once its loop has returned), even when it is no longer
    // modal or shown.
    for (wxWindow* window : wxTopLevelWindows)
        if (dynamic_cast<wxDialog*>(window) && !window->IsBeingDeleted()) return false;
    return true;
}

}  // namespace vornix
