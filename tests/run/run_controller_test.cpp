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
    void reset_key_state() override { note("reset keys"); }
    bool in_interactive_mode() const override { return true; }
    void append_output(const std::string& text) override { note("append:" + text); }
    void clear_output() override { note("clear output"); }
    void notify(const std::string& text) override { note("notify:" + text); }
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
        InterpreterOptions options;
        options.tts_queue = &tts_queue_;
        options.pause_event = &pause_event_;
        options.output_callback = [this](const std::string& text, const OutputOptions& o) {
            view_.display_output(text, o);
        };
        interpreter_ = std::make_unique<VornixInterpreter>(std::move(options));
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
    EXPECT_FALSE(interpreter_->is_running);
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
    auto input = interpreter_->input_callback;
    interpreter_->input_callback = [&, input](const std::optional<Value>& p,
                                             const std::vector<InputVariable>& v) {
        auto answers = input(p, v);
        view_.note("input returned");
        return answers;
    };
    auto report = interpreter_->set_running_state_callback;
    interpreter_->set_running_state_callback = [&, report](bool running, std::optional<std::string> r) {
        if (running) view_.note("run started");
        report(running, std::move(r));
    };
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
    std::lock_guard lock(interpreter_->state_mutex);
    EXPECT_EQ(u32_to_utf8(interpreter_->program_lines.at(10).to_text()), "10 PRINT 15");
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
        ASSERT_TRUE(gui_.pump_until([&] { return interpreter_->_is_running.load(); }));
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
    ASSERT_TRUE(gui_.pump_until([&] { return interpreter_->_is_running.load(); }));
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
    EXPECT_FALSE(interpreter_->_is_running);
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
    ASSERT_TRUE(gui_.pump_until([&] { return interpreter_->_is_running.load(); }));
    const size_t mark = view_.size();
    run_->submit_line("PRINT 5");
    run_->interrupt();
    ASSERT_TRUE(wait_state(RunState::idle));
    run_->submit_line("PRINT 6");
    ASSERT_TRUE(wait_event("out: 6", mark));
    EXPECT_EQ(view_.find("out: 5", mark), -1);
}

}  // namespace
}  // namespace vornix
