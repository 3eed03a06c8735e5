// The owners of the program files, the catalogue and the updates without a window: each is
// driven through a fake view that records what the window was asked to do, with the GUI
// thread's posted calls run by the test itself.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <thread>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "app/catalog_command.h"
#include "app/program_files.h"
#include "app/update_commands.h"
#include "common/gui_post.h"
#include "common/settings_table.h"
#include "tests/app/temp_folder.h"

namespace vornix {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

// The GUI thread of the test: posted calls (delayed ones too) queue up until pumped.
class PostedCalls {
public:
    // Both posters push to the same queue and the delay is dropped, so a call posted for later
    // runs as soon as its turn comes, in posting order. A test therefore never waits for a real
    // delay.
    PostedCalls() {
        set_gui_poster([this](GuiCall call) { push(std::move(call)); },
                       [this](std::chrono::milliseconds, GuiCall call) { push(std::move(call)); });
    }
    // Takes the poster away before the queue goes, since both lambdas hold this object's pointer
    // and must not be called after it is destroyed.
    ~PostedCalls() { set_gui_poster({}); }
    // Runs posted calls until `done` holds; false after a generous guard against a hang.
    bool pump_until(const std::function<bool()>& done) {
        // `done` is asked before each step and at most one call runs between two checks, so
        // pumping stops right after the call that fulfils the condition and leaves later calls
        // queued. With an empty queue each round sleeps 1 ms, so 20000 rounds make a wait of at
        // least 20 seconds before giving up.
        for (int i = 0; i < 20000 && !done(); ++i) {
            GuiCall call;
            {
                // The lock covers only the taking of the call. The call runs after it is released,
                // because it may post again, and push() locking the same non-recursive mutex on
                // this thread would deadlock.
                std::lock_guard lock(mutex_);
                if (!calls_.empty()) {
                    call = std::move(calls_.front());
                    calls_.pop_front();
                }
            }
            if (call)
                call();
            else
                std::this_thread::sleep_for(1ms);
        }
        // Asked once more, so that a condition met by the very last round still counts as success.
        return done();
    }
    void pump() {
        // Ends at the first moment the queue is empty, which includes calls posted by the calls it
        // runs. It does not wait for work on another thread that has yet to post; such tests use
        // pump_until with a condition of their own. The condition may lock the mutex because
        // pump_until asks it while not holding the lock.
        pump_until([this] {
            std::lock_guard lock(mutex_);
            return calls_.empty();
        });
    }

private:
    void push(GuiCall call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    // Guards calls_, which other threads may add to while the test thread pumps.
    std::mutex mutex_;
    std::deque<GuiCall> calls_;
};

// Serves the speech queue: every blocking utterance is heard at once.
class HeardSpeech {
public:
    // The thread starts inside the initialiser list and uses queue_ and stop_ at once. Members are
    // initialised in the order of their declaration, so thread_ has to stay the last one.
    explicit HeardSpeech(SpeechQueue& queue) : queue_(queue), thread_([this] { serve(); }) {}
    ~HeardSpeech() {
        // The flag is set before the request is put. The other way round, serve() could take the
        // request, still see false and go back to get() with nothing left to wake it, and join()
        // would hang.
        stop_ = true;
        queue_.put(SpeechRequest::interrupt());
        thread_.join();
    }

private:
    void serve() {
        while (!stop_) {
            std::optional<SpeechRequest> request = queue_.get();
            if (!request) continue;
            // Whoever waits on `done` is released first, then the callback runs. It runs on this
            // thread and not on the test's, so whatever it touches must allow for that. A request
            // may carry both, one or neither.
            if (request->done) request->done->set();
            if (request->on_done) request->on_done();
        }
    }
    SpeechQueue& queue_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// --- Program files ------------------------------------------------------------------------

struct FakeFilesView : ProgramFilesView {
    std::string text;
    bool modified = false;
    bool running = false;
    std::optional<std::string> name_answer;  // what the save dialog gives
    SaveAnswer answer = SaveAnswer::cancel;
    std::vector<std::string> heard;          // what was said, noted or shown, in order
    std::function<void(SaveAnswer)> pending_answer;
    bool question_asked = false;
    int closes = 0;

