// Interactive mode and program runs, without a window: the conversational loop that executes
// the lines typed in the input field, INPUT answered in the field, the line edit of EDIT, the
// run thread with its starters (RUN, CONT, a direct GOTO) and the window's side of a run's
// start and end. One run state says what is going on; the window is reached only through
// the RunView interface, so tests drive the controller with a fake view.
//
// Threads: the loop runs on a thread of its own from start() to join(); a program runs on
// the run thread; INPUT runs on whichever of the two executes BASIC. Every RunView call
// marked "GUI thread" is posted there with post_to_gui (common/gui_post.h). The methods
// below say which thread may call them. No call ever waits for speech on the GUI thread:
// what follows an utterance there is a completion callback.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "basic/memory_map.h"
#include "basic/vornix_interpreter.h"
#include "common/event.h"
#include "common/modes.h"
#include "common/requests.h"

namespace vornix {

// What the run is doing.
enum class RunState {
    idle,               // no program runs; the loop waits for a command or executes one
    running,            // a program runs (or is starting) on the run thread
    paused,             // the user paused the running program
    waiting_for_input,  // INPUT waits for an answer in the input field
    editing_line,       // EDIT has put a line into the input field; Enter executes it
    closing,            // the window closes, or a close waits for the run's end: every wait
                        // of the run ends, nothing new starts
};

// The window as the run controller sees it.
class RunView {
public:
    virtual ~RunView() = default;

    // --- Any thread ---
    // Shows and speaks the text as program output; returns once output-mode-0 speech ended.
    virtual void display_output(const std::string& text, const OutputOptions& options) = 0;
    // Empties the emulated key buffer and the held-key state before a run.
    virtual void reset_key_state() = 0;
    // Whether interactive mode (not the editor) is in force.
    virtual bool in_interactive_mode() const = 0;

    // --- The thread executing BASIC (the interpreter's requests the controller passes on) ---
    // Clears the output area (ERASE).
    virtual void erase_output() = 0;
    // The next key of the emulated key buffer, handed out once, or the empty text.
    virtual std::u32string take_key() = 0;
    // The program changed: the editor shows the interpreter's listing again.
    virtual void update_editor() = 0;
    // NEW: the editor is emptied.
    virtual void clear_program() = 0;
    // Direct-mode RUN: the editor's program runs from the start line or its first line.
    virtual void run_program_from_command(std::optional<int64_t> start_line) = 0;
    // LOAD ? and DIR: the program chooser opens.
    virtual void open_file_dialog() = 0;
    // LOAD "name".
    virtual void load_file(const std::string& name) = 0;
    // Loads the editor's text into the interpreter.
    virtual void sync_program_from_editor() = 0;
    // A BASIC SAVE wrote the file at this path.
    virtual void program_saved(const std::string& path) = 0;
    // SYSTEM or a power-strobe port: the application closes.
    virtual void quit_app() = 0;

