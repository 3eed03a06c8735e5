// Shared pieces of the GUI tests: the wxWidgets application for a test program, a pump that
// runs the GUI thread's events until a condition holds, a fresh configuration folder and
// transcript file per test, and reading the speech transcript back.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/gui_poster.h"
#include "app/lang.h"
#include "common/gui_post.h"
#include "common/paths.h"
#include "common/requests.h"

namespace vornix::gui_test {

using namespace std::chrono_literals;

// How long a wait for something that must happen may take before the test gives up: only a
// guard against a hang, generous enough for a machine whose every core is busy.
inline constexpr std::chrono::milliseconds kHangGuard{30000};

// Runs the GUI thread's posted calls, timers, X events and idle work until `done` holds or
// `timeout` has passed; returns whether it holds.
inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = kHangGuard) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (auto* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
}

// A bounded quiet wait: only for watching that something does NOT happen, and only after a
// wait on an event that shows the system has handled what came before (see wait_keys and,
// for the main window, wait_served), so that it can neither pass before the input was taken
// nor fail because the machine was slow.
inline void pump_for(std::chrono::milliseconds duration) {
    pump_until([] { return false; }, duration);
}

// What the tests wait on among the events the application handles: key presses and releases
// (a key typed with wxUIActionSimulator has been handled once its release has come, the
// release following the press). Installed for the whole test program by run_gui_tests.
class EventWatch : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_KEY_DOWN) {
            ++key_downs_;
        } else if (type == wxEVT_KEY_UP) {
            ++key_ups_;
        }
        return Event_Skip;
    }
    size_t key_downs() const { return key_downs_; }
    size_t key_ups() const { return key_ups_; }

    static EventWatch& get() {
        static EventWatch watch;
        return watch;
    }

private:
    size_t key_downs_ = 0;
    size_t key_ups_ = 0;
};

inline size_t key_ups() { return EventWatch::get().key_ups(); }

// A key pressed (not released) with wxUIActionSimulator, and waited on until its press has
// been handled.
inline bool hold_key(int code) {
    const size_t before = EventWatch::get().key_downs();
    wxUIActionSimulator().KeyDown(code);
    if (pump_until([&] { return EventWatch::get().key_downs() > before; })) return true;
    ADD_FAILURE() << "the press of key " << code << " was not handled";
    return false;
}
// A held key released, and waited on until its release has been handled.
inline bool release_key(int code) {
    const size_t before = key_ups();
    wxUIActionSimulator().KeyUp(code);
    if (pump_until([&] { return key_ups() > before; })) return true;
    ADD_FAILURE() << "the release of key " << code << " was not handled";
    return false;
}

// Pumps until `count` key releases have come after `before` (a key_ups() taken before the
// keys were typed); a test failure after the hang guard.
inline bool wait_keys(size_t before, size_t count = 1) {
    if (pump_until([&] { return key_ups() >= before + count; })) return true;
    ADD_FAILURE() << "typed keys not handled: " << key_ups() - before << " of " << count
                  << " releases came";
    return false;
}

// How many key releases wxUIActionSimulator().Char(code, modifiers) makes: the key's and
// each modifier's.
inline size_t releases_of(int modifiers) {
    size_t n = 1;
    for (int flag : {wxMOD_ALT, wxMOD_CONTROL, wxMOD_SHIFT})
        if (modifiers & flag) ++n;
    return n;
}

// A key typed wherever the keyboard focus is, and waited on until it has been handled.
inline void type_key(int code, int modifiers = wxMOD_NONE) {
    const size_t before = key_ups();
    wxUIActionSimulator().Char(code, modifiers);
    wait_keys(before, releases_of(modifiers));
}

// Text typed wherever the keyboard focus is, and waited on until each key has been handled.
inline void type_text(const std::string& text) {
    const size_t before = key_ups();
    wxUIActionSimulator().Text(text.c_str());
    wait_keys(before, text.size());
}

// Pumps until a call posted now has run on the GUI thread: whatever was posted before it
// has run too.
inline bool wait_gui_turn() {
    auto ran = std::make_shared<bool>(false);
    post_to_gui([ran] { *ran = true; });
    return pump_until([&] { return *ran; });
}

// Pumps until the windows that were closed or destroyed are gone and no posted event waits.
inline bool wait_windows_gone() {
    return pump_until([] { return wxPendingDelete.IsEmpty() && !wxTheApp->HasPendingEvents(); });
}

inline std::string utf8(const wxString& text) { return text.utf8_string(); }

// A key as the key-down handler of `target` gets it, with no X event in between.
inline void send_key_down(wxWindow* target, int code, bool ctrl = false, bool shift = false) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.m_controlDown = ctrl;
    event.m_shiftDown = shift;
    event.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(event);
}

// One utterance of the transcript voice.
struct Heard {
    std::string spoken;
    bool interrupted = false;
    double start = 0;  // seconds since the epoch, when the voice started on it
};

// Whether the test starts as after the first start (a settings file exists, so the
// first-start question is not asked) or as the very first start.
enum class FirstStart { answered, not_yet };

