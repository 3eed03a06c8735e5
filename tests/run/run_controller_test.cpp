// The run controller without a window: a fake view records what the window would show, a
// fake speech worker serves the speech queue (and can hold blocking speech back), and the
// test's main thread plays the GUI thread, running the posted calls while it waits.
#include "app/run_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/gui_post.h"
#include "common/text.h"

namespace vornix {
namespace {

using namespace std::chrono_literals;

// Generous: only a hang guard, never a measure of speed.
constexpr auto kHangGuard = 20s;

// Posted calls queue up here and run on the thread that pumps (the test's main thread). The
// queue itself is shared with the poster, so that a speech waiter still posting after the
// test never reaches a queue that is gone.
class GuiQueue {
public:
    GuiQueue() : calls_(std::make_shared<Calls>()) {
        set_gui_poster([calls = calls_](GuiCall call) {
            std::lock_guard lock(calls->mutex);
            calls->queue.push_back(std::move(call));
        });
    }
    ~GuiQueue() { set_gui_poster({}); }
    void run_pending() {
        while (true) {
            GuiCall call;
            {
                std::lock_guard lock(calls_->mutex);
                if (calls_->queue.empty()) return;
                call = std::move(calls_->queue.front());
                calls_->queue.pop_front();
            }
            call();
        }
    }
    bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = kHangGuard) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            run_pending();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(2ms);
        }
    }

private:
    struct Calls {
        std::mutex mutex;
        std::deque<GuiCall> queue;
    };
    std::shared_ptr<Calls> calls_;
};

// Serves the speech queue: records each text, sets the completion events. Blocking speech
// can be held back until released.
class FakeSpeech {
public:
    explicit FakeSpeech(SpeechQueue& queue) : queue_(queue), thread_([this] { serve(); }) {}
    ~FakeSpeech() {
        stop_ = true;
        release();
        thread_.join();
    }
    void hold() { held_ = true; }
    void release() {
        held_ = false;
        released_.set();
    }
    std::vector<std::string> heard() {
        std::lock_guard lock(mutex_);
        return heard_;
    }
    bool heard(const std::string& text) {
        auto all = heard();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // Blocking utterances that are held back now.
    int holding() const { return holding_; }

private:
    void serve() {
        while (!stop_) {
            auto request = queue_.get(10ms);
            if (!request) continue;
            if (request->text) {
                std::lock_guard lock(mutex_);
                heard_.push_back(*request->text);
            }
            if (request->done) {
                if (held_) {
                    ++holding_;
                    while (held_ && !stop_) released_.wait(10ms);
                    --holding_;
                }
                request->done->set();
            }
            queue_.task_done();
        }
    }
    SpeechQueue& queue_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> held_{false};
    std::atomic<int> holding_{0};
    Event released_;
    std::mutex mutex_;
    std::vector<std::string> heard_;
    std::thread thread_;
};

// Records the window's side, in order, as short lines such as "append:Ready\n".
class FakeView : public RunView {
public:
    void display_output(const std::string& text, const OutputOptions&) override { note("out:" + text); }
    void erase_output() override { note("erase"); }
    std::u32string take_key() override { return {}; }
    void update_editor() override { note("editor updated"); }
    void clear_program() override { note("program cleared"); }
    void run_program_from_command(std::optional<int64_t>) override { note("run from command"); }
    void open_file_dialog() override { note("file dialog"); }
    void load_file(const std::string& name) override { note("load:" + name); }
    void sync_program_from_editor() override { note("sync from editor"); }
    void program_saved(const std::string& path) override { note("saved:" + path); }
    void quit_app() override { note("quit"); }
    void reset_key_state() override { note("reset keys"); }
    bool in_interactive_mode() const override { return true; }
    void append_output(const std::string& text) override { note("append:" + text); }
    void clear_output() override { note("clear output"); }
    void notify(const std::string& text, std::function<void()> then) override {
        note("notify:" + text);
        if (then) then();
    }
    void clear_input_field(bool focus) override { note(focus ? "field to user" : "field cleared"); }
    void show_input_prompt(const std::string& prompt) override { note("prompt:" + prompt); }
    void set_input_field_enabled(bool enabled) override { note(enabled ? "field on" : "field off"); }
    void show_line_for_edit(const std::string& line) override { note("edit:" + line); }
    void set_text_areas_enabled(bool enabled) override { note(enabled ? "areas on" : "areas off"); }
    void refresh_menus() override {}
    void focus_window() override { note("focus window"); }
    std::string program_text() override {
        std::lock_guard lock(mutex_);
        return program_;
    }
    ActiveMode active_mode() const override { return ActiveMode::conversational; }
    void set_active_mode(ActiveMode) override {}
    void hand_focus_back() override { note("focus back"); }
    void close_window() override { note("close window"); }
    void open_startup_screen(const std::string& action) override { note("startup screen:" + action); }
    bool question_open() const override { return false; }