    std::string editor_program_text() const override { return text; }
    // Showing a program replaces the text and counts as unmodified, as after a load. Apart from
    // this only mark_saved() clears the flag, so a test can tell from it whether a save went
    // through.
    void show_program(const std::string& t) override {
        text = t;
        modified = false;
    }
    void mark_saved() override { modified = false; }
    bool editor_modified() const override { return modified; }
    void install_editor_lines() override { heard.push_back("<editor lines installed>"); }
    bool program_running() const override { return running; }
    void hand_prompt_over() override {}
    // The field counts as released at once: `then` runs before this returns, with no posting.
    void when_field_released(std::function<void()> then) override { then(); }
    std::optional<std::string> loaded_text() const override { return std::nullopt; }
    void set_loaded_text(std::optional<std::string>) override {}
    void say(const std::string& t) override { heard.push_back("say: " + t); }
    void notify_text(const std::string& t) override { heard.push_back("notify: " + t); }
    void show_error(const std::string& m) override { heard.push_back("error: " + m); }
    void show_output_line(const std::string& t) override { heard.push_back("line: " + t); }
    void erase_output() override {}
    // The text counts as heard immediately, so `done` runs inside the call and whatever it records
    // in `heard` comes after this entry. Unlike announce_mode(), it does not check for an empty
    // callback, so one must be given.
    void speak_then_heard(const std::string& t, std::function<void()> done) override {
        heard.push_back("speak: " + t);
        done();
    }
    void announce_mode(std::function<void()> then) override {
        heard.push_back("<mode>");
        if (then) then();
    }
    void back_to_interactive(bool, bool, std::function<void()> then) override {
        heard.push_back("<interactive>");
        if (then) then();
    }
    void give_prompt_back() override { heard.push_back("<prompt>"); }
    void close_window() override { ++closes; }
    std::optional<std::string> choose_program_file() override { return std::nullopt; }
    void focus_prompt() override {}
    std::optional<std::string> ask_program_name() override { return name_answer; }
    // Only keeps the callback and returns, so the question stays open until the test calls
    // answer_question(). That gives a test the time between asking and answering to look at.
    void ask_save_question(const std::string& question, std::function<void(SaveAnswer)> answered) override {
        question_asked = true;
        heard.push_back("question: " + question);
        pending_answer = std::move(answered);
    }
    // The user answers the question on screen.
    void answer_question(SaveAnswer a) {
        // The callback is moved out and the member cleared before the call, so an answer that
        // leads to a new question can store its callback without the old one being overwritten
        // while it runs. A question must have been asked: calling an empty std::function throws.
        auto answered = std::move(pending_answer);
        pending_answer = nullptr;
        answered(a);
    }
};

// The order of the members matters. They are destroyed in reverse, so speech_ joins its thread
// while queue_ still exists, and posted_ goes last, after everything that could still post to it.
class ProgramFilesTest : public ::testing::Test {
protected:
    ProgramFilesTest() : speech_(queue_) {}
    ProgramFiles make() {
        // Built on the fixture's own interpreter, queue and folder, with view_ as its window. A
        // test that wants a fresh view assigns to view_ first, which keeps the object in place.
        return ProgramFiles({&interpreter_, &queue_, folder_.path().string()}, view_);
    }
    PostedCalls posted_;
    TempFolder folder_;
    VornixInterpreter interpreter_;
    SpeechQueue queue_;
    HeardSpeech speech_;
    FakeFilesView view_;
};

TEST_F(ProgramFilesTest, TheSaveQuestionDecidesWhetherTheProgramIsReplaced) {
    // Each row is one way out of the question. Exactly one of `replaced` and `kept_called` holds
    // in each: a "yes" without a file asks for a name, the fresh view has none to give, and so the
    // old program is kept as with Escape.
    struct Case {
        const char* name;
        SaveAnswer answer;
        bool named;             // the program has a file to be saved to
        bool replaced;          // the other program took its place
        bool kept_called;
        const char* saved_file; // written, or nullptr
    };
    const Case cases[] = {
        {"yes with a file", SaveAnswer::yes, true, true, false, "mine.txt"},
        {"no", SaveAnswer::no, true, true, false, nullptr},
        {"escape", SaveAnswer::cancel, true, false, true, nullptr},
        {"yes with a cancelled name", SaveAnswer::yes, false, false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_ = FakeFilesView();
        view_.text = "10 PRINT 1\n";
        view_.modified = true;
        ProgramFiles files = make();
        const std::string path = folder_ / "mine.txt";
        // The "yes" row leaves mine.txt behind, and the rows after it expect the file to be
        // absent, so it is removed before each case.
        std::filesystem::remove(path);
        if (c.named) files.set_current_file(path);
        bool replaced = false, kept = false;
        files.offer_save_before_replacing([&] { replaced = true; }, [&] { kept = true; });
        // An assertion that ends the test, since answering a question that was never asked would
        // call an empty callback.
        ASSERT_TRUE(view_.question_asked);
        // Nothing else may start over the question, nor may a close ask a second one.
        EXPECT_TRUE(files.question_open());
        EXPECT_FALSE(files.offer_save_before_closing());
        view_.answer_question(c.answer);
        // Runs whatever the answer posted, so the outcome is read only when nothing is left in the
        // queue.
        posted_.pump();
        EXPECT_FALSE(files.question_open());
        EXPECT_EQ(replaced, c.replaced);
        EXPECT_EQ(kept, c.kept_called);
        EXPECT_EQ(std::filesystem::exists(path), c.saved_file != nullptr);
        EXPECT_FALSE(files.confirming_save());
    }
}

TEST_F(ProgramFilesTest, AReplacementAfterYesWaitsForTheSavedConfirmation) {
    view_.text = "10 PRINT 1\n";
    view_.modified = true;
    ProgramFiles files = make();
    files.set_current_file(folder_ / "mine.txt");
    std::vector<std::string> order;
    files.offer_save_before_replacing([&] { order.push_back("replaced"); });
    view_.answer_question(SaveAnswer::yes);
    posted_.pump();
    // The whole list is compared, so a replacement that ran twice would fail as well as one that
    // never came.
    ASSERT_EQ(order, std::vector<std::string>{"replaced"});
    // The confirmation was said before the other program came.
    ASSERT_FALSE(view_.heard.empty());
    EXPECT_EQ(view_.heard.back(), "speak: Program saved to 'mine.txt'.");
}

TEST_F(ProgramFilesTest, SavingToAPathWritesOrReportsWhy) {
    ProgramFiles files = make();
    view_.text = "10 PRINT \"A\"\n20 END\n";
    view_.modified = true;
    // The ending of the path chooses the form: the same text is written as a listing for .txt and
    // as a program for .bas, and only the latter insists on numbered lines, as the last part of
    // this test shows.
    ASSERT_TRUE(files.save_to_path(folder_ / "listing.txt"));
    EXPECT_FALSE(view_.modified);
    std::ifstream listing(folder_ / "listing.txt");
    std::string first;
    // getline takes off only the "\n", so a "\r" before it stays in the string and can be
    // compared.
    std::getline(listing, first);
    // Saved with the line breaks of a listing file.
    EXPECT_EQ(first, "10 PRINT \"A\"\r");
    ASSERT_TRUE(files.save_to_path(folder_ / "program.bas"));
    EXPECT_GE(std::filesystem::file_size(folder_ / "program.bas"), 4u);

    // "PRINT 1" has no line number, so there is nothing a .bas file could hold. The save must fail
    // without creating the file and without clearing the modified flag, or the text would pass for
    // saved.
    view_.text = "PRINT 1\n";
    view_.modified = true;
    EXPECT_FALSE(files.save_to_path(folder_ / "nothing.bas"));
    EXPECT_TRUE(view_.modified);
    EXPECT_EQ(view_.heard.back(), "notify: Nothing to save to .bas: No numbered lines found in the editor.");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "nothing.bas"));
}

TEST_F(ProgramFilesTest, SaveAsTakesTheNameOnlyOnceTheFileIsWritten) {
    ProgramFiles files = make();
    view_.text = "10 PRINT 1\n";
    bool not_saved = false;
    // Cancelled: "Cancelled", the mode, then not_saved; no name.
    EXPECT_FALSE(files.save_as({}, [&] { not_saved = true; }));
    EXPECT_TRUE(not_saved);
    EXPECT_EQ(view_.heard, (std::vector<std::string>{"speak: Cancelled", "<mode>"}));
    EXPECT_FALSE(files.current_file());
    // A name in a folder that cannot be made: the error, and still no name.
    std::ofstream(folder_ / "plain") << "x";
    // "plain" was just written as an ordinary file, so a path that uses it as a folder cannot be
    // created. The name had been given by then, which shows that giving it is not enough to make
    // it the current file.
    view_.name_answer = (folder_.path() / "plain" / "inside.bas").string();
    EXPECT_FALSE(files.save_as());
    EXPECT_FALSE(files.current_file());
    view_.name_answer = folder_ / "given.bas";
    EXPECT_TRUE(files.save_as());
    EXPECT_EQ(files.current_file(), folder_ / "given.bas");
}

TEST_F(ProgramFilesTest, NothingIsLoadedOrSavedDuringARun) {
    ProgramFiles files = make();
    view_.running = true;
    view_.text = "10 PRINT 1\n";
    bool not_saved = false;
    EXPECT_FALSE(files.save({}, [&] { not_saved = true; }));
    EXPECT_TRUE(not_saved);
    // Starts as true so that the check below passes only if the callback was really called with
    // false. Neither refusal needs pumping: both are complete when the call returns.
    bool installed = true;
    files.install_program("10 END\n", std::nullopt, folder_ / "x.txt", "%s", [&](bool ok) { installed = ok; });
    EXPECT_FALSE(installed);
    EXPECT_FALSE(files.current_file());
    EXPECT_EQ(view_.heard, (std::vector<std::string>{"say: Cannot save while a program is running.",
                                                     "say: Cannot open a program while a program is running."}));
}

TEST_F(ProgramFilesTest, LoadByNameFindsTheListingOrSaysItIsMissing) {
    ProgramFiles files = make();
    // Name and ending differ from what is asked for in case, and "game" has no ending at all, so
    // the lookup has to supply both. The "\r\n" of the file reaches the editor as a plain "\n",
    // and the current file keeps the spelling on disk.
    std::ofstream(folder_ / "Game.TXT") << "10 PRINT 2\r\n";
    files.load_by_name("game");
    // The return to interactive mode is the last thing a load does to the view, so it serves as
    // the sign that text and file name can be checked.
    ASSERT_TRUE(posted_.pump_until([&] {
        return !view_.heard.empty() && view_.heard.back() == "<interactive>";
    }));
    EXPECT_EQ(view_.text, "10 PRINT 2\n");
    EXPECT_EQ(files.current_file(), folder_ / "Game.TXT");
    view_.heard.clear();
    files.load_by_name("absent");
    ASSERT_TRUE(posted_.pump_until([&] { return view_.heard.size() == 2; }));
    EXPECT_EQ(view_.heard, (std::vector<std::string>{"line: ERROR: File 'absent' not found.", "<interactive>"}));
}

TEST_F(ProgramFilesTest, TheCloseQuestionClosesOnlyWhenTheProgramIsSafe) {
    // No current file is set in any row, so "yes" goes through the name dialog: without a name the
    // save is cancelled and the window stays open, with "kept.bas" it is written and the window
    // closes once.
    struct Case {
        SaveAnswer answer;
        std::optional<std::string> name;
        int closes;
    };
    const Case cases[] = {{SaveAnswer::no, std::nullopt, 1},
                          {SaveAnswer::cancel, std::nullopt, 0},
                          {SaveAnswer::yes, std::nullopt, 0},
                          {SaveAnswer::yes, std::string("kept.bas"), 1}};
    for (const Case& c : cases) {
        view_ = FakeFilesView();
        view_.text = "10 PRINT 1\n";
        view_.modified = true;
        if (c.name) view_.name_answer = folder_ / *c.name;
        ProgramFiles files = make();
        EXPECT_FALSE(files.offer_save_before_closing());
        view_.answer_question(c.answer);
        posted_.pump();
        EXPECT_EQ(view_.closes, c.closes);
        // Once answered with the program safe, the close goes on without a question.
        EXPECT_EQ(files.offer_save_before_closing(), c.closes == 1);
    }
}

// --- Updates ------------------------------------------------------------------------------

struct FakeUpdateView : UpdateView {
    std::vector<std::string> heard;
    bool startup_dialog_open = false;
    bool yes = false;
    void say(const std::string& t) override { heard.push_back("say: " + t); }
    // The pause is ignored and `then` runs at once, so the box that follows a spoken question is
    // recorded directly after it.
    void speak_then(const std::string& t, std::chrono::milliseconds, std::function<void()> then) override {
        heard.push_back("speak: " + t);
        then();
    }
    std::unique_ptr<CtrlWatch> watch_ctrl() override { return std::make_unique<CtrlWatch>(); }
    bool ask_to_install(const std::string& q) override {
        heard.push_back("box: " + q);
        return yes;
    }
    void show_latest_version(const std::string& m) override { heard.push_back("latest: " + m); }
    void show_error_titled(const std::string& m, const std::string& t) override { heard.push_back(t + ": " + m); }
    void show_error_titled_then(const std::string& m, const std::string& t, std::function<void()> then) override {
        heard.push_back(t + ": " + m);
        then();
    }
    // Works once per opened dialog: the flag is cleared before returning, so a second call finds
    // nothing to end and adds no entry.
    bool end_startup_dialog() override {
        if (!startup_dialog_open) return false;
        startup_dialog_open = false;
        heard.push_back("<startup dialog ended>");
        return true;
    }
    // The callback is dropped here, unlike in the views for files and the catalogue, so nothing
    // chained to the return to interactive mode happens in the update tests.
    void back_to_interactive(bool, bool, std::function<void()>) override { heard.push_back("<interactive>"); }
    void close_window() override { heard.push_back("<close>"); }
    void bring_to_front() override {}
    void set_window_enabled(bool) override {}
    bool set_startup_speech_guard(bool) override { return false; }
    bool show_update_notice(const std::string&) override { return true; }
    void open_startup_screen(const std::string& action) override { heard.push_back("<screen " + action + ">"); }
};

class UpdateCommandsTest : public ::testing::Test {
protected:
    UpdateCommandsTest() : speech_(queue_) {}
    std::unique_ptr<UpdateCommands> make() {
        UpdateCommands::Services services;
        services.settings = &settings_;
        services.tts_queue = &queue_;
        services.app_version = "1.1";
        // The search answers before it returns and reads outcome_ at that moment, through `this`.
        // A test can therefore change outcome_ after make() and the next search reports the new
        // value.
        services.search = [this](UpdateTasks::SearchPlan, std::function<void(UpdateSearchOutcome)> done) {
            ++searches_;
            done(outcome_);
        };
        services.send_usage = [](const Settings&, const std::string&, const std::string&) { return false; };
        return std::make_unique<UpdateCommands>(std::move(services), view_);
    }
    PostedCalls posted_;
    Settings settings_ = Settings::object();
    SpeechQueue queue_;
    HeardSpeech speech_;
    FakeUpdateView view_;
    UpdateSearchOutcome outcome_ = NoNewerVersion{};
    int searches_ = 0;
};

TEST_F(UpdateCommandsTest, ASilentFindEndsTheStartupDialogAndIsOfferedAfterIt) {
    auto updates = make();
    view_.startup_dialog_open = true;
    // The find ends the dialog but asks nothing yet: only the ending is in `heard`, and the offer
    // stays waiting until offer_after_startup_dialog() takes it. The spoken question and the box
    // then follow at positions 1 and 2. The view answers no by default, so nothing is installed
    // and the command is free again.
    updates->startup_candidate_found("2.0", "https://x/setup.exe");
    EXPECT_TRUE(updates->offer_waiting());
    EXPECT_TRUE(updates->startup_dialog_ended());
    EXPECT_EQ(view_.heard, std::vector<std::string>{"<startup dialog ended>"});
    EXPECT_TRUE(updates->offer_after_startup_dialog());
    EXPECT_FALSE(updates->offer_waiting());
    posted_.pump();
    ASSERT_GE(view_.heard.size(), 3u);
    EXPECT_EQ(view_.heard[1],
              "speak: A new version 2.0 is available. Do you want to install it? Press Enter for Yes or Escape for No.");
    EXPECT_EQ(view_.heard[2], "box: A new version 2.0 is available. Do you want to install it?");
    EXPECT_FALSE(updates->busy());
    // A start-up dialog that nobody ended offers nothing.
    EXPECT_FALSE(updates->offer_after_startup_dialog());
}

TEST_F(UpdateCommandsTest, CheckNowAnswersOnceAndSaysTheLatestVersion) {
    auto updates = make();
    updates->check_now();
    posted_.pump();
    EXPECT_EQ(searches_, 1);
    ASSERT_GE(view_.heard.size(), 2u);
    EXPECT_EQ(view_.heard[0], "speak: You are using the latest version 1.1. Press Enter.");
    EXPECT_EQ(view_.heard[1], "latest: You are using the latest version 1.1.");
    // Answered: another Ctrl+U searches again.
    updates->check_now();
    posted_.pump();
    EXPECT_EQ(searches_, 2);
    // The same object is used on purpose, to show that a failure is reported after two good
    // answers. The view puts the title before the message, hence "Update: " in front of the text,
    // with the reason "no route" at its end.
    outcome_ = UpdateFetchFailed{"no route"};
    updates->check_now();
    posted_.pump();
    EXPECT_EQ(view_.heard.back(), "Update: Unable to check for updates: no route");
}

TEST_F(UpdateCommandsTest, UsageEventsAreToldToTheObserver) {
    auto updates = make();
    std::vector<std::pair<std::string, bool>> seen;
    updates->set_usage_observer([&](const std::string& action, bool started) { seen.emplace_back(action, started); });
    // Checked without pumping, so the observer has been told by the time report_usage() returns.
    // It is told even though the fixture's send_usage returns false, and the pair carries false
    // too.
    updates->report_usage("app_start", "1.1");
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"app_start", false}}));
}

