#include "app/run_controller.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <iterator>

#include "basic/errors.h"
#include "basic/program_line.h"
#include "common/format.h"
#include "common/gui_post.h"
#include "common/i18n.h"
#include "common/text.h"
#include "input/input_field.h"
#include "input/input_turns.h"

namespace vornix {

namespace {

using namespace std::chrono_literals;

// How often a wait for speech looks whether the window is closing.
constexpr auto kClosingPoll = 20ms;
// The window settles before interactive mode says its first words.
constexpr auto kStartupDelay = 500ms;
// The longest the start of a run waits for "Running" to be heard.
constexpr auto kRunningAnnouncementLimit = 500ms;
// The longest "Line %s does not exist." is waited for before the run's end is reported.
constexpr auto kMissingLineLimit = 3000ms;
// The longest the last "Ready" is waited for before the window closes or the start-up
// screen opens after a run.
constexpr auto kAfterRunSpeechLimit = 5000ms;

std::string value_text(const Value& value) {
    if (const auto* text = std::get_if<std::u32string>(&value)) return u32_to_utf8(*text);
    return u32_to_utf8(number_text_u32(std::get<double>(value)));
}

}  // namespace

// What posted calls and speech waiters look at before they reach the controller: false
// once it has closed. Written and read on the GUI thread, where the controller is also
// destroyed; speech waiters on other threads only read it to give up early.
struct RunController::Shared {
    std::atomic<bool> alive{true};
};

RunController::RunController(Services services, RunView& view)
    : services_(std::move(services)), view_(view), shared_(std::make_shared<Shared>()) {
    services_.interpreter->set_host(this);
}

RunController::~RunController() {
    close();
    join();
    // No thread of the controller executes BASIC any more; the interpreter stays.
    services_.interpreter->remove_host(this);
}

std::vector<Value> RunController::input(const std::optional<Value>& prompt,
                                        const std::vector<InputVariable>& vars) {
    return get_user_input(prompt, vars);
}
void RunController::output(const std::string& text, const OutputOptions& options) {
    view_.display_output(text, options);
}
bool RunController::erase() {
    view_.erase_output();
    return true;
}
std::u32string RunController::key() { return view_.take_key(); }
void RunController::set_running_state(bool running, std::optional<std::string> reason) {
    report_running_state(running, std::move(reason));
}
void RunController::update_editor() { view_.update_editor(); }
void RunController::clear_program() { view_.clear_program(); }
void RunController::start_run(std::optional<int64_t> start_line) {
    view_.run_program_from_command(start_line);
}
bool RunController::continue_program() {
    continue_run();
    return true;
}
bool RunController::start_from_current_pos() {
    start_from_current_position();
    return true;
}
bool RunController::open_file_dialog() {
    view_.open_file_dialog();
    return true;
}
bool RunController::load_file(const std::string& name) {
    view_.load_file(name);
    return true;
}
void RunController::sync_program_from_editor() { view_.sync_program_from_editor(); }
void RunController::prepare_line_edit(const std::string& line) { open_line_edit(line); }
void RunController::program_saved(const std::string& path) { view_.program_saved(path); }
void RunController::quit_app() { view_.quit_app(); }

void RunController::post(std::function<void(RunController&)> call) {
    post_to_gui([this, shared = shared_, call = std::move(call)] {
        if (shared->alive) call(*this);
    });
}

RunSettings RunController::settings() const {
    return services_.settings ? services_.settings() : RunSettings{};
}

void RunController::speak(const std::string& text) {
    if (text.empty() || !services_.tts_queue) return;
    services_.tts_queue->put(SpeechRequest::speak_purge(text));
}

void RunController::speak_and_wait(const std::string& text, double pitch,
                                   std::optional<std::chrono::milliseconds> limit) {
    if (!services_.tts_queue) return;
    auto done = std::make_shared<Event>();
    services_.tts_queue->put(SpeechRequest::speak_blocking(text, pitch, done));
    const auto started = std::chrono::steady_clock::now();
    while (!done->wait(kClosingPoll)) {
        if (closing()) return;
        if (limit && std::chrono::steady_clock::now() - started >= *limit) return;
    }
}

void RunController::after_speech(const std::string& text, double pitch,
                                 std::chrono::milliseconds limit,
                                 std::function<void()> continuation) {
    auto done = std::make_shared<Event>();
    if (services_.tts_queue) {
        services_.tts_queue->put(SpeechRequest::speak_blocking(text, pitch, done));
    } else {
        done->set();
    }
    // A short-lived waiter, so that the GUI thread goes on at once; what it posts finds
    // nothing once the controller is gone.
    std::thread([shared = shared_, done, limit, continuation = std::move(continuation)] {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done->wait(kClosingPoll)) {
            if (!shared->alive) return;
            if (std::chrono::steady_clock::now() >= deadline) break;
        }
        post_to_gui([shared, continuation] {
            if (shared->alive) continuation();
        });
    }).detach();
}