    void set_program(std::string text) {
        std::lock_guard lock(mutex_);
        program_ = std::move(text);
    }
    void note(std::string what) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(what));
    }
    std::vector<std::string> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // Index of the first event from `from` on that starts with `prefix`; -1 when none.
    int find(const std::string& prefix, size_t from = 0) {
        auto all = events();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
        return -1;
    }
    size_t size() { return events().size(); }

private:
    std::mutex mutex_;
    std::vector<std::string> events_;
    std::string program_;
};

class RunControllerTest : public ::testing::Test {
protected:
    RunControllerTest() : speech_(tts_queue_) {
        pause_event_.set();
        InterpreterServices services;
        services.tts_queue = &tts_queue_;
        services.pause_event = &pause_event_;
        interpreter_ = std::make_unique<VornixInterpreter>(services);
    }
    ~RunControllerTest() override {
        if (run_) {
            run_->close();
            run_->join();
            run_.reset();
        }
    }
    // Builds and starts the controller, and waits for the start-up announcement.
    void start(RunSettings settings = {}) {
        RunController::Services services;
        services.interpreter = interpreter_.get();
        services.tts_queue = &tts_queue_;
        services.pause_event = &pause_event_;
        services.settings = [settings] { return settings; };
        run_ = std::make_unique<RunController>(std::move(services), view_);
        RunController::StartOptions options;
        options.app_name = "App";
        run_->start(std::move(options));
        run_->release_startup();
        ASSERT_TRUE(gui_.pump_until([&] { return view_.find("out:App\nReady") >= 0; }));
        ASSERT_TRUE(gui_.pump_until([&] { return view_.find("field to user") >= 0; }));
    }
    bool wait_event(const std::string& prefix, size_t from = 0) {
        return gui_.pump_until([&] { return view_.find(prefix, from) >= 0; });
    }
    bool wait_state(RunState state) {
        return gui_.pump_until([&] { return run_->state() == state; });
    }
    // Types a command and waits until the loop has prompted again after it.
    size_t command(const std::string& line) {
        const size_t mark = view_.size();
        run_->submit_line(line);
        EXPECT_TRUE(wait_event("append:Ready", mark)) << line;
        return mark;
    }

    GuiQueue gui_;
    SpeechQueue tts_queue_;
    FakeSpeech speech_;
    Event pause_event_;
    FakeView view_;
    std::unique_ptr<VornixInterpreter> interpreter_;
    std::unique_ptr<RunController> run_;
};

TEST_F(RunControllerTest, DirectCommandIsExecutedThenReadyAndNothingRuns) {
    start();
    const size_t mark = command("PRINT 2+3");
    const int five = view_.find("out: 5", mark);
    ASSERT_GE(five, 0);
    EXPECT_GT(view_.find("append:Ready", mark), five);
    EXPECT_TRUE(gui_.pump_until([&] { return speech_.heard("Ready"); }));
    EXPECT_EQ(run_->state(), RunState::idle);
    EXPECT_FALSE(run_->program_running());
}

