// Updates (update_commands.h) over UpdateView: the checks, the offer and its installer, the
// post-update notice and the usage events. The network work runs on the workers of
// UpdateTasks; the GUI thread only asks and is answered by posted calls, and the spoken
// questions never hold it.
#include "app/update_commands.h"

#include <filesystem>
#include <variant>

#include "app/settings.h"
#include "app/usage_events.h"
#include "common/format.h"
#include "common/gui_post.h"
#include "common/i18n.h"
#include "net/outside_address.h"
#include "updates/release_key.h"

namespace vornix {

namespace {

// The offer's box appears once its question has been heard, or after this long.
constexpr std::chrono::milliseconds kQuestionSpeechLimit{2000};
// The latest-version box and the installer's download wait this long for their speech.
constexpr std::chrono::milliseconds kNoticeSpeechLimit{1500};
// The post-update box appears once the notice has been spoken, or after this long.
constexpr std::chrono::milliseconds kPostUpdateSpeechLimit{2000};

const char* const UPDATE_TITLE = N_("Update");

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

UpdateCommands::UpdateCommands(Services services, UpdateView& view)
    : services_(std::move(services)),
      view_(view),
      tasks_(std::make_unique<UpdateTasks>()),
      alive_(std::make_shared<UpdateCommands*>(this)) {
    if (!services_.search)
        services_.search = [tasks = tasks_.get()](UpdateTasks::SearchPlan plan,
                                                  std::function<void(UpdateSearchOutcome)> done) {
            tasks->search(std::move(plan), std::move(done));
        };
    if (!services_.send_usage)
        services_.send_usage = [](const Settings& settings, const std::string& action, const std::string& data) {
            return send_usage_event(settings, action, data);
        };
}

UpdateCommands::~UpdateCommands() { close(); }

void UpdateCommands::close() {
    alive_.reset();
    // The update searches and an installer's download are cut short; nothing is started
    // once the window has gone.
    if (tasks_) tasks_->stop();
}

void UpdateCommands::post(std::function<void(UpdateCommands&)> call) {
    post_to_gui([token = std::weak_ptr<UpdateCommands*>(alive_), call = std::move(call)] {
        if (auto self = token.lock()) call(**self);
    });
}

void UpdateCommands::interrupt_speech() {
    try {
        services_.tts_queue->put(SpeechRequest::interrupt());
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------
// Searching

void UpdateCommands::search(
    std::function<void(UpdateCommands&, UpdateSearchOutcome, const std::string&)> on_outcome) {
    // The worker gets copies: the settings dialog may replace the settings meanwhile.
    const Settings& settings = *services_.settings;
    UpdateTasks::SearchPlan plan;
    plan.server_base = server_base_address(settings);
    plan.update_channel = read_setting(settings, setting::update_channel);
    plan.app_version = services_.app_version;
    std::weak_ptr<UpdateCommands*> token = alive_;
    const std::string base = plan.server_base;
    services_.search(std::move(plan), [token, base, on_outcome](UpdateSearchOutcome outcome) {
        post_to_gui([token, base, on_outcome, outcome = std::move(outcome)]() mutable {
            if (auto self = token.lock()) on_outcome(**self, std::move(outcome), base);
        });
    });
}

void UpdateCommands::check_silently() {
    try {
        // Silent: only a newer version is ever heard of.
        search([](UpdateCommands& u, UpdateSearchOutcome outcome, const std::string& base) {
            if (const auto* candidate = std::get_if<UpdateCandidate>(&outcome))
                u.startup_candidate_found(candidate->candidate_version, base + candidate->installer_path);
        });
    } catch (...) {
        // A check that cannot start is as silent as one that fails.
    }
}

void UpdateCommands::startup_candidate_found(const std::string& candidate_version,
                                             const std::string& installer_url) {
    // The user is answering an offer already (from Ctrl+U): it is not asked twice.
    if (offer_active_) return;
    pending_ = std::make_pair(candidate_version, installer_url);
    // The opening command posts the offer once the dialog's modal loop has returned.
    startup_dialog_ended_ = true;
    if (view_.end_startup_dialog()) return;
    startup_dialog_ended_ = false;
    auto args = std::move(pending_);
    pending_.reset();
    if (args) offer(args->first, args->second);
}

bool UpdateCommands::offer_after_startup_dialog() {
    if (!startup_dialog_ended_) return false;
    startup_dialog_ended_ = false;
    auto args = std::move(pending_);
    pending_.reset();
    if (args) post([args = *args](UpdateCommands& u) { u.offer(args.first, args.second); });
    return true;
}

void UpdateCommands::check_now() {
    if (installing_) {
        view_.say(_("Installing, please wait."));
        return;
    }
    // An offer on its way to its box, or a search already asked: its answer comes.
    if (offer_active_ || manual_check_running_) return;
    // Until its answer has been given (its box closed, or the offer taken over), a second
    // Ctrl+U adds nothing.
    manual_check_running_ = true;
    search([](UpdateCommands& u, UpdateSearchOutcome outcome, const std::string& base) {
        u.manual_outcome(std::move(outcome), base);
    });
}

void UpdateCommands::manual_outcome(UpdateSearchOutcome outcome, const std::string& server_base) {
    const std::string title = _(UPDATE_TITLE);
    std::weak_ptr<UpdateCommands*> token = alive_;
    auto show_error = [this, &title, token](const std::string& message) {
        view_.show_error_titled_then(message, title, [token] {
            if (auto self = token.lock()) (*self)->manual_check_running_ = false;
        });
    };
    std::visit(Overloaded{
                   [&](const UpdateFetchFailed& failed) {
                       show_error(format_message(_("Unable to check for updates: %s"), {failed.error}));
                   },
                   [&](const UpdateVersionInvalid&) { show_error(_("Invalid version number format on the server.")); },
                   [&](const UpdateComparisonFailed&) { show_error(_("Error comparing versions.")); },
                   [&](const NoNewerVersion&) { announce_latest_version(); },
                   [&](const UpdateCandidate& candidate) {
                       manual_check_running_ = false;
                       offer(candidate.candidate_version, server_base + candidate.installer_path);
                   },
               },
               outcome);
}

CtrlWatch* UpdateCommands::start_ctrl_watch() {
    ctrl_watch_ = view_.watch_ctrl();
    return ctrl_watch_.get();
}

void UpdateCommands::stop_ctrl_watch(CtrlWatch* watch) {
    // Only the watch of the speech that has ended: a later question may have its own.
    if (ctrl_watch_.get() == watch) ctrl_watch_.reset();
}

void UpdateCommands::announce_latest_version() {
    const std::string message =
        format_message(_("You are using the latest version %s."), {services_.app_version});
    CtrlWatch* watch = start_ctrl_watch();
    view_.speak_then(message + " " + _("Press Enter."), kNoticeSpeechLimit, [this, message, watch] {
        stop_ctrl_watch(watch);
        view_.show_latest_version(message);
        manual_check_running_ = false;
        post([](UpdateCommands& u) { u.view_.back_to_interactive(true, true, {}); });
    });
}

// ---------------------------------------------------------------------------------------
// The offer

void UpdateCommands::offer(const std::string& candidate_version, const std::string& installer_url) {
    if (offer_active_) return;
    offer_active_ = true;
    interrupt_speech();
    const std::string question =
        format_message(_("A new version %s is available. Do you want to install it?"), {candidate_version});
    CtrlWatch* watch = start_ctrl_watch();
    view_.speak_then(question + " " + _("Press Enter for Yes or Escape for No."), kQuestionSpeechLimit,
                     [this, question, installer_url, watch] {
                         stop_ctrl_watch(watch);
                         ask(question, installer_url);
                     });
}

void UpdateCommands::ask(const std::string& question, const std::string& installer_url) {
    if (!view_.ask_to_install(question)) {
        offer_active_ = false;
        post([](UpdateCommands& u) { u.view_.back_to_interactive(true, true, {}); });
        return;
    }
    install(installer_url);
}

void UpdateCommands::install(const std::string& installer_url) {
    installing_ = true;
    interrupt_speech();
    view_.speak_then(_("Installing, please wait."), kNoticeSpeechLimit, [this, installer_url] {
        InstallerPlan plan;
        plan.installer_url = installer_url;
        plan.public_key = installer_public_key(read_setting(*services_.settings, setting::update_public_key));
        std::error_code no_temp;
        plan.download_parent = std::filesystem::temp_directory_path(no_temp).string();
        if (no_temp) plan.download_parent = "/tmp";
        std::weak_ptr<UpdateCommands*> token = alive_;
        tasks_->install(std::move(plan), [token](InstallerResult result) {
            post_to_gui([token, result = std::move(result)] {
                if (auto self = token.lock()) (*self)->installer_result(result);
            });
        });
    });
}

void UpdateCommands::installer_result(const InstallerResult& result) {
    installing_ = false;
    offer_active_ = false;
    if (result.started) {
        // The installer runs on its own; the application closes as the close button does,
        // so a modified program is offered for saving first.
        post([](UpdateCommands& u) { u.view_.close_window(); });
        return;
    }
    view_.show_error_titled(format_message(_("Error downloading or launching the installer: %s"), {result.error}),
                            _(UPDATE_TITLE));
}

// ---------------------------------------------------------------------------------------
// The first start after an update

void UpdateCommands::show_post_update_notice() {
    // After a restart by the installer the window may have come up behind another one.
    if (services_.post_update_restart) view_.bring_to_front();
    const std::string message =
        format_message(_("The application has been successfully updated to version %s."), {services_.app_version});
    // The window takes no input and no focus from before the notice is spoken until its box
    // has been closed.
    view_.set_window_enabled(false);
    // Meanwhile interactive mode's first announcement does not wait for its speech.
    const bool guard_before = view_.set_startup_speech_guard(true);
    interrupt_speech();
    // No key cuts the notice short: it is two sentences, and the box follows it.
    view_.speak_then(message + " " + _("Press Enter."), kPostUpdateSpeechLimit, [this, message, guard_before] {
        const bool closed = view_.show_update_notice(message);
        view_.set_window_enabled(true);
        Settings& settings = *services_.settings;
        // Cleared only once the box has been closed: a start that ends before shows the
        // notice again. A file that cannot be written is reported by the save itself.
        if (closed) {
            write_setting(settings, setting::first_run_after_update, false);
            if (services_.save_settings) services_.save_settings();
        }
        view_.set_startup_speech_guard(guard_before);
        // The start-up screen comes even when the box failed, so that the start does not
        // stop half-way; interactive mode's own start-up announcement has been made or left
        // out already, so only the mode is heard.
        const std::string startup_action = get_startup_action(settings);
        if (startup_action == "menu" || startup_action == "catalog")
            post([startup_action](UpdateCommands& u) { u.view_.open_startup_screen(startup_action); });
        else
            post([](UpdateCommands& u) { u.view_.back_to_interactive(true, false, {}); });
    });
}

// ---------------------------------------------------------------------------------------
// Usage events

void UpdateCommands::report_usage(const std::string& action, const std::string& data) {
    // Sent on a thread of its own with the settings of this moment.
    const bool started = services_.send_usage(*services_.settings, action, data);
    if (usage_observer_) usage_observer_(action, started);
}

}  // namespace vornix