// ---------------------------------------------------------------------------------------
// The state

RunState RunController::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

bool RunController::program_running_locked() const {
    auto runs = [](RunState s) { return s == RunState::running || s == RunState::paused; };
    return runs(state_) || (state_ == RunState::waiting_for_input && runs(state_before_input_));
}

bool RunController::program_running() const {
    std::lock_guard lock(mutex_);
    return program_running_locked();
}

bool RunController::input_pending() const {
    std::lock_guard lock(mutex_);
    return state_ == RunState::waiting_for_input || state_ == RunState::editing_line;
}

bool RunController::closing() const {
    std::lock_guard lock(mutex_);
    return state_ == RunState::closing;
}

// ---------------------------------------------------------------------------------------
// The conversational loop

void RunController::start(StartOptions options) {
    start_options_ = std::move(options);
    loop_thread_ = std::thread([this] { loop(); });
}

void RunController::release_startup() {
    {
        std::lock_guard lock(mutex_);
        startup_released_ = true;
    }
    changed_.notify_all();
}

bool RunController::startup_released() const {
    std::lock_guard lock(mutex_);
    return startup_released_;
}

std::optional<std::string> RunController::wait_command() {
    std::unique_lock lock(mutex_);
    // A line typed while the last command executed is not taken for the next one.
    command_.reset();
    // Only the window's close ends the loop; a close waiting for a run's end may still be
    // refused, and interactive mode then goes on.
    changed_.wait(lock, [&] { return closed_ || command_.has_value(); });
    if (closed_) return std::nullopt;
    std::optional<std::string> line = std::move(command_);
    command_.reset();
    return line;
}

