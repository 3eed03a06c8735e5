// The first-start question with the real main window under Xvfb, started without a settings
// file (the only test that does): the question is spoken before its box appears while the GUI
// thread goes on, Ctrl cuts it short, and each answer writes what it must.
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>

#include "app/my_frame.h"
#include "common/language.h"
#include "common/paths.h"
#include "dialogs/first_start_dialog.h"
#include "dialogs/program_database_dialog.h"
#include "gui_test_support.h"
#include "main_window_fixture.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace {

using namespace gui_test;

// The pointer goes onto the box, above its buttons, before the key is typed there.
void answer(FirstStartDialog* box, char key) {
    point_at(box, wxPoint(20, 20));
    wxUIActionSimulator().Char(key);
}

FirstStartDialog* open_box() { return gui_test::open_box<FirstStartDialog>(); }

// Runs `act` from a timer once `ready` holds, inside whatever modal loop is running then.
class Step {
public:
    Step(std::function<bool()> ready, std::function<void()> act)
        : ready_(std::move(ready)), act_(std::move(act)) {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (done_ || !ready_()) return;
            done_ = true;
            act_();
        });
        timer_.Start(20);
    }
    bool done() const { return done_; }

private:
    std::function<bool()> ready_;
    std::function<void()> act_;
    bool done_ = false;
    wxTimer timer_;
};

class FirstStartTest : public ::testing::Test {
protected:
    void SetUp() override { set_language("en"); }
    void TearDown() override { close_main_window(frame_); }
    // No settings file: this start is the first one.
    void open() {
        ASSERT_FALSE(std::filesystem::exists(settings_path()));
        frame_ = new MyFrame(std::make_shared<AppServices>(), get_app_name(), false);
    }
    std::string settings_path() const {
        return (std::filesystem::path(sandbox_.config_dir()) / "settings.json").string();
    }
    nlohmann::json saved_settings() const {
        std::ifstream in(settings_path());
        return nlohmann::json::parse(in, nullptr, false);
    }
    std::string transcript() const { return sandbox_.transcript(); }
    int question_heard() const {
        auto all = sandbox_.heard();
        for (size_t i = 0; i < all.size(); ++i)
            // An utterance cut off is written with the part that was heard.
            if (all[i].spoken.rfind("First start: Welcome", 0) == 0) return static_cast<int>(i);
        return -1;
    }

    Sandbox sandbox_{FirstStart::not_yet};
    MyFrame* frame_ = nullptr;
};

TEST_F(FirstStartTest, CtrlCutsTheQuestionShortAndYesWritesTheGameProfile) {
    const std::string spoken = first_start_spoken_text();
    EXPECT_EQ(spoken.rfind("First start: Welcome to Vornix Basic Interpreter!\n\nDo you want", 0), 0u);
    EXPECT_NE(spoken.find("Settings window. Press Y for Yes or N for No."), std::string::npos);

    bool box_seen = false;
    bool window_disabled = false;
    // Ctrl is pressed while the question is spoken: the GUI thread is not held by it.
    // The press comes once the speech has surely begun, half a second into the question.
    std::optional<std::chrono::steady_clock::time_point> disabled_at;
    Step ctrl([&] {
                  if (!frame_ || frame_->IsEnabled()) return false;
                  if (!disabled_at) disabled_at = std::chrono::steady_clock::now();
                  return std::chrono::steady_clock::now() - *disabled_at > 500ms;
              },
              [&] {
                  window_disabled = true;
                  wxUIActionSimulator().KeyDown(WXK_CONTROL);
              });
    // Held for a while, as a finger does: the monitor sees it between its looks.
    std::optional<std::chrono::steady_clock::time_point> pressed_at;
    Step release([&] {
                     if (!ctrl.done()) return false;
                     if (!pressed_at) pressed_at = std::chrono::steady_clock::now();
                     return std::chrono::steady_clock::now() - *pressed_at > 300ms;
                 },
                 [&] { wxUIActionSimulator().KeyUp(WXK_CONTROL); });
    Step yes([&] { return release.done() && open_box() != nullptr && question_heard() >= 0; },
             [&] {
                 box_seen = true;
                 answer(open_box(), 'y');
             });
    // The catalogue opens next, modally (its load fails: the test's server address is a
    // closed port); Escape leaves it.
    Step close_catalogue(
        [&] { return frame_ && dynamic_cast<ProgramDatabaseDialog*>(parts(frame_)._startup_modal_dlg); },
        [&] { dynamic_cast<ProgramDatabaseDialog*>(parts(frame_)._startup_modal_dlg)->EndModal(wxID_CANCEL); });
    open();
    ASSERT_TRUE(pump_until([&] { return yes.done() && open_box() == nullptr; })) << transcript();
    EXPECT_TRUE(window_disabled);
    EXPECT_TRUE(box_seen);
    // The question was cut off, not spoken to its end.
    const int question = question_heard();
    ASSERT_GE(question, 0);
    EXPECT_TRUE(sandbox_.heard()[question].interrupted);
    EXPECT_TRUE(pump_until([&] { return frame_->IsEnabled(); }));

    ASSERT_TRUE(pump_until([&] {
        auto s = saved_settings();
        return s.is_object() && s.value("startupaction", "") == "catalog";
    }));
    const nlohmann::json saved = saved_settings();
    EXPECT_EQ(saved.value("startupaction", ""), "catalog");
    EXPECT_EQ(saved.value("run_after_open_from_catalog", false), true);
    EXPECT_EQ(saved.value("suppress_load_errors_after_loading", false), true);
    EXPECT_EQ(saved.value("announce_running_on_start", true), false);
    EXPECT_EQ(saved.value("after_run_action", ""), "startup_screen");
    // The catalogue opened next, and was left with Escape.
    EXPECT_TRUE(pump_until([&] { return close_catalogue.done(); })) << transcript();
    EXPECT_TRUE(pump_until([&] { return parts(frame_)._startup_modal_dlg == nullptr; }));
}

TEST_F(FirstStartTest, TheBoxComesWhileALongQuestionIsStillSpokenAndNoKeepsTheDefaults) {
    Step no([&] { return open_box() != nullptr; },
            [&] {
                // Two seconds have passed and the question is still being spoken.
                EXPECT_EQ(question_heard(), -1) << transcript();
                answer(open_box(), 'n');
            });
    open();
    ASSERT_TRUE(pump_until([&] { return no.done() && open_box() == nullptr; })) << transcript();
    EXPECT_TRUE(pump_until([&] { return sandbox_.find("Interactive mode") >= 0; })) << transcript();
    EXPECT_TRUE(frame_->IsEnabled());
    EXPECT_EQ(parts(frame_).active_mode, ActiveMode::conversational);
    const nlohmann::json saved = saved_settings();
    EXPECT_NE(saved.value("startupaction", "conversational"), "catalog");
    EXPECT_EQ(saved.value("announce_running_on_start", true), true);
}

TEST_F(FirstStartTest, TheQuestionIsNotAskedWhenASettingsFileExists) {
    std::ofstream(settings_path()) << "{}";
    frame_ = new MyFrame(std::make_shared<AppServices>(), get_app_name(), false);
    ASSERT_TRUE(pump_until([&] { return sandbox_.find(get_app_name() + "\nReady") >= 0 ||
                                        transcript().find("Ready") != std::string::npos; }));
    EXPECT_EQ(open_box(), nullptr);
    EXPECT_EQ(question_heard(), -1);
    EXPECT_EQ(transcript().find("First start"), std::string::npos);
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