// A test's own configuration folder, home folder and transcript file, named in the
// environment that the main window reads when it is built. Its settings file turns the
// update check and the usage events off (nothing reaches the network) and puts the programs
// folder inside the test's folder, so that SAVE never writes into the user's documents. HOME
// points into the test's folder as well (and XDG_CONFIG_HOME, where the documents folder
// is looked up, with it): a start without settings, or with damaged ones, makes the default
// programs folder in the documents folder, which is then the test's own.
class Sandbox {
public:
    explicit Sandbox(FirstStart first_start = FirstStart::answered) {
        static int counter = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("vornix-gui-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root_ / "config");
        std::filesystem::create_directories(home_dir());
        std::filesystem::create_directories(programs_dir());
        if (first_start == FirstStart::answered) write_settings();
        redirect("HOME", home_dir());
        redirect("XDG_CONFIG_HOME", home_dir() + "/.config");
        setenv("VORNIX_CONFIG_DIR", config_dir().c_str(), 1);
        setenv("VORNIX_VOICE", ("transcript:" + transcript_path()).c_str(), 1);
        // The maker's server is a closed port of the loopback, so that whatever the window
        // fetches (the catalogue of the start-up screen, say) never leaves the machine; a
        // test with its own HTTPS server points these at it afterwards.
        setenv("VORNIX_SERVER", "https://127.0.0.1:9", 1);
        unsetenv("VORNIX_CA_FILE");
    }
    ~Sandbox() {
        for (const auto& [name, value] : saved_env_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
    std::string config_dir() const { return (root_ / "config").string(); }
    // The home folder of the test; with no user-dirs file in it, also its documents folder.
    std::string home_dir() const { return (root_ / "home").string(); }
    std::string programs_dir() const { return (root_ / "programs").string(); }
    std::string transcript_path() const { return (root_ / "transcript.jsonl").string(); }
    std::filesystem::path settings_path() const { return root_ / "config" / "settings.json"; }

    // Writes the settings file: the test's defaults (no update check, no usage events, the
    // programs folder in the sandbox) with `members` over them.
    void write_settings(const nlohmann::json& members = nlohmann::json::object()) const {
        nlohmann::json settings = {{"check_updates_on_start", false},
                                   {"collect_analytics", false},
                                   {"programs_folder", programs_dir()}};
        settings.update(members);
        std::ofstream(settings_path()) << settings.dump(2);
    }

    // The utterances written so far (each is written once it has ended or been cut off).
    std::vector<Heard> heard() const {
        std::vector<Heard> result;
        std::ifstream in(transcript_path());
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            auto json = nlohmann::json::parse(line, nullptr, false);
            if (json.is_discarded()) continue;
            result.push_back({json.value("spoken", ""), json.value("interrupted", false),
                              json.value("start", 0.0)});
        }
        return result;
    }
    // Index of the first utterance, from `from` on, that was exactly `text`; -1 when none.
    int find(const std::string& text, size_t from = 0) const {
        auto all = heard();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].spoken == text) return static_cast<int>(i);
        return -1;
    }
    // Index of the first utterance, from `from` on, that begins with `prefix`; -1 when none.
    int find_start(const std::string& prefix, size_t from = 0) const {
        auto all = heard();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].spoken.rfind(prefix, 0) == 0) return static_cast<int>(i);
        return -1;
    }
    // How many utterances were exactly `text`.
    int count(const std::string& text) const {
        const auto all = heard();
        return static_cast<int>(std::count_if(all.begin(), all.end(),
                                               [&](const Heard& h) { return h.spoken == text; }));
    }
    // Every utterance so far, each in brackets: what a failing test prints.
    std::string transcript() const {
        std::string all;
        for (const Heard& h : heard()) all += "[" + h.spoken + "]";
        return all;
    }
    // Pumps the GUI thread until `text` has been heard.
    bool wait_heard(const std::string& text, std::chrono::milliseconds timeout = kHangGuard) const {
        return pump_until([&] { return find(text) >= 0; }, timeout);
    }
    // Pumps the GUI thread until `text` has been heard from `from` on; whether it was heard to
    // its end: false when speech after it cut it off, or when it never came.
    bool wait_heard_whole(const std::string& text, size_t from = 0,
                          std::chrono::milliseconds timeout = kHangGuard) const {
        if (!pump_until([&] { return find(text, from) >= 0; }, timeout)) return false;
        return !heard().at(static_cast<size_t>(find(text, from))).interrupted;
    }
    // Pumps the GUI thread until `text` has been heard as a whole utterance at or after
    // `from`; false after the hang guard.
    bool wait_heard_from(const std::string& text, size_t from) const {
        return pump_until([&] { return find(text, from) >= 0; });
    }
    // How many utterances have been written: what comes after an action is looked for from
    // here on.
    size_t mark() const { return heard().size(); }
    // Pumps the GUI thread until `text` has been heard `n` times.
    bool wait_count(const std::string& text, int n) const {
        return pump_until([&] { return count(text) >= n; });
    }