TEST_F(RunControllerTest, RunWithInputTakesTheAnswerAndEndsIdle) {
    start(RunSettings{false, true, "startup_screen"});
    view_.set_program("10 INPUT N\n20 PRINT N*2");
    const size_t mark = view_.size();
    run_->run_program();
    EXPECT_TRUE(run_->program_running());
    ASSERT_TRUE(wait_state(RunState::waiting_for_input));
    EXPECT_TRUE(run_->program_running());
    EXPECT_TRUE(run_->input_pending());
    ASSERT_TRUE(wait_event("prompt:Enter data", mark));
    run_->submit_line("21");
    ASSERT_TRUE(wait_event("out: 42", mark));
    ASSERT_TRUE(wait_state(RunState::idle));
    // The end: the areas back, then "Ready" shown and the focus handed back.
    const int ready = view_.find("append:Ready", mark);
    ASSERT_TRUE(wait_event("focus back", mark));
    EXPECT_GT(ready, view_.find("out: 42", mark));
    EXPECT_GT(view_.find("focus back", mark), ready);
    EXPECT_TRUE(gui_.pump_until([&] { return speech_.heard("Ready"); }));
}

// The GUI thread never waits for speech: run_program returns with "Running" queued, and
// the run's start follows as a posted continuation once it has been heard.
TEST_F(RunControllerTest, RunStartDoesNotWaitForItsAnnouncementOnTheGuiThread) {
    start();
    view_.set_program("10 PRINT 7");
    speech_.hold();
    const size_t mark = view_.size();
    run_->run_program();
    EXPECT_EQ(view_.find("append:Running", mark), static_cast<int>(mark));
    EXPECT_EQ(view_.find("areas off", mark), -1);
    EXPECT_FALSE(interpreter_->run_requested());
    EXPECT_TRUE(run_->program_running());
    EXPECT_TRUE(gui_.pump_until([&] { return speech_.holding() == 1; }));
    speech_.release();
    ASSERT_TRUE(wait_event("out: 7", mark));
    ASSERT_TRUE(wait_state(RunState::idle));
}

// A run started while a direct INPUT waits lets that INPUT return first, and the line typed
// after the run is a command like any other.
TEST_F(RunControllerTest, RunReleasesAWaitingDirectInputBeforeItStarts) {
    start(RunSettings{false, true, "startup_screen"});
    // The controller stays the host behind a host that notes two of its calls.
    struct NotingHost : BasicHost {
        RunController& inner;
        FakeView& view;
        NotingHost(RunController& inner, FakeView& view) : inner(inner), view(view) {}
        std::vector<Value> input(const std::optional<Value>& p, const std::vector<InputVariable>& v) override {
            auto answers = inner.input(p, v);
            view.note("input returned");
            return answers;
        }
        void set_running_state(bool running, std::optional<std::string> r) override {
            if (running) view.note("run started");
            inner.set_running_state(running, std::move(r));
        }
        void output(const std::string& text, const OutputOptions& o) override { inner.output(text, o); }
        bool continue_program() override { return inner.continue_program(); }
        bool start_from_current_pos() override { return inner.start_from_current_pos(); }
        void start_run(std::optional<int64_t> line) override { inner.start_run(line); }
    } noting(*run_, view_);
    interpreter_->set_host(&noting);
    struct Restore {
        VornixInterpreter& in;
        RunController& controller;
        ~Restore() { in.set_host(&controller); }
    } restore{*interpreter_, *run_};
    run_->submit_line("INPUT A");
    ASSERT_TRUE(wait_state(RunState::waiting_for_input));
    EXPECT_FALSE(run_->program_running());
    view_.set_program("10 PRINT 3");
    const size_t mark = view_.size();
    run_->run_program();
    ASSERT_TRUE(wait_event("out: 3", mark));
    const int returned = view_.find("input returned", mark);
    ASSERT_GE(returned, 0);
    EXPECT_LT(returned, view_.find("run started", mark));
    ASSERT_TRUE(wait_state(RunState::idle));
    const size_t next = view_.size();
    run_->submit_line("PRINT 9");
    EXPECT_TRUE(wait_event("out: 9", next));
}