    // --- GUI thread ---
    // Appends the text to the output area as it is.
    virtual void append_output(const std::string& text) = 0;
    virtual void clear_output() = 0;
    // Shows and speaks a notice; once it has been heard, `then` (when given) runs on the GUI
    // thread and "Ready" is spoken.
    virtual void notify(const std::string& text, std::function<void()> then) = 0;
    // Empties the input field; gives it the focus when `focus`.
    virtual void clear_input_field(bool focus) = 0;
    // INPUT's turn: the prompt appended to the output area, the field emptied and focused.
    virtual void show_input_prompt(const std::string& prompt) = 0;
    virtual void set_input_field_enabled(bool enabled) = 0;
    // EDIT: the line in the input field, focused, caret at its end.
    virtual void show_line_for_edit(const std::string& line) = 0;
    // The editor, the output area and the input field, disabled during a run.
    virtual void set_text_areas_enabled(bool enabled) = 0;
    virtual void refresh_menus() = 0;
    // The keyboard focus on the window itself, where a running program's keys arrive.
    virtual void focus_window() = 0;
    // The editor's program text (UTF-8).
    virtual std::string program_text() = 0;
    virtual ActiveMode active_mode() const = 0;
    virtual void set_active_mode(ActiveMode mode) = 0;
    // After a run: the field emptied, the focus on the editor or the field by the mode.
    virtual void hand_focus_back() = 0;
    // Closes the window (SYSTEM, the end of a run the close waited for).
    virtual void close_window() = 0;
    // Whether a question of the window (save before closing or before another program)
    // is being asked or waits for its answer: the prompt's "Ready" is not said over it.
    virtual bool question_open() const = 0;
    // The start-up screen named by the setting "startupaction" ("menu": the application
    // menu, "catalog": the program catalogue), opened after a run that ended by itself.
    virtual void open_startup_screen(const std::string& startup_action) = 0;
};

// The settings a run reads, taken afresh at each use.
struct RunSettings {
    bool announce_running_on_start = true;
    bool set_conversational_after_run = true;
    // After a run that ended by itself: "startup_screen" returns to the start-up screen of
    // `startup_action`, "close" closes the window, "conversational" stays in interactive mode.
    std::string after_run_action = "startup_screen";
    std::string startup_action = "conversational";  // "menu", "catalog" or "conversational"
};

// What became of a command put into the conversational loop by a key (F2, F4, Shift+F4).
enum class Injection {
    injected,    // the loop executes it
    ignored,     // a program runs or the window closes: nothing happens
    field_busy,  // INPUT or a line edit holds the input field: refused
};

// The interpreter's one host: INPUT, the running state, CONT, a direct GOTO or GOSUB and
// EDIT are the controller's own; the rest is passed to the view.
class RunController : public BasicHost {
public:
    struct Services {
        VornixInterpreter* interpreter = nullptr;
        SpeechQueue* tts_queue = nullptr;
        // Puts a sound request (the key click of a resumed program); without it no sound.
        std::function<void(SoundRequest)> put_sound;
        // Emptied by on_clear_memory; without it nothing is cleared.
        MemoryMap* memory_map = nullptr;
        // Set while a program may run; set again whenever a run is stopped.
        Event* pause_event = nullptr;
        // The speech interrupt event, or null once the speech worker is gone.
        std::function<Event*()> tts_interrupt_event;
        // Without it the defaults of RunSettings.
        std::function<RunSettings()> settings;
    };
    // How interactive mode starts.
    struct StartOptions {
        std::string app_name;
        // No start-up announcement (the window came back after an update).
        bool quiet = false;
        // Asked when the start-up announcement is made: true when it is not to wait for its
        // speech (a start-up dialog speaks). Without it the announcement waits.
        std::function<bool()> announcement_nonblocking;
    };

    // Installs itself as the interpreter's host. The interpreter and the view must outlive
    // the controller, which is destroyed on the GUI thread.
    RunController(Services services, RunView& view);
    // Closes and joins, as close() and join() do, then removes itself as the host.
    ~RunController() override;
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    // GUI thread: starts the conversational loop. It waits for release_startup, then half a
    // second (the window settles), says the application's name and "Ready" and hands the
    // field over.
    void start(StartOptions options);
    // Any thread: the start-up screen (if any) is done; the loop goes on.
    void release_startup();
    // Whether release_startup has been called. Any thread.
    bool startup_released() const;

