// Updates, without a window: the silent check after start-up, Check for updates (Ctrl+U),
// the offer of a newer version and its installer, the notice at the first start after an
// update, and the anonymous usage events. It holds the update tasks, the state of the offer
// and of a check, and the offer that waits for a start-up dialog to end; boxes, speech
// that is waited for and the Ctrl watch are the view's.
//
// Threads: GUI thread. The network work runs on the workers of UpdateTasks (searches and
// the installer's download) and on a thread of its own per usage event; their answers come
// back as posted calls that check this owner's alive token.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/requests.h"
#include "common/settings_table.h"
#include "updates/update_tasks.h"

namespace vornix {

// Watches Ctrl while a question or notice is spoken; the watch ends with the object.
class CtrlWatch {
public:
    virtual ~CtrlWatch() = default;
};

// The window as the updates see it. GUI thread.
class UpdateView {
public:
    virtual ~UpdateView() = default;

    // Immediate speech that cuts off whatever is being said.
    virtual void say(const std::string& text) = 0;
    // Speaks `text` as blocking speech without holding the GUI thread and runs `then` once:
    // when the text has been heard, or after `limit` while the speech goes on.
    virtual void speak_then(const std::string& text, std::chrono::milliseconds limit,
                            std::function<void()> then) = 0;
    // A fresh press of Ctrl stops the speech while the watch lives.
    virtual std::unique_ptr<CtrlWatch> watch_ctrl() = 0;
    // The offer's box, modal, its question heard to its end: true for Yes.
    virtual bool ask_to_install(const std::string& question) = 0;
    // The latest-version box, modal.
    virtual void show_latest_version(const std::string& message) = 0;
    // The error box titled `title`; with `then`, called once it has been answered.
    virtual void show_error_titled(const std::string& message, const std::string& title) = 0;
    virtual void show_error_titled_then(const std::string& message, const std::string& title,
                                        std::function<void()> then) = 0;
    // Ends the start-up modal dialog (the application menu, the catalogue) to make way for
    // an offer; false when none is open.
    virtual bool end_startup_dialog() = 0;
    // Interactive mode with its prompt; "Interactive mode" spoken when `speak_mode`.
    virtual void back_to_interactive(bool speak_mode, bool announce_ready,
                                     std::function<void()> heard) = 0;
    // Closes the window as its close box does.
    virtual void close_window() = 0;

    // --- The post-update notice ---
    // The window raised after the installer's restart.
    virtual void bring_to_front() = 0;
    // No input and no focus reach the window while disabled.
    virtual void set_window_enabled(bool enabled) = 0;
    // Interactive mode's first announcement does not wait for speech while set; returns the
    // value it had.
    virtual bool set_startup_speech_guard(bool on) = 0;
    // The notice's box, modal, its speech heard to its end: true when it was closed.
    virtual bool show_update_notice(const std::string& message) = 0;
    // The start-up screen of "startupaction" ("menu", "catalog").
    virtual void open_startup_screen(const std::string& startup_action) = 0;
};

class UpdateCommands {
public:
    struct Services {
        Settings* settings = nullptr;
        SpeechQueue* tts_queue = nullptr;
        // Writes the settings file.
        std::function<bool()> save_settings;
        // A search with `plan`; `done` gets the outcome on any thread. Empty: UpdateTasks.
        std::function<void(UpdateTasks::SearchPlan, std::function<void(UpdateSearchOutcome)>)> search;
        // Starts one usage event's report; true when started. Empty: send_usage_event.
        std::function<bool(const Settings&, const std::string& action, const std::string& data)> send_usage;
        // The running version, and whether this start follows the installer's restart.
        std::string app_version;
        bool post_update_restart = false;
    };

    UpdateCommands(Services services, UpdateView& view);
    ~UpdateCommands();
    UpdateCommands(const UpdateCommands&) = delete;
    UpdateCommands& operator=(const UpdateCommands&) = delete;

    // The searches and an installer's download are cut short; nothing reaches the view
    // afterwards.
    void close();

    // --- Checks and the offer ---
    // The silent check: a search with the settings of this moment; only a newer version is
    // ever heard of.
    void check_silently();
    // Check for updates (Ctrl+U): the answer is the error box titled "Update", the spoken
    // and shown "You are using the latest version", or the offer of the newer version.
    // While an installer is being fetched it says so instead.
    void check_now();
    // The silent check's candidate: offered at once, or after the start-up modal dialog
    // (the application menu, the catalogue), which it ends, has returned.
    void startup_candidate_found(const std::string& candidate_version, const std::string& installer_url);
    // What Ctrl+U's search found, from `server_base`.
    void manual_outcome(UpdateSearchOutcome outcome, const std::string& server_base);
    // The offer: the question spoken (Ctrl cuts it short), then its box once heard (two
    // seconds at most). Yes fetches the installer and its signature on a worker, checks and
    // starts it, then closes the application; a failure is told in the error box titled
    // "Update" and nothing is started. Any other answer goes back to interactive mode.
    // Nothing while another offer is being answered or installed.
    void offer(const std::string& candidate_version, const std::string& installer_url);
    // The start-up dialog that the silent check ended has returned: true when it was, and
    // the waiting offer is then posted.
    bool offer_after_startup_dialog();
    // Whether an offer waits for the start-up dialog to end, or one has been ended for it.
    bool offer_waiting() const { return pending_.has_value(); }
    bool startup_dialog_ended() const { return startup_dialog_ended_; }
    // From the offer's question until its answer has been carried out, or while the
    // installer is fetched: the main window is not free.
    bool busy() const { return offer_active_ || installing_; }

    // --- The first start after an update ---
    bool post_update_restart() const { return services_.post_update_restart; }
    // Spoken with the window disabled, then its box; afterwards the marker of that start is
    // cleared and saved and the start-up screen the start left out is opened.
    void show_post_update_notice();

    // --- Usage events ---
    // One anonymous event, sent with the settings of this moment.
    void report_usage(const std::string& action, const std::string& data);
    // When set, told of each usage event asked for and whether its report was started.
    void set_usage_observer(std::function<void(const std::string& action, bool started)> observer) {
        usage_observer_ = std::move(observer);
    }

private:
    void search(std::function<void(UpdateCommands&, UpdateSearchOutcome, const std::string&)> on_outcome);
    void ask(const std::string& question, const std::string& installer_url);
    void install(const std::string& installer_url);
    void installer_result(const InstallerResult& result);
    void announce_latest_version();
    CtrlWatch* start_ctrl_watch();
    void stop_ctrl_watch(CtrlWatch* watch);
    void interrupt_speech();
    void post(std::function<void(UpdateCommands&)> call);

    Services services_;
    UpdateView& view_;
    std::unique_ptr<UpdateTasks> tasks_;
    std::shared_ptr<UpdateCommands*> alive_;
    bool offer_active_ = false;
    bool installing_ = false;
    bool manual_check_running_ = false;
    // The silent check's candidate while a start-up dialog it ended is still closing.
    std::optional<std::pair<std::string, std::string>> pending_;
    bool startup_dialog_ended_ = false;
    // The offer's or the latest-version notice's, while they are spoken.
    std::unique_ptr<CtrlWatch> ctrl_watch_;
    std::function<void(const std::string&, bool)> usage_observer_;
};

}  // namespace vornix