TEST_F(RunControllerTest, LineEditIsOpenUntilEnterOrEscapeEndsIt) {
    start();
    command("10 PRINT 1");
    const size_t mark = view_.size();
    run_->submit_line("EDIT 10");
    ASSERT_TRUE(wait_event("edit:10 PRINT 1", mark));
    EXPECT_EQ(run_->state(), RunState::editing_line);
    EXPECT_TRUE(run_->input_pending());
    EXPECT_TRUE(gui_.pump_until([&] { return speech_.heard("10 PRINT 1"); }));
    EXPECT_TRUE(run_->end_line_edit());
    EXPECT_FALSE(run_->end_line_edit());
    EXPECT_EQ(run_->state(), RunState::idle);
    // The edited line is a command again.
    command("10 PRINT 15");
    const auto lines = interpreter_->program();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(u32_to_utf8(lines[0].to_text()), "10 PRINT 15");
}

struct InterruptCase {
    const char* program;
    const char* heard;
};

TEST_F(RunControllerTest, InterruptedRunSaysWhereItStopped) {
    start(RunSettings{false, true, "startup_screen"});
    const InterruptCase cases[] = {
        {"10 GOTO 10", "Program interrupted at line 10. Ready"},
        {"10 INPUT A\n20 GOTO 10", "Program interrupted at line 10. Ready"},
    };
    for (const InterruptCase& c : cases) {
        SCOPED_TRACE(c.program);
        view_.set_program(c.program);
        run_->run_program();
        ASSERT_TRUE(gui_.pump_until([&] { return interpreter_->executing(); }));
        // A second RUN (F1) during the run interrupts it.
        run_->run_program();
        ASSERT_TRUE(gui_.pump_until([&] { return speech_.heard(c.heard); }));
        ASSERT_TRUE(wait_state(RunState::idle));
    }
}

TEST_F(RunControllerTest, CloseDuringARunWaitsForTheRunsEnd) {
    start(RunSettings{false, true, "startup_screen"});
    view_.set_program("10 GOTO 10");
    run_->run_program();
    ASSERT_TRUE(gui_.pump_until([&] { return interpreter_->executing(); }));
    const size_t mark = view_.size();
    EXPECT_TRUE(run_->request_close());
    EXPECT_EQ(run_->state(), RunState::closing);
    // The run's end report closes the window again; then nothing waits any more.
    ASSERT_TRUE(wait_event("close window", mark));
    EXPECT_FALSE(run_->request_close());
    EXPECT_EQ(view_.find("append:Ready", mark), -1);
}

// A close while the run is still starting (its announcement not yet heard) waits for the
// start, which then closes the window instead of running.
TEST_F(RunControllerTest, CloseWhileTheRunStartsClosesInsteadOfRunning) {
    start();
    view_.set_program("10 PRINT 7");
    speech_.hold();
    run_->run_program();
    ASSERT_TRUE(gui_.pump_until([&] { return speech_.holding() == 1; }));
    const size_t mark = view_.size();
    EXPECT_TRUE(run_->request_close());
    speech_.release();
    ASSERT_TRUE(wait_event("close window", mark));
    EXPECT_FALSE(interpreter_->executing());
}