void RunController::loop() {
    {
        std::unique_lock lock(mutex_);
        loop_thread_id_ = std::this_thread::get_id();
        changed_.wait(lock, [&] { return closed_ || startup_released_; });
        changed_.wait_for(lock, kStartupDelay, [&] { return closed_; });
        if (closed_) return;
    }
    if (!start_options_.quiet) {
        OutputOptions options;
        options.nonblocking =
            start_options_.announcement_nonblocking && start_options_.announcement_nonblocking();
        view_.display_output(format_message("%s\n%s", {start_options_.app_name, _("Ready")}),
                             options);
    }
    post_prompt(false);

    VornixInterpreter& interpreter = *services_.interpreter;
    while (true) {
        std::optional<std::string> command = wait_command();
        if (!command) return;
        if (command->empty()) {
            post_prompt(true);
            continue;
        }

        const std::u32string upper = to_upper(strip(utf8_to_u32(*command)));
        const bool run_starting =
            upper == U"CONT" || upper == U"RUN" || upper.starts_with(U"RUN ");

        std::optional<std::string> pre_announce;
        {
            std::lock_guard lock(mutex_);
            pre_announce = std::move(pre_announce_);
            pre_announce_.reset();
        }
        if (pre_announce && !pre_announce->empty()) speak_and_wait(*pre_announce, 56, 4000ms);

        {
            std::lock_guard lock(mutex_);
            command_in_progress_ = true;
            interrupt_pending_ = false;
            prompt_handed_over_ = false;
        }
        struct CommandDone {
            RunController& c;
            ~CommandDone() {
                std::vector<std::function<void()>> continuations;
                {
                    std::lock_guard lock(c.mutex_);
                    c.command_in_progress_ = false;
                    if (c.inputs_in_progress_ == 0) continuations.swap(c.after_basic_);
                }
                for (auto& continuation : continuations)
                    c.post([continuation = std::move(continuation)](RunController&) { continuation(); });
            }
        };
        try {
            CommandDone done{*this};
            interpreter.run_command(*command);
        } catch (const BasicShutdown&) {
            post([](RunController& c) { c.view_.close_window(); });
            return;
        } catch (const std::exception& error) {
            // BasicError texts are the user's; a failure of the C++ library is not told in
            // its own words.
            const auto* basic = dynamic_cast<const BasicError*>(&error);
            const std::string text =
                basic ? basic->message()
                      : (dynamic_cast<const std::bad_alloc*>(&error) ? _("Out of memory.")
                                                                     : _("Internal error."));
            post([line = format_message(_("Error: %s"), {text}) + "\n"](RunController& c) {
                c.view_.append_output(line);
            });
        }
        {
            std::lock_guard lock(mutex_);
            if (closed_) return;
        }
        // A close waits for the run the command started: its end puts the field back.
        if (closing()) continue;

        const RunState now = state();
        const bool running = program_running();
        // EDIT has handed the field to the line; CONT goes on with the program.
        if (now == RunState::editing_line) continue;
        if (upper == U"CONT" && running) continue;
        bool handed_over = false;
        {
            std::lock_guard lock(mutex_);
            handed_over = prompt_handed_over_;
            prompt_handed_over_ = false;
        }
        if (handed_over && !running) continue;
        post_prompt(!(run_starting || running));
    }
}

void RunController::hand_prompt_over() {
    std::lock_guard lock(mutex_);
    if (std::this_thread::get_id() == loop_thread_id_ && command_in_progress_)
        prompt_handed_over_ = true;
}

void RunController::set_pre_announce(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    pre_announce_ = std::move(text);
}

// ---------------------------------------------------------------------------------------
// The prompt, the line edit and the typed lines

void RunController::prompt(bool announce_ready) {
    // SYSTEM closes the window, and its save question comes before the loop's prompt; the
    // answer decides what is said next (Cancel returns to interactive mode with "Ready").
    if (announce_ready && !view_.question_open()) {
        view_.append_output(_("Ready") + "\n");
        speak(_("Ready"));
    }
    bool running = false;
    {
        std::lock_guard lock(mutex_);
        if (state_ == RunState::editing_line) state_ = RunState::idle;
        running = program_running_locked();
    }
    view_.clear_input_field(!running);
}

void RunController::post_prompt(bool announce_ready) {
    post([announce_ready](RunController& c) { c.prompt(announce_ready); });
}

void RunController::open_line_edit(const std::string& line) {
    speak(line);
    post([line](RunController& c) { c.view_.show_line_for_edit(line); });
    // Set at once, on the caller's thread: the loop that executed EDIT reads the state as
    // soon as the command returns.
    std::lock_guard lock(mutex_);
    if (state_ == RunState::idle) state_ = RunState::editing_line;
}

bool RunController::end_line_edit() {
    std::lock_guard lock(mutex_);
    if (state_ != RunState::editing_line) return false;
    state_ = RunState::idle;
    return true;
}

