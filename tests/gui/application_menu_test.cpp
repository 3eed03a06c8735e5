// The spoken application menu over the real main window under Xvfb: Ctrl+M opens it after
// its cue, the arrows, Enter and Escape walk the menu bar and are heard, a chosen command
// runs once the menu has gone, and the start-up action "menu" opens it at start.
// Keys are typed with wxUIActionSimulator; while the menu runs modally, the test's steps run
// from a timer inside the menu's own event loop.
#include <gtest/gtest-spi.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "app/my_frame.h"
#include "app/settings.h"
#include "common/language.h"
#include "common/paths.h"
#include "dialogs/application_menu_dialog.h"
#include "gui_test_support.h"
#include "main_window_fixture.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace {

using namespace gui_test;

// The length of a PCM WAV file, read from its header: what the menu's wait must follow.
std::chrono::milliseconds wav_length(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    uint32_t byte_rate = 0, data = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id(bytes.data() + at, 4);
        const uint32_t size = u32(at + 4);
        if (id == "fmt ") byte_rate = u32(at + 16);
        if (id == "data") data = size;
        at += 8 + size + (size & 1);
    }
    return std::chrono::milliseconds(byte_rate ? uint64_t(data) * 1000 / byte_rate : 0);
}

class ApplicationMenuTest : public ::testing::Test {
protected:
    // Starts the main window from a settings file of the test's own.
    void open(const std::string& startup_action = "conversational") {
        sandbox_.write_settings({{"startupaction", startup_action}});
        set_language("en");
        frame_ = new MyFrame(std::make_shared<AppServices>(), get_app_name(), false);
        watch_prompts(frame_);
        ASSERT_TRUE(pump_until([&] { return frame_->IsShownOnScreen(); }));
    }
    void click_into_field() {
        gui_test::click_into_field(frame_);
        pump_until([&] { return parts(frame_).input_field->HasFocus(); });
    }
    void TearDown() override { close_main_window(frame_); }
    ApplicationMenuDialog* menu() const {
        return dynamic_cast<ApplicationMenuDialog*>(parts(frame_)._startup_modal_dlg);
    }
    bool menu_shown() const { return menu() && menu()->model().shown(); }
    // The condition: `text` heard as a whole utterance after the mark.
    std::function<bool()> heard(const std::string& text) {
        return [this, text] { return sandbox_.find(text, mark_) >= 0; };
    }
    // A key typed into the menu; what it makes heard is looked for after it.
    std::function<void()> press(int code, int modifiers = wxMOD_NONE) {
        return [this, code, modifiers] {
            mark_ = sandbox_.heard().size();
            wxUIActionSimulator().Char(code, modifiers);
        };
    }
    std::string transcript() const { return sandbox_.transcript(); }

    Sandbox sandbox_;
    MyFrame* frame_ = nullptr;
    size_t mark_ = 0;
};

TEST_F(ApplicationMenuTest, CtrlMOpensTheMenuAfterItsCueAndTheArrowsAreHeard) {
    open();
    ASSERT_TRUE(pump_until([&] { return transcript().find("Ready") != std::string::npos; }));
    click_into_field();
    ASSERT_TRUE(wait_prompts(frame_));

    const auto cue = wav_length(get_app_path("Sounds") + "/menu.wav");
    ASSERT_GT(cue.count(), 0);
    std::chrono::steady_clock::time_point opened, first_words;
    auto t = [](auto& point) { return [&point] { point = std::chrono::steady_clock::now(); }; };
    bool closed_with_mode = false;
    Script opener({
        {[] { return true; }, [&] { mark_ = sandbox_.heard().size(); opened = std::chrono::steady_clock::now();
                                    wxUIActionSimulator().Char('M', wxMOD_CONTROL); }},
    });
    Script script({
        {[&] { return menu() != nullptr; }, [&] { EXPECT_TRUE(menu()->model().current_items().empty()); }},
        {heard("Main menu. File, Submenu"), t(first_words)},
        // File: the first item with its shortcut.
        {[] { return true; }, press(WXK_RETURN)},
        {heard("Open program, Ctrl+O"), [&] { EXPECT_EQ(utf8(menu()->GetTitle()), "File"); }},
        {[] { return true; }, press(WXK_UP)},
        // Up on the first row: the boundary tone, then the row again.
        {heard("Open program, Ctrl+O"), press(WXK_ESCAPE)},
        {heard("File, Submenu"), [&] { EXPECT_EQ(utf8(menu()->GetTitle()), "Main menu"); }},
        // Program, then Pause program, which is unavailable while nothing runs.
        {[] { return true; }, press(WXK_DOWN)},
        {heard("Input, Submenu"), press(WXK_DOWN)},
        {heard("Program, Submenu"), press(WXK_RETURN)},
        {heard("Run program, F1"), press(WXK_DOWN)},
        {heard("Interrupt program, Shift+F1"), press(WXK_DOWN)},
        {heard("Pause program, Shift+F2, unavailable"), press(WXK_ESCAPE)},
        {heard("Program, Submenu"), press(WXK_ESCAPE)},
        {[&] { return menu() == nullptr; }, [&] { closed_with_mode = true; }},
    });
    ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << ": " << transcript();
    EXPECT_GE(first_words - opened, cue + 100ms);
    // Escape at the top closes the menu and the user hears where they are.
    EXPECT_TRUE(closed_with_mode);
    mark_ = 0;
    EXPECT_TRUE(pump_until(heard("Interactive mode"))) << transcript();
    EXPECT_TRUE(pump_until([&] { return parts(frame_).input_field->HasFocus(); }));
}