// The window refuses the close that waited for the run's end (the save question's Escape):
// interactive mode is as before the close, the loop takes commands and runs start again.
TEST_F(RunControllerTest, CloseRefusedAfterTheRunsEndLeavesInteractiveModeAsItWas) {
    struct Case {
        const char* name;
        bool while_starting;   // the close comes while "Running" is still heard
    };
    start(RunSettings{true, true, "startup_screen"});
    view_.set_program("10 GOTO 10");
    for (const Case c : {Case{"F1", false}, Case{"while starting", true}, Case{"F1 again", false}}) {
        SCOPED_TRACE(c.name);
        if (c.while_starting) speech_.hold();
        run_->run_program();
        if (c.while_starting) {
            ASSERT_TRUE(gui_.pump_until([&] { return speech_.holding() == 1; }));
        } else {
            ASSERT_TRUE(gui_.pump_until([&] { return interpreter_->executing(); }));
        }
        size_t mark = view_.size();
        ASSERT_TRUE(run_->request_close());
        speech_.release();
        ASSERT_TRUE(wait_event("close window", mark));
        // Put back before the window closes again: the text areas and the field.
        EXPECT_GE(view_.find("areas on", mark), 0);
        EXPECT_EQ(run_->state(), RunState::idle);
        EXPECT_FALSE(run_->closing());
        EXPECT_EQ(view_.find("append:Ready", mark), -1);
        // Refused: the field takes commands.
        mark = view_.size();
        run_->submit_line("PRINT 6*7");
        ASSERT_TRUE(wait_event("out: 42", mark));
        ASSERT_TRUE(wait_event("append:Ready", mark));
        // And a run starts again, and is interrupted as any other.
        mark = view_.size();
        run_->run_program();
        ASSERT_TRUE(gui_.pump_until([&] { return interpreter_->executing(); }));
        run_->on_interrupt_program();
        ASSERT_TRUE(wait_event("append:Program interrupted at line 10.", mark));
        ASSERT_TRUE(wait_state(RunState::idle));
    }
}