void RunController::submit_line(const std::string& line) {
    {
        std::lock_guard lock(mutex_);
        if (state_ == RunState::waiting_for_input)
            answer_ = line;
        else if (state_ == RunState::idle)
            command_ = line;
        else
            return;
    }
    changed_.notify_all();
}

// ---------------------------------------------------------------------------------------
// INPUT answered in the input field (the thread executing BASIC, never the GUI thread)

std::vector<Value> RunController::get_user_input(const std::optional<Value>& initial_prompt,
                                                 const std::vector<InputVariable>& vars) {
    post([](RunController& c) { c.view_.set_input_field_enabled(true); });
    {
        std::lock_guard lock(mutex_);
        ++inputs_in_progress_;
        input_released_ = false;
        if (state_ != RunState::closing && state_ != RunState::waiting_for_input) {
            state_before_input_ = state_ == RunState::editing_line ? RunState::idle : state_;
            state_ = RunState::waiting_for_input;
        }
    }
    struct Restore {
        RunController& c;
        ~Restore() {
            std::vector<std::function<void()>> continuations;
            bool running = false;
            {
                std::lock_guard lock(c.mutex_);
                --c.inputs_in_progress_;
                if (c.inputs_in_progress_ == 0) {
                    // A run started or the window closed meanwhile: that state stays.
                    if (c.state_ == RunState::waiting_for_input) c.state_ = c.state_before_input_;
                    c.input_released_ = false;
                    if (!c.command_in_progress_) continuations.swap(c.after_basic_);
                }
                running = c.program_running_locked();
            }
            // The run goes on: its keys go to the key sink again.
            if (running)
                c.post([](RunController& ctl) {
                    ctl.view_.set_input_field_enabled(false);
                    ctl.view_.focus_window();
                });
            for (auto& continuation : continuations) {
                c.post([continuation = std::move(continuation)](RunController&) { continuation(); });
            }
        }
    } restore{*this};

    VornixInterpreter& interpreter = *services_.interpreter;
    std::vector<bool> is_text;
    for (const InputVariable& var : vars) is_text.push_back(var.is_string);
    InputTurns turns(initial_prompt ? std::optional<std::string>(value_text(*initial_prompt)) : std::nullopt,
                     std::move(is_text));

    while (!turns.finished()) {
        const std::string prompt_text = turns.prompt();
        uint64_t turn = 0;
        {
            std::lock_guard lock(mutex_);
            answer_.reset();
            turn = ++input_turn_;
        }
        // The field is emptied and focused before the prompt is spoken, so that what is typed
        // while it is heard goes into the field for this turn and stays there. The line
        // typed before (its Enter came before the field was emptied) is dropped with its
        // answer, in the same step on the GUI thread: a line is the answer whole or not at all.
        post([prompt_text, turn](RunController& c) {
            c.view_.show_input_prompt(prompt_text);
            {
                std::lock_guard lock(c.mutex_);
                if (c.input_turn_ != turn) return;
                c.answer_.reset();
                c.input_turn_shown_ = turn;
            }
            c.changed_.notify_all();
        });
        if (!prompt_text.empty()) speak_and_wait(prompt_text, interpreter.pitch_period());
        std::optional<std::string> line;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] {
                return state_ == RunState::closing || input_released_ || interrupt_pending_ ||
                       (input_turn_shown_ == turn && answer_.has_value());
            });
            if (state_ != RunState::closing && !input_released_ && !interrupt_pending_)
                line = std::move(answer_);
            answer_.reset();
        }
        if (!line) break;
        if (!turns.take_line(utf8_to_u32(*line))) {
            OutputOptions options;
            options.pitch = interpreter.pitch_period();
            view_.display_output(InputTurns::retype_message(), options);
        }
    }
    std::vector<Value> result;
    for (size_t i = 0; i < turns.answers().size(); ++i) {
        const auto& answer = turns.answers()[i];
        if (answer) result.emplace_back(*answer);
        else result.emplace_back(vars[i].is_string ? Value(std::u32string()) : Value(0.0));
    }
    return result;
}