// --- The catalogue ------------------------------------------------------------------------

struct FakeCatalogView : CatalogView {
    bool free = true;
    bool running = false;
    std::vector<std::string> heard;
    std::vector<std::string> installed;
    CatalogBrowse browse;
    CatalogBrowse browse_catalog(const std::string&) override { return browse; }
    bool window_free() const override { return free; }
    bool program_running() const override { return running; }
    void show_error(const std::string& m) override { heard.push_back("error: " + m); }
    void show_error_then(const std::string& m, std::function<void()> then) override {
        heard.push_back("error: " + m);
        then();
    }
    void notify_then(const std::string& t, std::function<void()> then) override {
        heard.push_back("notify: " + t);
        then();
    }
    void offer_pending_update() override { heard.push_back("<offer>"); }
    void close_window() override { heard.push_back("<close>"); }
    void return_from_dialog(bool, bool) override { heard.push_back("<back from dialog>"); }
    // Recorded only when it is to be spoken, so a silent return leaves no trace in `heard`. The
    // callback runs either way.
    void back_to_interactive(bool speak, bool, std::function<void()> then) override {
        if (speak) heard.push_back("<interactive>");
        if (then) then();
    }
    void offer_save_before_replacing(std::function<void()> replace, std::function<void()>) override { replace(); }
    // Only the text is kept. Success is reported at once, so what follows an installation runs
    // inside this call.
    void install_program(std::string text, std::optional<std::vector<VornixBasicLine>>, std::optional<std::string>,
                         std::string, std::function<void(bool)> done) override {
        installed.push_back(text);
        done(true);
    }
    void erase_output() override {}
    void append_output(const std::string&) override {}
    void speak_then_heard(const std::string& t, std::function<void()> done) override {
        heard.push_back("speak: " + t);
        done();
    }
    void start_run() override { heard.push_back("<run>"); }
    void report_usage(const std::string& action, const std::string& data) override {
        heard.push_back("usage: " + action + " " + data);
    }
};

