// The program catalogue command over the main window: the catalogue browser, the download
// of the chosen program on a thread of its own, its hand-over once the user is back in the
// main window (one download after the other), the save question when it would replace a
// modified program, and its opening in the editor and the interpreter through the program
// files' installer, spoken, and run when the settings say so.
//
// Threads: GUI thread, except the loading worker of the browser and the download thread,
// which work on copies of the settings values they need (the settings dialog may replace
// the settings meanwhile) and reach the window only through posted calls that check its
// alive token.
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <thread>

#include "app/catalog_opening.h"
#include "app/my_frame.h"
#include "common/format.h"
#include "common/gui_post.h"
#include "common/text.h"
#include "dialogs/error_box.h"
#include "dialogs/program_database_dialog.h"
#include "dialogs/text_viewer_dialog.h"
#include "net/https_client.h"
#include "net/outside_address.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

// The catalogue: 10 s to connect and to wait for its bytes.
constexpr std::chrono::milliseconds kCatalogueTimeout{10000};
// A program: 20 s in all.
constexpr std::chrono::milliseconds kProgramTimeout{20000};

// The body at `url`, fetched on the calling thread (a worker); a failure is thrown with its
// translated description.
std::string fetch_or_throw(const std::string& url, ResponseKind kind,
                           std::chrono::milliseconds timeout) {
    HttpsRequest request;
    request.url = url;
    request.kind = kind;
    request.timeout = timeout;
    request.connect_timeout = std::min(timeout, kCatalogueTimeout);
    HttpsResponse response = https_fetch(request);
    if (!response.ok()) throw std::runtime_error(response.error);
    return std::move(response.body);
}

}  // namespace