    // --- What the user does (GUI thread) ---
    // The input field's Enter: an answer while INPUT waits, a command while nothing runs;
    // dropped while a program runs. A line edit ends first through end_line_edit.
    void submit_line(const std::string& line);
    // Ends an open line edit; false when none was open.
    bool end_line_edit();
    // RUN or F1: runs the program text of the editor, from `start_line` when given; while a
    // program runs, interrupts it instead. The state is running at once; the run thread
    // starts later, on the GUI thread, once "Running" has been heard (half a second at most)
    // and a direct command still executing (a released INPUT) has returned.
    void run_program(std::optional<int64_t> start_line = std::nullopt);
    // Shift+F1, and F1 during a run: stops the running program, a paused one too, or the
    // direct command or listing executing; a waiting INPUT returns. Nothing when nothing
    // runs. The run's end says where it stopped.
    void on_interrupt_program();
    // Shift+F2: a running program waits before its next step (during its INPUT: once the
    // INPUT is answered), "Paused. Press any key to continue." is spoken. Nothing unless a
    // program runs and is not paused.
    void on_pause_program();
    // Any key while paused: the program goes on, with a key click. Nothing unless paused.
    void on_resume_program();
    // Whether Pause can be chosen now: a program runs and is not paused.
    bool can_pause() const;
    // Clear memory: every cell of the emulated memory reads 0, then "RAM has been cleared."
    // is shown and spoken. While nothing runs interactive mode follows with "Ready"; a
    // running program goes on, and then no "Ready" is said.
    void on_clear_memory();
    // A notice: shown and spoken; "Ready" follows only while nothing runs, no INPUT or line
    // edit holds the field and no direct command executes (which says "Ready" itself).
    void notice(const std::string& text);
    // F2, F4, Shift+F4: `command` (echoed in the output area) goes to the conversational
    // loop as if typed, after `pre_announcement` has been spoken.
    Injection inject_command(const std::string& command, const std::string& pre_announcement);
    // Lets the input field go (a waiting direct INPUT returns with the answers it has, a
    // line edit ends), then runs `then` on the GUI thread once no BASIC executes any more:
    // at once when nothing holds the field and no direct command executes.
    void release_field(std::function<void()> then);
    // The prompt of interactive mode: "Ready" shown and spoken when `announce_ready`, an open
    // line edit ended, the field emptied and, unless a program runs, focused.
    void prompt(bool announce_ready);
    // The same from any thread.
    void post_prompt(bool announce_ready);
    // Spoken before the next command executes (a dialog's closing words).
    void set_pre_announce(std::optional<std::string> text);
    // The thread executing a direct command (LOAD, DIR): what the command started ends with
    // its own prompt, so the loop says no "Ready" after this command. Called from a run
    // thread it changes nothing.
    void hand_prompt_over();

    // The editor text from which the interpreter's program came, or none (GUI thread): while
    // the editor shows it and a program is installed, a run uses that program unconverted.
    const std::optional<std::string>& last_loaded_text() const { return last_loaded_text_; }
    void set_last_loaded_text(std::optional<std::string> text) { last_loaded_text_ = std::move(text); }

    // --- Closing ---
    // GUI thread, the first step of closing: false when nothing runs; while a program runs,
    // it is stopped, the state becomes closing and true asks the caller to wait: the run's
    // end closes the window again. The conversational loop is not ended by it: the run's end
    // puts the window back as after an interrupted run (no words said, the state idle)
    // before it closes the window again, so that a close refused then (the save question's
    // Escape) finds interactive mode as it was.
    bool request_close();
    // GUI thread: the state becomes closing, every wait ends (INPUT, the loop, speech) and
    // no call posted before reaches the controller any more.
    void close();
    // Joins the loop and the run thread; call after close().
    void join();

    // --- The state (any thread) ---
    RunState state() const;
    // A program runs, also while its INPUT waits.
    bool program_running() const;
    // The input field belongs to INPUT or to a line edit.
    bool input_pending() const;
    bool closing() const;

    // The interpreter's requests (public for tests).
    // INPUT (the thread executing BASIC): one answer per variable, fewer when released.
    std::vector<Value> get_user_input(const std::optional<Value>& prompt,
                                      const std::vector<InputVariable>& vars);
    // The interpreter's report of a run's start and end (any thread).
    void report_running_state(bool running, std::optional<std::string> reason);

    // BasicHost, on the thread executing BASIC.
    std::vector<Value> input(const std::optional<Value>& prompt,
                             const std::vector<InputVariable>& vars) override;
    void output(const std::string& text, const OutputOptions& options) override;
    bool erase() override;
    std::u32string key() override;
    void set_running_state(bool running, std::optional<std::string> reason) override;
    void update_editor() override;
    void clear_program() override;
    void start_run(std::optional<int64_t> start_line) override;
    bool continue_program() override;
    bool start_from_current_pos() override;
    bool open_file_dialog() override;
    bool load_file(const std::string& name) override;
    void sync_program_from_editor() override;
    void prepare_line_edit(const std::string& line) override;
    void program_saved(const std::string& path) override;
    void quit_app() override;

private:
    struct Shared;