void RunController::release_input_locked() {
    if (inputs_in_progress_ > 0) input_released_ = true;
    if (state_ == RunState::editing_line) state_ = RunState::idle;
}

void RunController::after_basic_released(std::function<void()> continuation) {
    {
        std::lock_guard lock(mutex_);
        if (inputs_in_progress_ > 0 || command_in_progress_) {
            if (inputs_in_progress_ > 0) input_released_ = true;
            after_basic_.push_back(std::move(continuation));
            changed_.notify_all();
            return;
        }
    }
    continuation();
}

// ---------------------------------------------------------------------------------------
// Run starters

void RunController::on_interrupt_program() {
    {
        std::lock_guard lock(mutex_);
        if (state_ == RunState::closing) return;
        const bool basic_executing = program_running_locked() || command_in_progress_ ||
                                     services_.interpreter->executing();
        if (!basic_executing) return;
    }
    // The stop comes first, so that no statement starts after the release below.
    try {
        services_.interpreter->stop();
    } catch (...) {
    }
    {
        std::lock_guard lock(mutex_);
        // A paused run is no longer paused: it wakes below only to end.
        if (state_ == RunState::paused) state_ = RunState::running;
        if (state_before_input_ == RunState::paused) state_before_input_ = RunState::running;
        // An INPUT whose statement began just before the stop does not wait either.
        interrupt_pending_ = true;
        release_input_locked();
    }
    changed_.notify_all();
    if (services_.pause_event) services_.pause_event->set();
    if (services_.tts_interrupt_event)
        if (Event* event = services_.tts_interrupt_event()) event->set();
    view_.refresh_menus();
}

void RunController::on_pause_program() {
    {
        std::lock_guard lock(mutex_);
        if (state_ == RunState::running)
            state_ = RunState::paused;
        else if (state_ == RunState::waiting_for_input && state_before_input_ == RunState::running)
            // The program's INPUT is answered first; the program then waits.
            state_before_input_ = RunState::paused;
        else
            return;
    }
    if (services_.pause_event) services_.pause_event->clear();
    speak(_("Paused. Press any key to continue."));
    view_.refresh_menus();
}

void RunController::on_resume_program() {
    {
        std::lock_guard lock(mutex_);
        if (state_ == RunState::paused)
            state_ = RunState::running;
        else if (state_ == RunState::waiting_for_input && state_before_input_ == RunState::paused)
            state_before_input_ = RunState::running;
        else
            return;
    }
    if (services_.pause_event) services_.pause_event->set();
    if (services_.put_sound) services_.put_sound(SoundRequest::interface_click(2));
    view_.refresh_menus();
}

bool RunController::can_pause() const {
    std::lock_guard lock(mutex_);
    return state_ == RunState::running ||
           (state_ == RunState::waiting_for_input && state_before_input_ == RunState::running);
}

void RunController::on_clear_memory() {
    if (services_.memory_map) services_.memory_map->clear();
    bool quiet = false;
    {
        std::lock_guard lock(mutex_);
        quiet = state_ == RunState::closing || program_running_locked() ||
                state_ == RunState::waiting_for_input || state_ == RunState::editing_line;
    }
    const std::string text = _("RAM has been cleared.");
    if (quiet) {
        notice(text);
        return;
    }
    notify_then_prompt(text + "\n", true);
}

void RunController::notify_then_prompt(const std::string& text, bool interactive_mode) {
    // The notice's own "Ready" is the one heard; the prompt only shows it.
    view_.notify(text, [this, shared = shared_, interactive_mode] {
        if (!shared->alive) return;
        view_.append_output(_("Ready") + "\n");
        if (interactive_mode) {
            view_.set_active_mode(ActiveMode::conversational);
            view_.refresh_menus();
        }
        prompt(false);
    });
}