void MyFrame::on_open_program_database() {
    // Taken here: the worker must not read the settings, which the GUI thread may replace.
    const std::string catalog_url = server_address(services_->settings(), CATALOGUE_PATH);
    ProgramDatabaseDialog::Hooks hooks;
    hooks.fetch_catalog = [catalog_url] {
        return fetch_or_throw(catalog_url, ResponseKind::catalogue, kCatalogueTimeout);
    };
    // Set when a command was chosen in the catalogue's own application menu; it runs once
    // the catalogue has gone.
    auto command_chosen = std::make_shared<bool>(false);
    hooks.open_application_menu = [this, command_chosen] {
        return *command_chosen = _run_application_menu() == wxID_OK;
    };
    // F2: the instructions in the text viewer, read aloud at once; relative addresses lie
    // in the catalogue's programs folder.
    hooks.show_instructions = [this, programs_folder = server_address(services_->settings(),
                                                                      PROGRAMS_FOLDER_PATH)](
                                  wxWindow* owner, const std::string& address, const std::string& title) {
        Event* interrupt = services_->tts_interrupt_event();
        if (!interrupt) return;  // closing: the speech has gone
        TextViewerDialog::Options options;
        options.text_url = address;
        options.base_url_prefix = programs_folder;
        options.pronunciation_map = pronunciation_map;
        options.auto_read = true;
        TextViewerDialog viewer(owner, title, services_->tts_queue(), *interrupt,
                                services_->sound_queue(), std::move(options));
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
    // The start-up screen is over, whoever opened the catalogue and however it ended; the
    // start-up's "Ready" stays unsaid when the catalogue was that screen.
    const bool was_startup_screen = run_ && !run_->startup_released();
    if (run_) run_->release_startup();
    if (_startup_dialog_closed_for_update) {
        // The update check closed the catalogue to offer a newer version: the offer is all
        // that follows, whatever the catalogue's result.
        _post_pending_update_offer();
        return;
    }
    if (result == wxID_ABORT) {
        // Closing the catalogue's window closes the application.
        Close();
        return;
    }
    if (result == wxID_OK && record) {
        const std::string file_url = u32_to_utf8(strip(utf8_to_u32(record->url)));
        if (file_url.empty()) {
            notify(_("ERROR: Record has no URL."), [this] { _reset_to_conversational_mode(); });
            return;
        }
        _download_and_open_from_url(file_url);
        return;
    }
    _return_from_dialog(*command_chosen, !was_startup_screen);
}

void MyFrame::_report_catalog_download_error(const std::string& description) {
    std::weak_ptr<MyFrame*> token = alive_;
    // Interactive mode is announced once the box has been answered, so that its speech does
    // not cut the error short.
    show_accessible_error(this, format_message(_("ERROR downloading from catalog: %s"), {description}),
                          std::nullopt, [token] {
                              if (auto self = token.lock()) (*self)->_reset_to_conversational_mode();
                          });
}

void MyFrame::_download_and_open_from_url(const std::string& file_url) {
    const std::string programs_folder = server_address(services_->settings(), PROGRAMS_FOLDER_PATH);
    std::optional<CatalogDownloadPlan> plan = plan_catalog_download(file_url, programs_folder);
    if (!plan) {
        _report_catalog_download_error(
            format_message(_("the address %s is not a safe HTTPS address"), {file_url}));
        return;
    }
    std::weak_ptr<MyFrame*> token = alive_;
    std::thread([token, plan = std::move(*plan)] {
        std::string body;
        try {
            body = fetch_or_throw(plan.final_url, ResponseKind::program, kProgramTimeout);
        } catch (const std::exception& error) {
            post_to_gui([token, description = std::string(error.what())] {
                if (auto self = token.lock()) (*self)->_report_catalog_download_error(description);
            });
            return;
        }
        post_to_gui([token, plan, body = std::move(body)]() mutable {
            auto self = token.lock();
            if (!self) return;
            MyFrame& frame = **self;
            frame.send_analytics("play_game", plan.usage_data);
            // Not opened under a dialog, whose answer could then write over the downloaded
            // program or lose what the dialog was for, nor over the question of a download
            // that finished before: it waits for its turn.
            frame._catalog_handovers().add(
                [&frame, body = std::move(body), opener = plan.opener]() mutable {
                    frame._open_catalog_download(std::move(body), opener);
                });
        });
    }).detach();
}

HandoverQueue& MyFrame::_catalog_handovers() {
    if (!catalog_handovers_) {
        HandoverQueue::Host host;
        host.window_free = [this] { return _main_window_free(); };
        host.call_later = [this](std::chrono::milliseconds delay, std::function<void()> call) {
            post_to_gui_later(delay, [token = std::weak_ptr<MyFrame*>(alive_), call = std::move(call)] {
                if (token.lock()) call();
            });
        };
        catalog_handovers_ = std::make_unique<HandoverQueue>(std::move(host));
    }
    return *catalog_handovers_;
}

bool MyFrame::_main_window_free() const {
    // A question spoken before its box appears, or the save that answers it.
    if (_close_prompt_active) return false;
    // The first-start question keeps the window disabled until it has been answered.
    if (!IsEnabled()) return false;
    if (update_offer_active_ || update_installing_) return false;
    // A save is confirmed a moment after it: the opening's sentence would cut that short.
    if (saves_being_confirmed_ > 0) return false;
    if (accessible_box_pending()) return false;
    // Every dialog of this window lives on the stack of the call that shows it modally: one
    // that exists is up, or its caller has not yet done what its answer asks for (a Save as
    // writes the editor's program once its loop has returned), even when it is no longer
    // modal or shown.
    for (wxWindow* window : wxTopLevelWindows)
        if (dynamic_cast<wxDialog*>(window) && !window->IsBeingDeleted()) return false;
    return true;
}

void MyFrame::_open_catalog_download(std::string bytes, CatalogOpener opener) {
    if (run_->program_running()) {
        // Its program and its run thread are left alone: nothing is replaced under a run.
        show_error_dialog(_("A program is running: the program from the catalog was not opened."));
        _catalog_handovers().finish();
        return;
    }
    // Asked once the bytes are here, just before they replace the editor's program, so that
    // changes made while the download ran are offered for saving too. Escape discards them.
    _offer_save_before_replacing(
        [this, bytes = std::move(bytes), opener] {
        const Settings& settings = services_->settings();
        const bool suppress_errors = read_setting(settings, setting::suppress_load_errors_after_loading);
        const bool run_now = read_setting(settings, setting::run_after_open_from_catalog);
        CatalogOpening opening = open_catalog_download(bytes, opener, suppress_errors);
        if (opening.erase_output) _erase_output();
        std::weak_ptr<MyFrame*> token = alive_;
        // Taken before `opening` moves into the continuation.
        std::string editor_text = opening.editor_text;
        std::optional<std::vector<VornixBasicLine>> lines = opening.lines;
        // The downloaded program has no file: a later save asks for a name.
        install_program(
            std::move(editor_text), std::move(lines), std::nullopt, _("ERROR parsing file: %s"),
            [token, opening = std::move(opening), run_now](bool installed) mutable {
                auto self = token.lock();
                if (!self) return;
                if (!installed) {
                    (*self)->_catalog_handovers().finish();
                    return;
                }
                (*self)->_announce_catalog_opening(std::move(opening), run_now);
            });
        },
        [this] { _catalog_handovers().finish(); });
}

void MyFrame::_announce_catalog_opening(CatalogOpening opening, bool run_now) {
    std::weak_ptr<MyFrame*> token = alive_;
    const bool read_later = opening.run_setting_read_after_sentence;
    // The sentence first: interactive mode's "Ready" waits behind it.
    _speak_nonblocking_with_done(
        opening.sentence, [token, errors = std::move(opening.errors), run_now, read_later] {
            auto self = token.lock();
            if (!self) return;
            (*self)->_speak_catalog_errors(errors, [token, run_now, read_later] {
                auto self = token.lock();
                if (!self) return;
                MyFrame& frame = **self;
                const bool run = read_later ? read_setting(frame.services_->settings(),
                                                           setting::run_after_open_from_catalog)
                                            : run_now;
                // The next download is handed over after this one's run has started, or
                // once its mode has been heard: its sentence would cut that off.
                if (run) {
                    frame._trigger_run_from_thread();
                    frame.post_to_frame([](MyFrame& f) { f._catalog_handovers().finish(); });
                } else {
                    frame.post_to_frame([](MyFrame& f) {
                        f._reset_to_conversational_mode(true, true, [&f] { f._catalog_handovers().finish(); });
                    });
                }
            });
        });
    // Interactive mode at once, quietly: its "Ready" is heard at the end of the opening.
    _reset_to_conversational_mode(false, false);
}

void MyFrame::_speak_catalog_errors(std::vector<std::string> errors, std::function<void()> then) {
    if (errors.empty()) {
        then();
        return;
    }
    const std::string error = errors.front();
    errors.erase(errors.begin());
    std::weak_ptr<MyFrame*> token = alive_;
    // Each error is heard whole (or cut short by a key) before the next one.
    services_->tts_queue().put(SpeechRequest::speak_purge_with_handle(
        error, {}, [token, errors = std::move(errors), then = std::move(then)]() mutable {
            if (auto self = token.lock()) (*self)->_speak_catalog_errors(std::move(errors), std::move(then));
        }));
    simple_append(" - " + error + "\n");
}

}  // namespace vornix