class CatalogCommandTest : public ::testing::Test {
protected:
    // Running after opening is switched off, so that opening a program ends with its installation
    // and no run is started.
    CatalogCommandTest() : speech_(queue_) { write_setting(settings_, setting::run_after_open_from_catalog, false); }
    std::unique_ptr<CatalogCommand> make() {
        CatalogCommand::Services services;
        services.settings = &settings_;
        services.tts_queue = &queue_;
        services.fetch_program = [](const std::string& url) -> std::string {
            if (url.find("broken") != std::string::npos) throw std::runtime_error("gone");
            // The program prints the last part of its address, so a test can see which download
            // arrived: an address ending in "/a.txt" gives 10 PRINT "a.txt". Without a slash
            // rfind() gives npos, adding 1 wraps to 0 and the whole string is used.
            return "10 PRINT \"" + url.substr(url.rfind('/') + 1) + "\"\n";
        };
        return std::make_unique<CatalogCommand>(std::move(services), view_);
    }
    PostedCalls posted_;
    Settings settings_ = Settings::object();
    SpeechQueue queue_;
    HeardSpeech speech_;
    FakeCatalogView view_;
};

TEST_F(CatalogCommandTest, DownloadsAreHandedOverInTurnOnceTheWindowIsFree) {
    auto catalog = make();
    view_.free = false;
    catalog->download_and_open("a.txt");
    // Waits on the handover itself and not on an empty queue, which could also mean that the
    // download has not arrived yet. The program must be counted as waiting while the window is
    // busy, and not be installed.
    ASSERT_TRUE(posted_.pump_until([&] { return catalog->handovers().waiting() == 1; }));
    EXPECT_TRUE(view_.installed.empty());
    view_.free = true;
    ASSERT_TRUE(posted_.pump_until([&] { return view_.installed.size() == 1; }));
    EXPECT_EQ(view_.installed[0], "10 PRINT \"a.txt\"\n");
    // Installing is not the end of the handover, so pumping goes on until it is no longer active.
    // The result is not used because the next line checks the same condition.
    posted_.pump_until([&] { return !catalog->handovers().active(); });
    EXPECT_FALSE(catalog->handovers().active());
    EXPECT_NE(std::find(view_.heard.begin(), view_.heard.end(), "usage: play_game a.txt"), view_.heard.end());
}

