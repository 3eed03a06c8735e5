// The program catalogue command, without a window: the download of the chosen program on a
// thread of its own, its hand-over once the user is back in the main window (one download
// after the other), the save question when it would replace a modified program, and its
// opening in the editor and the interpreter, spoken, and run when the settings say so. The
// browser itself is the view's; this owner holds the queue of hand-overs.
//
// Threads: GUI thread, except the download thread, which works on copies of the settings
// values it needs (the settings dialog may replace the settings meanwhile) and reaches the
// view only through posted calls that check this owner's alive token.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalog_opening.h"
#include "app/handover_queue.h"
#include "basic/program_line.h"
#include "common/requests.h"
#include "common/settings_table.h"

namespace vornix {

// How the catalogue browser ended.
struct CatalogBrowse {
    enum class Ended {
        chosen,             // a record was chosen: its address
        cancelled,          // Escape, or a command chosen in its application menu
        window_closed,      // its window's close box: the application closes
        closed_for_update,  // the update check ended it to offer a newer version
    };
    Ended ended = Ended::cancelled;
    std::string record_url;
    // A command was chosen in the browser's own application menu; it runs next.
    bool command_chosen = false;
    // The browser was the start-up screen: the start-up's "Ready" stays unsaid.
    bool was_startup_screen = false;
};

// The window as the catalogue sees it. GUI thread.
class CatalogView {
public:
    virtual ~CatalogView() = default;

    // The catalogue browser, modal, from the catalogue at `catalog_url`; the start-up
    // screen is over once it has returned.
    virtual CatalogBrowse browse_catalog(const std::string& catalog_url) = 0;
    // Whether the user is in the main window itself (no dialog, no question, no save's
    // confirmation, no error box announced or waiting).
    virtual bool window_free() const = 0;
    virtual bool program_running() const = 0;
    // The main window's error box; with `then`, called once it has been answered.
    virtual void show_error(const std::string& message) = 0;
    virtual void show_error_then(const std::string& message, std::function<void()> then) = 0;
    // Shown in the output area and spoken; then `then` and "Ready".
    virtual void notify_then(const std::string& text, std::function<void()> then) = 0;
    // The update offer that ended the browser, posted.
    virtual void offer_pending_update() = 0;
    virtual void close_window() = 0;
    // Interactive mode after a dialog that ended without a result of its own.
    virtual void return_from_dialog(bool command_chosen, bool announce_ready) = 0;
    virtual void back_to_interactive(bool speak_mode, bool announce_ready,
                                     std::function<void()> heard) = 0;
    // The program files' save question and installer (ProgramFiles).
    virtual void offer_save_before_replacing(std::function<void()> replace, std::function<void()> kept) = 0;
    virtual void install_program(std::string text, std::optional<std::vector<VornixBasicLine>> lines,
                                 std::optional<std::string> file_path, std::string error_format,
                                 std::function<void(bool)> done) = 0;
    virtual void erase_output() = 0;
    virtual void append_output(const std::string& text) = 0;
    // Blocking speech at pitch 56 that does not hold the GUI thread; `done` after it.
    virtual void speak_then_heard(const std::string& text, std::function<void()> done) = 0;
    // Runs the editor's program (posted).
    virtual void start_run() = 0;
    // The usage event of a downloaded program.
    virtual void report_usage(const std::string& action, const std::string& data) = 0;
};

class CatalogCommand {
public:
    struct Services {
        const Settings* settings = nullptr;
        SpeechQueue* tts_queue = nullptr;
        // Fetches a program's bytes on the download thread; a failure is thrown with its
        // translated description. Empty: HTTPS with the program's time limit.
        std::function<std::string(const std::string& url)> fetch_program;
        // Runs the call once, `delay` from now, on the GUI thread. Empty: post_to_gui_later.
        std::function<void(std::chrono::milliseconds, std::function<void()>)> call_later;
    };

    CatalogCommand(Services services, CatalogView& view);
    ~CatalogCommand();
    CatalogCommand(const CatalogCommand&) = delete;
    CatalogCommand& operator=(const CatalogCommand&) = delete;

    // No posted call reaches the view after this.
    void close();

    // Ctrl+K and the start-up action "catalog": the catalogue browser, modal; the chosen
    // program is then downloaded and opened, or interactive mode comes back. Closing the
    // browser's window closes the application.
    void open();
    // The catalogue's program: downloaded on a thread of its own, then opened once the
    // main window is free and the downloads finished before it have been opened; every
    // failure is reported in an error box, after which interactive mode is announced.
    void download_and_open(const std::string& file_url);
    // The downloads waiting or being handed over.
    const HandoverQueue& handovers() const { return handovers_; }

    // The catalogue's timeouts: 10 s to connect and to wait for its bytes; a program 20 s in all.
    static constexpr std::chrono::milliseconds kCatalogueTimeout{10000};
    static constexpr std::chrono::milliseconds kProgramTimeout{20000};

private:
    void report_download_error(const std::string& description);
    // Opens the downloaded bytes (never while a program runs), speaks the result and its
    // load errors one after the other, then runs the program or announces interactive mode.
    // Asks the save question first when the editor's program is modified. Its hand-over
    // ends when the program has been announced, or when it was not opened.
    void open_download(std::string bytes, CatalogOpener opener);
    void announce_opening(CatalogOpening opening, bool run_now);
    void speak_errors(std::vector<std::string> errors, std::function<void()> then);
    void post(std::function<void(CatalogCommand&)> call);

    Services services_;
    CatalogView& view_;
    std::shared_ptr<CatalogCommand*> alive_;
    HandoverQueue handovers_;
};

}  // namespace vornix