void RunController::notice(const std::string& text) {
    bool with_ready = false;
    {
        std::lock_guard lock(mutex_);
        with_ready = state_ == RunState::idle && !command_in_progress_;
    }
    if (with_ready) {
        view_.notify(text, {});
        return;
    }
    view_.append_output(text + "\n");
    if (services_.tts_queue)
        services_.tts_queue->put(SpeechRequest::speak_blocking(text, 56, std::make_shared<Event>()));
}

Injection RunController::inject_command(const std::string& command,
                                        const std::string& pre_announcement) {
    {
        std::lock_guard lock(mutex_);
        // The word would become INPUT's answer or replace the edited line.
        if (state_ == RunState::waiting_for_input || state_ == RunState::editing_line)
            return Injection::field_busy;
        if (state_ != RunState::idle) return Injection::ignored;
    }
    view_.append_output(command + "\n");
    set_pre_announce(pre_announcement);
    submit_line(command);
    return Injection::injected;
}

void RunController::release_field(std::function<void()> then) {
    {
        std::lock_guard lock(mutex_);
        release_input_locked();
    }
    changed_.notify_all();
    after_basic_released(std::move(then));
}

void RunController::run_program(std::optional<int64_t> start_line) {
    {
        std::lock_guard lock(mutex_);
        if (state_ == RunState::closing) return;
    }
    if (program_running()) {
        on_interrupt_program();
        return;
    }
    std::string program_text = view_.program_text();
    if (is_blank(program_text)) {
        notify_then_prompt(_("Program is empty.") + "\n", false);
        return;
    }
    {
        // The run is claimed at once, so that a second RUN meanwhile interrupts it instead
        // of starting another; a waiting INPUT or an open line edit lets the field go.
        std::lock_guard lock(mutex_);
        state_ = RunState::running;
        interrupt_pending_ = false;
        release_input_locked();
    }
    changed_.notify_all();
    if (settings().announce_running_on_start) {
        const std::string running = _("Running");
        view_.append_output(running + "\n");
        after_speech(running, 56, kRunningAnnouncementLimit,
                     [this, program_text, start_line] { begin_run(program_text, start_line); });
    } else {
        begin_run(program_text, start_line);
    }
}

void RunController::begin_run(const std::string& program_text, std::optional<int64_t> start_line) {
    if (close_instead_of_run()) return;
    mode_before_run_ = view_.active_mode();
    view_.refresh_menus();
    view_.set_text_areas_enabled(false);
    // A direct command (an INPUT released above) ends first, so that two threads never
    // execute BASIC at once.
    after_basic_released(
        [this, program_text, start_line] { load_and_start(program_text, start_line); });
}

void RunController::load_and_start(const std::string& program_text,
                                   std::optional<int64_t> start_line) {
    if (close_instead_of_run()) return;
    {
        // Interrupted before it began (F1 again while "Running" was said or while a direct
        // command was ending): the run does not start at all.
        std::unique_lock lock(mutex_);
        if (interrupt_pending_ && state_ == RunState::running) {
            state_ = RunState::idle;
            lock.unlock();
            changed_.notify_all();
            view_.refresh_menus();
            view_.set_text_areas_enabled(true);
            view_.hand_focus_back();
            prompt(true);
            return;
        }
    }
    view_.focus_window();
    VornixInterpreter& interpreter = *services_.interpreter;
    auto give_up = [this](const std::string& message) {
        {
            std::lock_guard lock(mutex_);
            if (state_ == RunState::running) state_ = RunState::idle;
        }
        if (close_instead_of_run()) return;
        view_.refresh_menus();
        view_.set_text_areas_enabled(true);
        // The focus went to the key sink for the run that does not come.
        view_.hand_focus_back();
        view_.notify(message, {});
    };

    std::vector<VornixBasicLine> lines;
    bool reuse = false;
    if (last_loaded_text_ && *last_loaded_text_ == program_text) {
        for (auto& line : interpreter.program())
            if (line.line_number && *line.line_number >= 0) lines.push_back(std::move(line));
        reuse = !lines.empty();
    }
    if (!reuse) {
        for (auto& line : utf8_text_to_lines(program_text))
            if (line.line_number && *line.line_number >= 0) lines.push_back(std::move(line));
        if (lines.empty()) {
            give_up(_("Nothing to run: No numbered lines found in the editor."));
            return;
        }
        last_loaded_text_ = program_text;
    }
    try {
        interpreter.reset();
        interpreter.load_program(std::move(lines));
    } catch (const BasicError& error) {
        // A program too large for the emulated memory.
        give_up(error.message());
        return;
    }

    if (!interpreter.go_to_line(start_line)) {
        const std::string text = format_message(_("ERROR: Line %s does not exist."),
                                                {std::to_string(*start_line)});
        view_.append_output(text + "\n");
        after_speech(text, 56, kMissingLineLimit, [this] { finish_run(false, "error"); });
        return;
    }
    post([](RunController& c) { c.view_.clear_output(); });
    view_.reset_key_state();
    start_run_thread([&interpreter] { interpreter.run(); });
}