TEST_F(CatalogCommandTest, FailuresAreReportedAndNothingIsOpenedDuringARun) {
    auto catalog = make();
    // An address that is not HTTPS is refused before anything is fetched, so both entries are
    // there without pumping.
    catalog->download_and_open("http://elsewhere/x.txt");
    EXPECT_EQ(view_.heard, (std::vector<std::string>{
                               "error: ERROR downloading from catalog: the address http://elsewhere/x.txt is not a safe HTTPS address",
                               "<interactive>"}));
    view_.heard.clear();
    // The fetch throws for this name, and the text of the exception, "gone", ends up at the end of
    // the message.
    catalog->download_and_open("broken.txt");
    ASSERT_TRUE(posted_.pump_until([&] { return view_.heard.size() == 2; }));
    EXPECT_EQ(view_.heard[0], "error: ERROR downloading from catalog: gone");
    view_.heard.clear();
    view_.running = true;
    catalog->download_and_open("b.txt");
    ASSERT_TRUE(posted_.pump_until([&] { return view_.heard.size() == 2; }));
    EXPECT_EQ(view_.heard[1], "error: A program is running: the program from the catalog was not opened.");
    // `installed` is never cleared in this test, so this covers the refused address, the failed
    // download and the running program together.
    EXPECT_TRUE(view_.installed.empty());
    EXPECT_FALSE(catalog->handovers().active());
}

TEST_F(CatalogCommandTest, TheBrowsersEndDecidesWhatFollows) {
    struct Case {
        CatalogBrowse::Ended ended;
        const char* url;
        const char* first_heard;
    };
    const Case cases[] = {{CatalogBrowse::Ended::closed_for_update, "", "<offer>"},
                          {CatalogBrowse::Ended::window_closed, "", "<close>"},
                          {CatalogBrowse::Ended::cancelled, "", "<back from dialog>"},
                          {CatalogBrowse::Ended::chosen, "  ", "notify: ERROR: Record has no URL."}};
    for (const Case& c : cases) {
        view_.heard.clear();
        // Set before open(), since the fake browser returns this at once as the user's choice. The
        // url of two spaces in the last row counts as no address, although the string is not
        // empty.
        view_.browse = {c.ended, c.url, false, false};
        auto catalog = make();
        catalog->open();
        ASSERT_FALSE(view_.heard.empty());
        // Only the first entry is compared, as it tells which way was taken; what a branch does
        // afterwards is left open here.
        EXPECT_EQ(view_.heard[0], c.first_heard);
    }
}

}  // namespace
}  // namespace vornix