// INPUT's field is emptied before its prompt is spoken: a line entered while the prompt is
// heard is the answer, whole; one entered before the field was emptied is dropped whole.
TEST_F(RunControllerTest, AnswerTypedWhileThePromptIsHeardIsTakenWhole) {
    start();
    speech_.hold();
    size_t mark = view_.size();
    run_->submit_line("INPUT N");
    // The GUI thread has not run yet: the field still holds what was typed before.
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (!(run_->state() == RunState::waiting_for_input && speech_.holding() == 1) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(speech_.holding(), 1);
    run_->submit_line("5");
    ASSERT_TRUE(wait_event("prompt:Enter data", mark));
    // The prompt is still being spoken.
    EXPECT_EQ(speech_.holding(), 1);
    run_->submit_line("12");
    speech_.release();
    ASSERT_TRUE(wait_event("append:Ready", mark));
    mark = view_.size();
    run_->submit_line("PRINT N*10");
    ASSERT_TRUE(wait_event("out: 120", mark)) << view_.find("out:", mark);
}

TEST_F(RunControllerTest, NothingRunningClosesAtOnce) {
    start();
    EXPECT_FALSE(run_->request_close());
    EXPECT_EQ(run_->state(), RunState::idle);
}

// Closing ends every wait: the loop's, a waiting INPUT's and its prompt's speech.
TEST_F(RunControllerTest, CloseReleasesTheLoopAndAWaitingInput) {
    start();
    speech_.hold();
    run_->submit_line("INPUT A");
    ASSERT_TRUE(gui_.pump_until([&] { return speech_.holding() == 1; }));
    run_->close();
    auto joined = std::async(std::launch::async, [&] { run_->join(); });
    ASSERT_EQ(joined.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_EQ(run_->state(), RunState::closing);
    speech_.release();
}

TEST_F(RunControllerTest, LineTypedWhileAProgramRunsIsNotACommand) {
    start(RunSettings{false, true, "startup_screen"});
    view_.set_program("10 GOTO 10");
    run_->run_program();
    ASSERT_TRUE(gui_.pump_until([&] { return interpreter_->executing(); }));
    const size_t mark = view_.size();
    run_->submit_line("PRINT 5");
    run_->on_interrupt_program();
    ASSERT_TRUE(wait_state(RunState::idle));
    run_->submit_line("PRINT 6");
    ASSERT_TRUE(wait_event("out: 6", mark));
    EXPECT_EQ(view_.find("out: 5", mark), -1);
}

// Shift+F2 holds the run before its next step; a key lets it go on with a click; Shift+F1
// ends a paused run, which leaves nothing paused for the next one.
TEST_F(RunControllerTest, PausedRunWaitsUntilResumedAndStopsWhenInterrupted) {
    start(RunSettings{false, true, "startup_screen"});
    view_.set_program("10 A=A+1\n20 GOTO 10");
    run_->run_program();
    ASSERT_TRUE(gui_.pump_until([&] { return interpreter_->executing(); }));
    EXPECT_TRUE(run_->can_pause());
    run_->on_pause_program();
    EXPECT_EQ(run_->state(), RunState::paused);
    EXPECT_FALSE(run_->can_pause());
    EXPECT_FALSE(pause_event_.is_set());
    EXPECT_TRUE(gui_.pump_until([&] { return speech_.heard("Paused. Press any key to continue."); }));
    // A second pause changes nothing.
    run_->on_pause_program();
    EXPECT_EQ(run_->state(), RunState::paused);
    run_->on_resume_program();
    EXPECT_EQ(run_->state(), RunState::running);
    EXPECT_TRUE(pause_event_.is_set());
    run_->on_resume_program();
    EXPECT_EQ(run_->state(), RunState::running);
    run_->on_pause_program();
    const size_t mark = view_.size();
    run_->on_interrupt_program();
    ASSERT_TRUE(wait_state(RunState::idle));
    EXPECT_TRUE(pause_event_.is_set());
    EXPECT_TRUE(gui_.pump_until([&] { return speech_.heard("Program interrupted at line 10. Ready") ||
                                             speech_.heard("Program interrupted at line 20. Ready"); }));
    EXPECT_GE(view_.find("focus back", mark), 0);
    // Nothing runs: pause, resume and interrupt are ignored.
    run_->on_pause_program();
    run_->on_resume_program();
    run_->on_interrupt_program();
    EXPECT_EQ(run_->state(), RunState::idle);
}

// A notice while a program runs or INPUT waits is not followed by "Ready": the next line
// typed is still the INPUT's answer.
TEST_F(RunControllerTest, NoticeSaysReadyOnlyWhileNothingRuns) {
    start(RunSettings{false, true, "startup_screen"});
    size_t mark = view_.size();
    run_->notice("Not yet.");
    EXPECT_EQ(view_.find("notify:Not yet.", mark), static_cast<int>(mark));

    view_.set_program("10 INPUT A\n20 PRINT A*3");
    run_->run_program();
    ASSERT_TRUE(wait_state(RunState::waiting_for_input));
    mark = view_.size();
    run_->notice("Not yet.");
    EXPECT_EQ(view_.find("notify:", mark), -1);
    EXPECT_GE(view_.find("append:Not yet.", mark), 0);
    EXPECT_TRUE(gui_.pump_until([&] { return speech_.heard("Not yet."); }));
    run_->submit_line("5");
    ASSERT_TRUE(wait_event("out: 15", mark));
    ASSERT_TRUE(wait_state(RunState::idle));
}

// F2 and F4 while a direct INPUT holds the field are refused; while nothing runs they are
// typed for the user, said first, and executed.
TEST_F(RunControllerTest, InjectedCommandsAreRefusedWhileTheFieldIsHeld) {
    start();
    command("10 PRINT 4");
    run_->submit_line("INPUT A");
    ASSERT_TRUE(wait_state(RunState::waiting_for_input));
    EXPECT_EQ(run_->inject_command("LIST", "Listing"), Injection::field_busy);
    size_t mark = view_.size();
    run_->submit_line("8");
    ASSERT_TRUE(wait_event("append:Ready", mark));
    ASSERT_TRUE(wait_state(RunState::idle));
    // The answer was the INPUT's, and LIST never ran.
    EXPECT_EQ(view_.find("out:10 PRINT 4"), -1);
    mark = view_.size();
    EXPECT_EQ(run_->inject_command("LIST", "Listing"), Injection::injected);
    ASSERT_TRUE(wait_event("append:Ready", mark));
    EXPECT_EQ(view_.find("append:LIST\n", mark), static_cast<int>(mark));
    EXPECT_GE(view_.find("out:10 PRINT 4", mark), 0);
    EXPECT_TRUE(speech_.heard("Listing"));
}

struct AfterRunCase {
    const char* what;
    RunSettings settings;
    const char* program;
    const char* expected;  // the event that follows "Ready", or "" for none
};

// A run that ends by itself returns to the start-up screen once "Ready" has been heard, or
// closes the window; an interrupted one does neither.
TEST_F(RunControllerTest, RunEndedByItselfGoesOnAsTheSettingsSay) {
    const AfterRunCase cases[] = {
        {"menu", {false, true, "startup_screen", "menu"}, "10 PRINT 1", "startup screen:menu"},
        {"catalogue", {false, true, "startup_screen", "catalog"}, "10 PRINT 1", "startup screen:catalog"},
        {"interactive", {false, true, "startup_screen", "conversational"}, "10 PRINT 1", ""},
        {"close", {false, true, "close", "conversational"}, "10 PRINT 1", "close window"},
        {"error", {false, true, "close", "menu"}, "10 PRINT 1/0", ""},
    };
    for (const AfterRunCase& c : cases) {
        SCOPED_TRACE(c.what);
        RunSettings settings = c.settings;
        if (run_) {
            run_->close();
            run_->join();
            run_.reset();
        }
        start(settings);
        view_.set_program(c.program);
        const size_t mark = view_.size();
        run_->run_program();
        ASSERT_TRUE(wait_event("append:Ready", mark));
        ASSERT_TRUE(gui_.pump_until([&] { return speech_.heard("Ready"); }));
        if (*c.expected) {
            ASSERT_TRUE(wait_event(c.expected, mark));
            EXPECT_GT(view_.find(c.expected, mark), view_.find("append:Ready", mark));
        } else {
            gui_.pump_until([] { return false; }, 300ms);
            EXPECT_EQ(view_.find("startup screen", mark), -1);
            EXPECT_EQ(view_.find("close window", mark), -1);
        }
    }
}

// F1 again while the run is still starting stops it before it begins: nothing runs, and
// the prompt comes back.
TEST_F(RunControllerTest, InterruptWhileTheRunStartsKeepsItFromStarting) {
    start();
    view_.set_program("10 GOTO 10");
    speech_.hold();
    const size_t mark = view_.size();
    run_->run_program();
    ASSERT_TRUE(gui_.pump_until([&] { return speech_.holding() == 1; }));
    run_->run_program();
    speech_.release();
    ASSERT_TRUE(wait_state(RunState::idle));
    ASSERT_TRUE(wait_event("append:Ready", mark));
    EXPECT_GE(view_.find("areas on", mark), 0);
    gui_.pump_until([] { return false; }, 300ms);
    EXPECT_FALSE(interpreter_->executing());
    EXPECT_EQ(view_.find("clear output", mark), -1);
}

// The commands of F2, F4 and Shift+F4 are refused while a line edit holds the field: the
// word would replace the line being edited. The edit stays open with its line.
TEST_F(RunControllerTest, InjectedCommandsAreRefusedDuringALineEdit) {
    start();
    command("10 PRINT 4");
    const size_t mark = view_.size();
    run_->submit_line("EDIT 10");
    ASSERT_TRUE(wait_event("edit:10 PRINT 4", mark));
    ASSERT_EQ(run_->state(), RunState::editing_line);
    const struct {
        const char* command;
        const char* announcement;
    } keys[] = {{"LIST", "Listing"}, {"CONT", "Resuming"}, {"DIR", "Disk directory"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.command);
        const size_t before = view_.size();
        EXPECT_EQ(run_->inject_command(k.command, k.announcement), Injection::field_busy);
        EXPECT_EQ(view_.find("append:", before), -1);
        EXPECT_EQ(run_->state(), RunState::editing_line);
    }
    EXPECT_TRUE(run_->end_line_edit());
    ASSERT_TRUE(wait_state(RunState::idle));
    for (const auto& k : keys) EXPECT_FALSE(speech_.heard(k.announcement)) << k.command;
}

}  // namespace
}  // namespace vornix