bool RunController::close_instead_of_run() {
    if (!closing()) return false;
    // The close came while the run was starting and waits for its end, which is now.
    close_after_run();
    return true;
}

void RunController::close_after_run() {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        state_ = RunState::idle;
        interrupt_pending_ = false;
    }
    changed_.notify_all();
    // Nothing stays paused: a run after a refused close is not held at its first step.
    if (services_.pause_event) services_.pause_event->set();
    // The window as after a run, without a word: a refused close speaks for itself.
    view_.refresh_menus();
    view_.set_text_areas_enabled(true);
    view_.hand_focus_back();
    view_.close_window();
}

void RunController::continue_run() {
    VornixInterpreter& interpreter = *services_.interpreter;
    if (!interpreter.can_continue()) {
        view_.display_output(_("Can't continue."), {});
        if (view_.in_interactive_mode()) view_.display_output(_("Ready"), {});
        return;
    }
    enter_running_state_and_start([&interpreter] { interpreter.resume_execution(); });
}

void RunController::start_from_current_position() {
    VornixInterpreter& interpreter = *services_.interpreter;
    enter_running_state_and_start([&interpreter] { interpreter.run_from_current_line(); });
}

// CONT and a direct GOTO/GOSUB (the loop's thread): the window goes into the running state,
// every pending input is dropped, and `body` runs on a new run thread.
void RunController::enter_running_state_and_start(std::function<void()> body) {
    {
        std::lock_guard lock(mutex_);
        if (state_ == RunState::closing) return;
        state_ = RunState::running;
        interrupt_pending_ = false;
        command_.reset();
        answer_.reset();
    }
    post([](RunController& c) {
        c.view_.refresh_menus();
        c.view_.set_text_areas_enabled(false);
        c.view_.clear_input_field(false);
        c.view_.focus_window();
    });
    view_.reset_key_state();
    start_run_thread(std::move(body));
}

void RunController::start_run_thread(std::function<void()> body) {
    std::lock_guard lock(run_thread_mutex_);
    // The previous run has reported its end; its thread is finished or about to be.
    if (run_thread_.joinable()) run_thread_.join();
    run_thread_ = std::thread([body = std::move(body)] {
        try {
            body();
        } catch (...) {
            // The run loop reports its own errors; nothing may escape a thread.
        }
    });
}

// ---------------------------------------------------------------------------------------
// A run's start and end

void RunController::report_running_state(bool running, std::optional<std::string> reason) {
    post([running, reason](RunController& c) { c.finish_run(running, reason); });
}