    void loop();
    std::optional<std::string> wait_command();
    void open_line_edit(const std::string& line);
    void continue_run();
    void start_from_current_position();
    void enter_running_state_and_start(std::function<void()> body);
    void begin_run(const std::string& program_text, std::optional<int64_t> start_line);
    void load_and_start(const std::string& program_text, std::optional<int64_t> start_line);
    void finish_run(bool running, std::optional<std::string> reason);
    // GUI thread: `text` shown and spoken, then "Ready" heard once and shown, the field
    // emptied and focused; in interactive mode when `interactive_mode`.
    void notify_then_prompt(const std::string& text, bool interactive_mode);
    // The end of a run that closes the window: `spoken` heard (at most 5 s), then the close.
    void _close_after_speech(const std::string& spoken);
    // The end of a run that returns to a start-up screen: `spoken` heard (at most 5 s), then
    // the screen of `startup_action` opens.
    void _startup_after_speech(const std::string& spoken, const std::string& startup_action);
    // GUI thread, at each step of a run's start: when a close waits for the run, the run
    // does not start and the window closes now (true).
    bool close_instead_of_run();
    // GUI thread: the run a close waited for has ended (or never started): the window is put
    // back as after a run, silently, the state becomes idle and the window closes again.
    void close_after_run();
    void start_run_thread(std::function<void()> body);
    void release_input_locked();
    // Runs `continuation` now, or on the GUI thread once the direct command executing and
    // every INPUT have returned (a waiting INPUT is released).
    void after_basic_released(std::function<void()> continuation);
    // Puts blocking speech at `pitch` and runs `continuation` on the GUI thread once it has
    // been heard, or after `limit`, whichever comes first; never if the controller is gone.
    void after_speech(const std::string& text, double pitch, std::chrono::milliseconds limit,
                      std::function<void()> continuation);
    // Blocking speech waited for on the calling thread (never the GUI thread); gives up
    // when closing or after `limit`.
    void speak_and_wait(const std::string& text, double pitch,
                        std::optional<std::chrono::milliseconds> limit = std::nullopt);
    void speak(const std::string& text);
    void post(std::function<void(RunController&)> call);
    RunSettings settings() const;
    bool program_running_locked() const;

    Services services_;
    RunView& view_;
    // Lets go of posted calls and speech waiters once the controller is gone.
    std::shared_ptr<Shared> shared_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    RunState state_ = RunState::idle;      // guarded by mutex_
    RunState state_before_input_ = RunState::idle;
    std::optional<std::string> command_;   // a typed command for the loop
    std::optional<std::string> answer_;    // a typed answer for INPUT
    bool input_released_ = false;          // the waiting INPUT returns without an answer
    uint64_t input_turn_ = 0;              // INPUT's turns, counted as each begins
    uint64_t input_turn_shown_ = 0;        // the turn whose prompt emptied the field last
    bool interrupt_pending_ = false;       // stopped: no INPUT waits until the next start
    int inputs_in_progress_ = 0;           // threads inside get_user_input
    bool command_in_progress_ = false;     // the loop executes a direct command
    std::vector<std::function<void()>> after_basic_;  // run once neither is
    bool startup_released_ = false;
    bool closed_ = false;                  // close() was called: the loop ends
    std::optional<std::string> pre_announce_;
    bool prompt_handed_over_ = false;      // the executing command prompts by itself
    std::thread::id loop_thread_id_;       // guarded by mutex_

    // GUI thread only.
    ActiveMode mode_before_run_ = ActiveMode::conversational;
    std::optional<std::string> last_loaded_text_;

    std::mutex run_thread_mutex_;
    std::thread run_thread_;
    std::thread loop_thread_;
    StartOptions start_options_;
};

}  // namespace vornix
