// The program catalogue command (catalog_command.h) over CatalogView.
#include "app/catalog_command.h"

#include <thread>

#include "common/format.h"
#include "common/gui_post.h"
#include "common/i18n.h"
#include "common/text.h"
#include "net/https_client.h"
#include "net/outside_address.h"

namespace vornix {

namespace {

// The program at `url`, fetched on the calling thread (a worker); a failure is thrown with
// its translated description.
std::string fetch_program_or_throw(const std::string& url) {
    HttpsRequest request;
    request.url = url;
    request.kind = ResponseKind::program;
    request.timeout = CatalogCommand::kProgramTimeout;
    request.connect_timeout = std::min(CatalogCommand::kProgramTimeout, CatalogCommand::kCatalogueTimeout);
    HttpsResponse response = https_fetch(request);
    if (!response.ok()) throw std::runtime_error(response.error);
    return std::move(response.body);
}

HandoverQueue::Host handover_host(CatalogView& view, std::weak_ptr<CatalogCommand*> token,
                                  const CatalogCommand::Services& services) {
    HandoverQueue::Host host;
    host.window_free = [&view] { return view.window_free(); };
    host.call_later = [token, later = services.call_later](std::chrono::milliseconds delay,
                                                           std::function<void()> call) {
        auto guarded = [token, call = std::move(call)] {
            if (token.lock()) call();
        };
        if (later)
            later(delay, std::move(guarded));
        else
            post_to_gui_later(delay, std::move(guarded));
    };
    return host;
}

}  // namespace

CatalogCommand::CatalogCommand(Services services, CatalogView& view)
    : services_(std::move(services)),
      view_(view),
      alive_(std::make_shared<CatalogCommand*>(this)),
      handovers_(handover_host(view, alive_, services_)) {
    if (!services_.fetch_program) services_.fetch_program = fetch_program_or_throw;
}

CatalogCommand::~CatalogCommand() { close(); }

void CatalogCommand::close() { alive_.reset(); }

void CatalogCommand::post(std::function<void(CatalogCommand&)> call) {
    post_to_gui([token = std::weak_ptr<CatalogCommand*>(alive_), call = std::move(call)] {
        if (auto self = token.lock()) call(**self);
    });
}

void CatalogCommand::open() {
    // Taken here: the browser's worker must not read the settings, which the GUI thread
    // may replace.
    const CatalogBrowse browse = view_.browse_catalog(server_address(*services_.settings, CATALOGUE_PATH));
    switch (browse.ended) {
        case CatalogBrowse::Ended::closed_for_update:
            // The update check closed the catalogue to offer a newer version: the offer is
            // all that follows, whatever the catalogue's result.
            view_.offer_pending_update();
            return;
        case CatalogBrowse::Ended::window_closed:
            // Closing the catalogue's window closes the application.
            view_.close_window();
            return;
        case CatalogBrowse::Ended::chosen: {
            const std::string file_url = u32_to_utf8(strip(utf8_to_u32(browse.record_url)));
            if (file_url.empty()) {
                view_.notify_then(_("ERROR: Record has no URL."),
                                  [this] { view_.back_to_interactive(true, true, {}); });
                return;
            }
            download_and_open(file_url);
            return;
        }
        case CatalogBrowse::Ended::cancelled:
            break;
    }
    view_.return_from_dialog(browse.command_chosen, !browse.was_startup_screen);
}

void CatalogCommand::report_download_error(const std::string& description) {
    std::weak_ptr<CatalogCommand*> token = alive_;
    // Interactive mode is announced once the box has been answered, so that its speech does
    // not cut the error short.
    view_.show_error_then(format_message(_("ERROR downloading from catalog: %s"), {description}), [token] {
        if (auto self = token.lock()) (*self)->view_.back_to_interactive(true, true, {});
    });
}

void CatalogCommand::download_and_open(const std::string& file_url) {
    const std::string programs_folder = server_address(*services_.settings, PROGRAMS_FOLDER_PATH);
    std::optional<CatalogDownloadPlan> plan = plan_catalog_download(file_url, programs_folder);
    if (!plan) {
        report_download_error(format_message(_("the address %s is not a safe HTTPS address"), {file_url}));
        return;
    }
    std::weak_ptr<CatalogCommand*> token = alive_;
    std::thread([token, fetch = services_.fetch_program, plan = std::move(*plan)] {
        std::string body;
        try {
            body = fetch(plan.final_url);
        } catch (const std::exception& error) {
            post_to_gui([token, description = std::string(error.what())] {
                if (auto self = token.lock()) (*self)->report_download_error(description);
            });
            return;
        }
        post_to_gui([token, plan, body = std::move(body)]() mutable {
            auto self = token.lock();
            if (!self) return;
            CatalogCommand& owner = **self;
            owner.view_.report_usage("play_game", plan.usage_data);
            // Not opened under a dialog, whose answer could then write over the downloaded
            // program or lose what the dialog was for, nor over the question of a download
            // that finished before: it waits for its turn.
            owner.handovers_.add([&owner, body = std::move(body), opener = plan.opener]() mutable {
                owner.open_download(std::move(body), opener);
            });
        });
    }).detach();
}

void CatalogCommand::open_download(std::string bytes, CatalogOpener opener) {
    if (view_.program_running()) {
        // Its program and its run thread are left alone: nothing is replaced under a run.
        view_.show_error(_("A program is running: the program from the catalog was not opened."));
        handovers_.finish();
        return;
    }
    // Asked once the bytes are here, just before they replace the editor's program, so that
    // changes made while the download ran are offered for saving too. Escape discards them.
    view_.offer_save_before_replacing(
        [this, bytes = std::move(bytes), opener] {
            const Settings& settings = *services_.settings;
            const bool suppress_errors = read_setting(settings, setting::suppress_load_errors_after_loading);
            const bool run_now = read_setting(settings, setting::run_after_open_from_catalog);
            CatalogOpening opening = open_catalog_download(bytes, opener, suppress_errors);
            if (opening.erase_output) view_.erase_output();
            std::weak_ptr<CatalogCommand*> token = alive_;
            // Taken before `opening` moves into the continuation.
            std::string editor_text = opening.editor_text;
            std::optional<std::vector<VornixBasicLine>> lines = opening.lines;
            // The downloaded program has no file: a later save asks for a name.
            view_.install_program(
                std::move(editor_text), std::move(lines), std::nullopt, _("ERROR parsing file: %s"),
                [token, opening = std::move(opening), run_now](bool installed) mutable {
                    auto self = token.lock();
                    if (!self) return;
                    if (!installed) {
                        (*self)->handovers_.finish();
                        return;
                    }
                    (*self)->announce_opening(std::move(opening), run_now);
                });
        },
        [this] { handovers_.finish(); });
}

void CatalogCommand::announce_opening(CatalogOpening opening, bool run_now) {
    std::weak_ptr<CatalogCommand*> token = alive_;
    const bool read_later = opening.run_setting_read_after_sentence;
    // The sentence first: interactive mode's "Ready" waits behind it.
    view_.speak_then_heard(opening.sentence, [token, errors = std::move(opening.errors), run_now, read_later] {
        auto self = token.lock();
        if (!self) return;
        (*self)->speak_errors(errors, [token, run_now, read_later] {
            auto self = token.lock();
            if (!self) return;
            CatalogCommand& owner = **self;
            const bool run =
                read_later ? read_setting(*owner.services_.settings, setting::run_after_open_from_catalog) : run_now;
            // The next download is handed over after this one's run has started, or once its
            // mode has been heard: its sentence would cut that off.
            if (run) {
                owner.view_.start_run();
                owner.post([](CatalogCommand& c) { c.handovers_.finish(); });
            } else {
                owner.post([](CatalogCommand& c) {
                    c.view_.back_to_interactive(true, true, [&c] { c.handovers_.finish(); });
                });
            }
        });
    });
    // Interactive mode at once, quietly: its "Ready" is heard at the end of the opening.
    view_.back_to_interactive(false, false, {});
}

void CatalogCommand::speak_errors(std::vector<std::string> errors, std::function<void()> then) {
    if (errors.empty()) {
        then();
        return;
    }
    const std::string error = errors.front();
    errors.erase(errors.begin());
    std::weak_ptr<CatalogCommand*> token = alive_;
    // Each error is heard whole (or cut short by a key) before the next one.
    services_.tts_queue->put(SpeechRequest::speak_purge_with_handle(
        error, {}, [token, errors = std::move(errors), then = std::move(then)]() mutable {
            if (auto self = token.lock()) (*self)->speak_errors(std::move(errors), std::move(then));
        }));
    view_.append_output(" - " + error + "\n");
}

}  // namespace vornix