private:
    // Sets `name` to `value`, keeping its former value for the end of the test.
    void redirect(const std::string& name, const std::string& value) {
        const char* before = std::getenv(name.c_str());
        saved_env_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }

    std::filesystem::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

// The sound requests a window's key handlers put, by short names in the order put: an echo
// cue by its name, "click2", "tone290", any other kind by its name. Any thread.
class SoundLog {
public:
    void record(const SoundRequest& r) {
        std::lock_guard lock(mutex_);
        names_.push_back(r.kind == SoundKind::PLAY_ECHO ? r.name
                         : r.kind == SoundKind::CLICK   ? "click" + std::to_string(r.click)
                         : r.kind == SoundKind::SOUND
                             ? "tone" + std::to_string(int(r.tone.frequencies.at(0)))
                             : std::string(kind_name(r.kind)));
    }
    std::vector<std::string> names() {
        std::lock_guard lock(mutex_);
        return names_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        names_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<std::string> names_;
};

// Without a window manager the keyboard follows the pointer: it is moved onto a window
// (`offset` from its top left corner) before keys are typed there.
inline void point_at(wxWindow* window, wxPoint offset = wxPoint(10, 5)) {
    const wxPoint target = window->GetScreenRect().GetPosition() + offset;
    wxUIActionSimulator().MouseMove(target);
    if (!pump_until([&] { return wxGetMousePosition() == target; }))
        ADD_FAILURE() << "the pointer did not reach the window";
}

// Shows `dialog` modally from a posted call, so that the test's pump runs inside its loop;
// once it has ended, `result` holds its answer, the dialog is destroyed and `dialog` is null.
template <typename Dialog>
void show_modal_later(Dialog*& dialog, int& result) {
    post_to_gui([&dialog, &result] {
        result = dialog->ShowModal();
        dialog->Destroy();
        dialog = nullptr;
    });
}

// The modal dialog or box of type `Box` that is open now, or null.
template <typename Box>
Box* open_box() {
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* box = dynamic_cast<Box*>(window); box && box->IsModal()) return box;
    return nullptr;
}

// Steps run one after the other from a timer, each once its condition holds; the timer keeps
// running inside a modal dialog's event loop. A step whose condition has not held within
// `guard` of the step before it fails the test there; the script then gives up (done()
// holds) and ends the modal dialogs that are open, so a wait inside a modal loop, which the
// pump around it cannot time out, ends as well. A script that watches for what must not
// happen has no guard (`guard` none).
class Script {
public:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    explicit Script(std::vector<Step> steps,
                    std::optional<std::chrono::milliseconds> guard = kHangGuard)
        : steps_(std::move(steps)), guard_(guard), waiting_since_(std::chrono::steady_clock::now()) {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (gave_up_) {
                end_modal_dialogs();
                return;
            }
            if (busy_ || done()) return;
            if (!steps_[next_].ready()) {
                if (guard_ && std::chrono::steady_clock::now() - waiting_since_ > *guard_) give_up();
                return;
            }
            // Counted before it acts: a step that opens a modal dialog returns only once the
            // dialog has gone, and the steps inside it belong to another Script.
            busy_ = true;
            const size_t step = next_++;
            steps_[step].act();
            busy_ = false;
            waiting_since_ = std::chrono::steady_clock::now();
        });
        timer_.Start(20);
    }
    // Every step has acted, or the script gave up at one.
    bool done() const { return gave_up_ || next_ >= steps_.size(); }
    bool gave_up() const { return gave_up_; }
    size_t next() const { return next_; }

private:
    void give_up() {
        gave_up_ = true;
        ADD_FAILURE() << "script step " << next_ << " still not ready after " << guard_->count()
                      << " ms";
        end_modal_dialogs();
    }
    // Each open modal dialog is told to end; the next tick ends those that follow it.
    static void end_modal_dialogs() {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
    }

    std::vector<Step> steps_;
    std::optional<std::chrono::milliseconds> guard_;
    std::chrono::steady_clock::time_point waiting_since_;
    size_t next_ = 0;
    bool busy_ = false;
    bool gave_up_ = false;
    wxTimer timer_;
};

// Builds the application object without running its start-up, so each test builds the
// windows it needs; the data folders beside the program are those of the build tree.
inline int run_gui_tests(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start wxWidgets (no display?)\n");
        return 1;
    }
    int result = 1;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        set_app_dir(VORNIX_APP_DIR);
        init_language();
        install_wx_gui_poster();
        wxEvtHandler::AddFilter(&EventWatch::get());
        result = RUN_ALL_TESTS();
        // The posted calls and deletions the last test left are done before wxWidgets ends.
        wait_windows_gone();
        wxEvtHandler::RemoveFilter(&EventWatch::get());
    }
    wxEntryCleanup();
    return result;
}

}  // namespace vornix::gui_test

#define VORNIX_GUI_TEST_MAIN() \
    int main(int argc, char** argv) { return vornix::gui_test::run_gui_tests(argc, argv); }