TEST_F(ApplicationMenuTest, AStepWaitingForWordsNeverSaidFailsThereAndTheMenuIsEnded) {
    open();
    ASSERT_TRUE(pump_until([&] { return transcript().find("Ready") != std::string::npos; }));
    click_into_field();
    ASSERT_TRUE(wait_prompts(frame_));
    mark_ = sandbox_.heard().size();
    Script opener({{[] { return true; }, [] { wxUIActionSimulator().Char('M', wxMOD_CONTROL); }}});
    // The second step waits, inside the menu's modal loop, for a shortcut the menu does not
    // say: the script fails at that step and ends the menu, so the pump returns.
    EXPECT_NONFATAL_FAILURE(
        {
            Script inside({{heard("Main menu. File, Submenu"), press(WXK_RETURN)},
                           {heard("Open program, Ctrl+Q"), [] {}}},
                          3s);
            pump_until([&] { return opener.done() && inside.done(); });
            EXPECT_TRUE(inside.gave_up());
            EXPECT_EQ(inside.next(), 1u);
        },
        "script step 1 still not ready");
    EXPECT_TRUE(pump_until([&] { return menu() == nullptr; })) << transcript();
    EXPECT_GE(sandbox_.find("Open program, Ctrl+O", mark_), 0) << transcript();
}

TEST_F(ApplicationMenuTest, EnterOnACommandRunsItAfterTheMenuHasGone) {
    open();
    ASSERT_TRUE(pump_until([&] { return transcript().find("Ready") != std::string::npos; }));
    click_into_field();
    ASSERT_TRUE(wait_prompts(frame_));
    Script script({
        {[] { return true; }, [&] { frame_->commands().run(CommandId::show_menu); }},
    });
    // The Script's first step opens the menu modally from inside the timer, so the steps that
    // drive the menu need a timer of their own.
    std::ofstream(std::filesystem::path(sandbox_.programs_dir()) / "hello.bas") << "x";
    Script inside({
        {[&] { return menu_shown(); }, press(WXK_RETURN)},
        {heard("Open program, Ctrl+O"), press(WXK_RETURN)},
        {[&] { return menu() == nullptr; }, [] {}},
        // The command runs once the menu has gone: the program chooser, with its title and
        // then its first file; Escape leaves it.
        {heard("hello.bas"), press(WXK_ESCAPE)},
    });
    ASSERT_TRUE(pump_until([&] { return inside.done(); })) << transcript();
    mark_ = 0;
    EXPECT_TRUE(pump_until([&] { return sandbox_.find("Interactive mode", sandbox_.find("hello.bas")) >= 0; }))
        << transcript();
    // The mode name was said first; the command's title follows it, then the file.
    const int mode = sandbox_.find("Interactive mode");
    const int title = sandbox_.find("List of saved programs");
    EXPECT_GE(mode, 0);
    EXPECT_LT(mode, title);
    EXPECT_LT(title, sandbox_.find("hello.bas"));
}

TEST_F(ApplicationMenuTest, StartupActionMenuOpensTheMenuInsteadOfReady) {
    // The menu opens from the window's first posted call, modally: the steps that drive it
    // are ready before the window is built.
    Script script({
        {heard("Main menu. File, Submenu"), [&] { EXPECT_EQ(sandbox_.find("Ready"), -1); }},
        {[] { return true; }, press(WXK_ESCAPE)},
        {[&] { return frame_ && menu() == nullptr; }, [] {}},
    });
    open("menu");
    ASSERT_TRUE(pump_until([&] { return script.done(); })) << transcript();
    EXPECT_TRUE(pump_until(heard("Interactive mode"))) << transcript();
    // The conversational loop goes on after the menu, without the name and without "Ready".
    served_then_quiet(frame_, 1500ms);
    EXPECT_EQ(sandbox_.find("Ready"), -1) << transcript();
    EXPECT_EQ(transcript().find(get_app_name()), std::string::npos) << transcript();
    // Interactive mode works: a command is answered with "Ready".
    click_into_field();
    ASSERT_TRUE(wait_prompts(frame_));
    wxUIActionSimulator().Text("PRINT 7");
    pump_until([&] { return utf8(parts(frame_).input_field->GetValue()) == "PRINT 7"; });
    wxUIActionSimulator().Char(WXK_RETURN);
    EXPECT_TRUE(pump_until(heard("Ready"))) << transcript();
}

TEST_F(ApplicationMenuTest, AfterARunToItsEndReadyIsHeardAndThenTheMenuOpens) {
    Script first({
        {heard("Main menu. File, Submenu"), press(WXK_ESCAPE)},
    });
    open("menu");
    ASSERT_TRUE(pump_until([&] { return first.done() && menu() == nullptr; })) << transcript();
    ASSERT_TRUE(pump_until(heard("Interactive mode")));
    // RUN runs the editor's program.
    parts(frame_).editor->ChangeValue("10 PRINT 1");
    click_into_field();
    ASSERT_TRUE(wait_prompts(frame_));
    size_t run_mark = 0;
    Script again({
        {heard("Main menu. File, Submenu"), press(WXK_ESCAPE)},
        {[&] { return menu() == nullptr; }, [] {}},
    });
    Script run({
        {[] { return true; }, [&] {
             mark_ = run_mark = sandbox_.heard().size();
             wxUIActionSimulator().Text("RUN");
             wxUIActionSimulator().Char(WXK_RETURN);
         }},
    });
    ASSERT_TRUE(pump_until([&] { return again.done(); })) << transcript();
    // "Ready" is heard in full first, then the menu's own words.
    const int ready = sandbox_.find("Ready", run_mark);
    ASSERT_GE(ready, 0) << transcript();
    EXPECT_LT(ready, sandbox_.find("Main menu. File, Submenu", run_mark));
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