void RunController::finish_run(bool running, std::optional<std::string> reason) {
    {
        std::unique_lock lock(mutex_);
        if (state_ == RunState::closing) {
            lock.unlock();
            // The close waited for this end; the start of a run that was stopped before it
            // began is followed by its end report.
            if (!running) close_after_run();
            return;
        }
    }
    if (running) {
        // The state was set by whoever started the run; a listing announced as a run
        // changes nothing but the menus.
        view_.refresh_menus();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (reason == "interrupted") release_input_locked();
        if (state_ == RunState::running || state_ == RunState::paused) state_ = RunState::idle;
    }
    changed_.notify_all();
    // Nothing stays paused: the next run's first step is not held.
    if (services_.pause_event) services_.pause_event->set();

    std::string shown, spoken;
    if (reason == "ended" || reason == "new" || reason == "error") {
        shown = spoken = _("Ready");
    } else if (reason == "interrupted") {
        VornixInterpreter& interpreter = *services_.interpreter;
        std::string interrupt_text = _("Program interrupted by user.");
        if (const std::optional<int64_t> line = interpreter.current_line_number())
            interrupt_text = format_message(_("Program interrupted at line %s."),
                                            {std::to_string(*line)});
        shown = format_message("%s\n%s", {interrupt_text, _("Ready")});
        spoken = format_message("%s %s", {interrupt_text, _("Ready")});
    }

    const RunSettings run_settings = settings();
    if (run_settings.set_conversational_after_run ||
        run_settings.after_run_action == "conversational")
        view_.set_active_mode(ActiveMode::conversational);
    else
        view_.set_active_mode(mode_before_run_);
    view_.refresh_menus();

    // The closing line ends with a line break, so that what follows starts a line of its own.
    if (!shown.empty()) view_.append_output(shown + "\n");
    if (!spoken.empty()) {
        const bool ended_by_itself = reason == "ended" || reason == "new";
        if (ended_by_itself && run_settings.after_run_action == "close") {
            _close_after_speech(spoken);
            return;
        }
        const std::string& startup = run_settings.startup_action;
        if (ended_by_itself && run_settings.after_run_action == "startup_screen" &&
            (startup == "menu" || startup == "catalog"))
            _startup_after_speech(spoken, startup);
        else
            speak(spoken);
    }
    view_.set_text_areas_enabled(true);
    view_.hand_focus_back();
}

void RunController::_close_after_speech(const std::string& spoken) {
    after_speech(spoken, 56, kAfterRunSpeechLimit, [this] { view_.close_window(); });
}

void RunController::_startup_after_speech(const std::string& spoken,
                                          const std::string& startup_action) {
    after_speech(spoken, 56, kAfterRunSpeechLimit, [this, startup_action] {
        // A run started meanwhile keeps the window; the screen would take its keys.
        if (state() != RunState::idle) return;
        view_.open_startup_screen(startup_action);
    });
}

// ---------------------------------------------------------------------------------------
// Closing

bool RunController::request_close() {
    {
        std::lock_guard lock(mutex_);
        if (!program_running_locked()) return false;
        state_ = RunState::closing;
    }
    changed_.notify_all();
    try {
        services_.interpreter->stop();
    } catch (...) {
    }
    if (services_.pause_event) services_.pause_event->set();
    if (services_.tts_interrupt_event)
        if (Event* event = services_.tts_interrupt_event()) event->set();
    return true;
}

void RunController::close() {
    {
        std::lock_guard lock(mutex_);
        state_ = RunState::closing;
        closed_ = true;
        startup_released_ = true;
    }
    // Nothing posted before reaches the controller any more.
    shared_->alive = false;
    changed_.notify_all();
    if (VornixInterpreter* interpreter = services_.interpreter) {
        try {
            interpreter->stop();
        } catch (...) {
        }
    }
    if (services_.pause_event) services_.pause_event->set();
}

void RunController::join() {
    if (loop_thread_.joinable()) loop_thread_.join();
    std::lock_guard lock(run_thread_mutex_);
    if (run_thread_.joinable()) run_thread_.join();
}

}  // namespace vornix
