// Run control with the real main window under Xvfb: F1 and Shift+F1, CONT, RUN n, Shift+F2
// and the key that resumes, F6 between the editor and interactive mode, and the commands'
// shortcuts typed into the input field. During a run the text areas are disabled and the
// keys reach the window's key sink. Keys are typed with wxUIActionSimulator; what is heard
// is read from the transcript voice.
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "main_window_fixture.h"
#include "dialogs/application_menu_dialog.h"
#include "dialogs/help_topics_dialog.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace {

using namespace gui_test;

constexpr char kInterrupted[] = "Program interrupted at line 10. Ready";

class RunControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = open_main_window(sandbox_, [this](const SoundRequest& r) {
            std::lock_guard lock(sounds_mutex_);
            if (r.kind == SoundKind::CLICK) ++clicks_;
        });
        ASSERT_TRUE(frame_ && parts(frame_).input_field->HasFocus());
        ASSERT_EQ(count(get_app_name() + "\nReady"), 1);
    }
    void TearDown() override { close_main_window(frame_); }
    int count(const std::string& text) const { return sandbox_.count(text); }
    bool wait_count(const std::string& text, int n) const {
        return sandbox_.wait_count(text, n);
    }
    std::string transcript() const { return sandbox_.transcript(); }
    std::string output() { return output_of(frame_); }
    void focus_field() { gui_test::focus_field(frame_); }
    void type(const std::string& text) { type_into_field(frame_, text); }
    // Types a line and Enter; waits for the n-th "Ready" when `ready` is given.
    void line(const std::string& text, std::optional<int> ready = std::nullopt) {
        enter_line(frame_, sandbox_, text);
        if (ready) {
            ASSERT_TRUE(wait_count("Ready", *ready)) << text << transcript();
        }
    }
    // A key pressed wherever the focus is now.
    void key(int code, int modifiers = wxMOD_NONE) { press_key(code, modifiers); }
    bool wait_running() { return gui_test::wait_running(frame_); }
    int clicks() {
        std::lock_guard lock(sounds_mutex_);
        return clicks_;
    }

    Sandbox sandbox_;
    MyFrame* frame_ = nullptr;
    std::mutex sounds_mutex_;
    int clicks_ = 0;
};

// Shift+F1 stops the endless loop where it is, shown on two lines and spoken once; CONT goes
// on with it, and F1 (run and interrupt in one key) stops it again.
TEST_F(RunControlTest, InterruptStopsTheLoopAndContGoesOn) {
    line("10 GOTO 10", 1);
    line("RUN");
    ASSERT_TRUE(wait_running()) << transcript();
    key(WXK_F1, wxMOD_SHIFT);
    ASSERT_TRUE(wait_count(kInterrupted, 1)) << transcript();
    ASSERT_TRUE(pump_until([&] { return !frame_->run().program_running(); }));
    const std::string shown = output();
    const std::string ending = "Program interrupted at line 10.\nReady\n";
    ASSERT_GE(shown.size(), ending.size());
    EXPECT_EQ(shown.substr(shown.size() - ending.size()), ending) << shown;
    served_then_quiet(frame_, 500ms);
    EXPECT_EQ(count(kInterrupted), 1) << transcript();
    EXPECT_EQ(count("Ready"), 1) << transcript();
    ASSERT_TRUE(pump_until([&] { return parts(frame_).input_field->HasFocus(); }));

    line("CONT");
    ASSERT_TRUE(wait_running()) << transcript();
    key(WXK_F1);
    ASSERT_TRUE(wait_count(kInterrupted, 2)) << transcript();
    ASSERT_TRUE(pump_until([&] { return !frame_->run().program_running(); }));
}

TEST_F(RunControlTest, F1OnABlankEditorSaysTheProgramIsEmpty) {
    focus_field();
    key(WXK_F1);
    // The notice is spoken with its line break, which is not heard.
    ASSERT_TRUE(wait_count("Program is empty.\n", 1)) << transcript();
    ASSERT_TRUE(wait_count("Ready", 1));
    EXPECT_NE(output().find("Program is empty.\nReady\n"), std::string::npos) << output();
    served_then_quiet(frame_, 500ms);
    EXPECT_EQ(count("Ready"), 1) << transcript();
    EXPECT_EQ(count("Running"), 0);
    EXPECT_FALSE(frame_->run().program_running());
    EXPECT_TRUE(parts(frame_).input_field->HasFocus());
}

TEST_F(RunControlTest, RunOfAMissingLineThenContCannotContinue) {
    line("10 PRINT 1", 1);
    line("RUN 100");
    ASSERT_TRUE(wait_count("ERROR: Line 100 does not exist.", 1)) << transcript();
    ASSERT_TRUE(wait_count("Ready", 2)) << transcript();
    EXPECT_NE(output().find("ERROR: Line 100 does not exist.\n"), std::string::npos) << output();
    ASSERT_TRUE(pump_until([&] { return !frame_->run().program_running(); }));
    line("CONT");
    // Program output is spoken without its closing full stop.
    ASSERT_TRUE(wait_count("Can't continue", 1)) << transcript();
    EXPECT_NE(output().find("Can't continue.\n"), std::string::npos) << output();
}

// Shift+F2 holds the program (its memory cell stops changing), a key lets it go on with a
// click and is not the program's, Shift+F1 ends it.
TEST_F(RunControlTest, PauseHoldsTheProgramUntilAKey) {
    line("10 A=A+1: IF A>200 THEN A=0", 1);
    line("20 POKE 50000,A", 2);
    line("30 GOTO 10", 3);
    line("RUN");
    ASSERT_TRUE(wait_running()) << transcript();
    MemoryMap& memory = frame_->services().memory_map();
    auto changes = [&] {
        const int64_t first = memory.peek(50000);
        return pump_until([&] { return memory.peek(50000) != first; }, 3000ms);
    };
    ASSERT_TRUE(changes());
    key(WXK_F2, wxMOD_SHIFT);
    ASSERT_TRUE(pump_until([&] { return frame_->run().state() == RunState::paused; }));
    ASSERT_TRUE(wait_count("Paused. Press any key to continue.", 1)) << transcript();
    EXPECT_FALSE(frame_->menu_item(CommandId::pause_program)->IsEnabled());
    served_then_quiet(frame_, 200ms);
    EXPECT_FALSE(changes());
    const int clicks_before = clicks();
    key('X');
    ASSERT_TRUE(pump_until([&] { return frame_->run().state() == RunState::running; }));
    EXPECT_TRUE(pump_until([&] { return clicks() > clicks_before; }));
    EXPECT_TRUE(changes());
    EXPECT_TRUE(frame_->menu_item(CommandId::pause_program)->IsEnabled());
    // Shift+F1 ends a paused program too.
    key(WXK_F2, wxMOD_SHIFT);
    ASSERT_TRUE(pump_until([&] { return frame_->run().state() == RunState::paused; }));
    key(WXK_F1, wxMOD_SHIFT);
    ASSERT_TRUE(pump_until([&] { return !frame_->run().program_running(); })) << transcript();
    EXPECT_TRUE(frame_->services().pause_event().is_set());
}

// F6 moves between the modes with their names (the editor's line after its name), and is
// refused during a run.
TEST_F(RunControlTest, F6SwitchesModesAndIsRefusedDuringARun) {
    focus_field();
    key(WXK_F6);
    ASSERT_TRUE(wait_count("Editor mode", 1)) << transcript();
    ASSERT_TRUE(wait_count("Blank", 1)) << transcript();
    EXPECT_EQ(parts(frame_).active_mode, ActiveMode::editor);
    EXPECT_TRUE(pump_until([&] { return parts(frame_).editor->HasFocus(); }));
    EXPECT_TRUE(frame_->menu_item(CommandId::editor_mode)->IsChecked());
    wxUIActionSimulator().Text("10 GOTO 10");
    pump_until([&] { return utf8(parts(frame_).editor->GetValue()) == "10 GOTO 10"; });
    key(WXK_F6);
    ASSERT_TRUE(wait_count("Interactive mode.", 1)) << transcript();
    EXPECT_EQ(parts(frame_).active_mode, ActiveMode::conversational);
    EXPECT_TRUE(pump_until([&] { return parts(frame_).input_field->HasFocus(); }));
    // The switch took the editor's program over, and said no "Ready".
    EXPECT_EQ(count("Ready"), 0) << transcript();
    line("LIST");
    ASSERT_TRUE(wait_count("10 GOTO 10", 1)) << transcript();
    ASSERT_TRUE(wait_count("Ready", 1));

    key(WXK_F6);
    ASSERT_TRUE(wait_count("Editor mode", 2)) << transcript();
    ASSERT_TRUE(wait_count("10 GOTO 10", 2)) << transcript();
    key(WXK_F1);
    ASSERT_TRUE(wait_running()) << transcript();
    key(WXK_F6);
    ASSERT_TRUE(wait_count("Cannot switch windows while the program is running.", 1)) << transcript();
    EXPECT_TRUE(frame_->run().program_running());
    EXPECT_EQ(parts(frame_).active_mode, ActiveMode::editor);
    key(WXK_F1, wxMOD_SHIFT);
    ASSERT_TRUE(wait_count(kInterrupted, 1)) << transcript();
}

// The commands' shortcuts typed during a run reach their commands through the run's key
// sink: Ctrl+O and Ctrl+S answer with their refusals, heard whole, and Ctrl+M opens the
// application menu; the program runs on.
TEST_F(RunControlTest, ShortcutsDuringARunAnswerWithTheirRefusalsOrRun) {
    line("10 GOTO 10", 1);
    line("RUN");
    ASSERT_TRUE(wait_running()) << transcript();
    auto heard_whole = [&](const std::string& text) {
        return pump_until([&] {
            for (const Heard& h : sandbox_.heard())
                if (h.spoken == text && !h.interrupted) return true;
            return false;
        });
    };
    key('O', wxMOD_CONTROL);
    EXPECT_TRUE(heard_whole("Cannot open a program while a program is running.")) << transcript();
    key('S', wxMOD_CONTROL);
    EXPECT_TRUE(heard_whole("Cannot save while a program is running.")) << transcript();
    EXPECT_TRUE(frame_->run().program_running());
    bool menu_opened = false;
    Script close_menu({{[] { return open_box<ApplicationMenuDialog>() != nullptr; },
                        [&] {
                            menu_opened = true;
                            open_box<ApplicationMenuDialog>()->EndModal(wxID_CANCEL);
                        }}});
    key('M', wxMOD_CONTROL);
    EXPECT_TRUE(pump_until([&] { return close_menu.done() && !open_box<ApplicationMenuDialog>(); }))
        << transcript();
    EXPECT_TRUE(menu_opened);
    EXPECT_TRUE(frame_->run().program_running());
    ASSERT_TRUE(pump_until([&] { return parts(frame_).key_sink->HasFocus(); })) << transcript();
    key(WXK_F1, wxMOD_SHIFT);
    ASSERT_TRUE(wait_count(kInterrupted, 1)) << transcript();
}

// Ctrl+U and Ctrl+F1 typed into the input field reach their commands and leave the typed
// line as it was; F2 while a direct INPUT waits is refused.
TEST_F(RunControlTest, ShortcutsWinOverTheFieldsOwnKeys) {
    type("PRINT 1");
    key('U', wxMOD_CONTROL);
    // The update check asks the sandbox's server, a closed port: its failure is heard, and
    // its box is answered from a timer, which runs inside the box's modal loop.
    Script answer({{[&] {
                         return sandbox_.find_start("Update. Unable to check for updates: ") >= 0 &&
                                open_box<wxDialog>() != nullptr;
                     },
                     [] { open_box<wxDialog>()->EndModal(wxID_OK); }}});
    ASSERT_TRUE(pump_until([&] { return answer.done() && open_box<wxDialog>() == nullptr; }))
        << transcript();
    EXPECT_EQ(utf8(parts(frame_).input_field->GetValue()), "PRINT 1");
    focus_field();
    parts(frame_).input_field->SetInsertionPointEnd();
    // Ctrl+F1 opens the help browser, not the field's own binding; it is closed from inside
    // its modal loop, and the mode is heard after it.
    const int modes = count("Interactive mode");
    std::string value_while_open;
    Script close_help({{[] { return dynamic_cast<HelpTopicsDialog*>(wxGetTopLevelParent(wxWindow::FindFocus())) != nullptr; },
                        [&] {
                            value_while_open = utf8(parts(frame_).input_field->GetValue());
                            dynamic_cast<HelpTopicsDialog*>(wxGetTopLevelParent(wxWindow::FindFocus()))
                                ->EndModal(wxID_CANCEL);
                        }}});
    key(WXK_F1, wxMOD_CONTROL);
    ASSERT_TRUE(wait_count("Interactive mode", modes + 1)) << transcript();
    EXPECT_TRUE(close_help.done());
    EXPECT_EQ(value_while_open, "PRINT 1");
    EXPECT_EQ(utf8(parts(frame_).input_field->GetValue()), "PRINT 1");
    // Each shortcut ran its command once: one update check, one help browser.
    pump_for(300ms);
    int checks = 0;
    for (int at = sandbox_.find_start("Update. Unable to check for updates: "); at >= 0;
         at = sandbox_.find_start("Update. Unable to check for updates: ", at + 1))
        ++checks;
    EXPECT_EQ(checks, 1) << transcript();
    EXPECT_EQ(count("Interactive mode"), modes + 1) << transcript();
    EXPECT_FALSE(frame_->run().program_running());
}

TEST_F(RunControlTest, ListKeyDuringADirectInputIsRefused) {
    line("10 PRINT 4", 1);
    line("INPUT A");
    ASSERT_TRUE(pump_until([&] { return frame_->run().state() == RunState::waiting_for_input; }));
    ASSERT_TRUE(wait_count("Enter data", 1));
    wait_served(frame_);
    focus_field();
    key(WXK_F2);
    served_then_quiet(frame_, 300ms);
    EXPECT_EQ(count("Listing"), 0) << transcript();
    EXPECT_EQ(frame_->run().state(), RunState::waiting_for_input);
    line("7", 2);
    EXPECT_EQ(count("10 PRINT 4"), 0) << transcript();
    focus_field();
    key(WXK_F2);
    ASSERT_TRUE(wait_count("Listing", 1)) << transcript();
    ASSERT_TRUE(wait_count("10 PRINT 4", 1)) << transcript();
    ASSERT_TRUE(wait_count("Ready", 3)) << transcript();
}

// Clear memory empties every cell; interactive mode follows with one "Ready".
TEST_F(RunControlTest, ClearMemoryEmptiesTheMemoryThenReady) {
    line("POKE 50000,7", 1);
    ASSERT_EQ(frame_->services().memory_map().peek(50000), 7);
    wxCommandEvent clear(wxEVT_MENU, frame_->command_id(CommandId::clear_memory));
    frame_->GetEventHandler()->ProcessEvent(clear);
    ASSERT_TRUE(wait_count("RAM has been cleared.\n", 1)) << transcript();
    ASSERT_TRUE(wait_count("Ready", 2)) << transcript();
    EXPECT_EQ(frame_->services().memory_map().peek(50000), 0);
    served_then_quiet(frame_, 500ms);
    EXPECT_EQ(count("Ready"), 2) << transcript();
    EXPECT_NE(output().find("RAM has been cleared.\nReady\n"), std::string::npos) << output();
    EXPECT_TRUE(parts(frame_).input_field->HasFocus());
}

// F5 prepares SAVE "" with the caret between the quotes; the program is saved into the
// programs folder of the settings, never into the user's documents.
TEST_F(RunControlTest, SaveKeyPreparesTheCommandAndSavesIntoTheProgramsFolder) {
    line("10 PRINT 1", 1);
    focus_field();
    key(WXK_F5);
    ASSERT_TRUE(wait_count("Save? Enter file name", 1)) << transcript();
    ASSERT_TRUE(pump_until([&] { return utf8(parts(frame_).input_field->GetValue()) == "SAVE \"\""; }));
    EXPECT_EQ(parts(frame_).input_field->GetInsertionPoint(), 6);
    type_text("prog");
    ASSERT_TRUE(pump_until([&] { return utf8(parts(frame_).input_field->GetValue()) == "SAVE \"prog\""; }))
        << utf8(parts(frame_).input_field->GetValue());
    wxUIActionSimulator().Char(WXK_RETURN);
    ASSERT_TRUE(wait_count("Ready", 2)) << transcript();
    bool saved = false;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox_.programs_dir()))
        saved = saved || entry.path().stem() == "prog";
    EXPECT_TRUE(saved) << transcript();
}

// Back to interactive mode while a direct INPUT waits: the INPUT ends first, and the field
// takes commands again.
TEST_F(RunControlTest, InteractiveModeEndsAWaitingDirectInput) {
    line("INPUT A");
    ASSERT_TRUE(pump_until([&] { return frame_->run().state() == RunState::waiting_for_input; }));
    ASSERT_TRUE(wait_count("Enter data", 1));
    wait_served(frame_);
    focus_field();
    key(WXK_F6);
    ASSERT_TRUE(wait_count("Editor mode", 1)) << transcript();
    key(WXK_F6);
    ASSERT_TRUE(wait_count("Interactive mode.", 1)) << transcript();
    ASSERT_TRUE(pump_until([&] { return frame_->run().state() == RunState::idle; }));
    line("PRINT 6*7");
    ASSERT_TRUE(wait_count("42", 1)) << transcript();
}

// Alt+P opens the Program menu; the letter is not echoed.
TEST_F(RunControlTest, AltLetterOpensAMenuWithoutAnEcho) {
    focus_field();
    const size_t before = sandbox_.heard().size();
    // The keys go to the menu while it is open: its opening and closing are waited on.
    auto opened = std::make_shared<int>(0), closed = std::make_shared<int>(0);
    frame_->Bind(wxEVT_MENU_OPEN, [opened](wxMenuEvent& e) { ++*opened; e.Skip(); });
    frame_->Bind(wxEVT_MENU_CLOSE, [closed](wxMenuEvent& e) { ++*closed; e.Skip(); });
    wxUIActionSimulator().Char('P', wxMOD_ALT);
    EXPECT_TRUE(pump_until([&] { return *opened > 0; }));
    wxUIActionSimulator().Char(WXK_ESCAPE);
    EXPECT_TRUE(pump_until([&] { return *closed > 0; }));
    served_then_quiet(frame_, 300ms);
    auto all = sandbox_.heard();
    for (size_t i = before; i < all.size(); ++i) {
        EXPECT_NE(all[i].spoken, "p");
        EXPECT_NE(all[i].spoken, "P");
    }
    EXPECT_TRUE(parts(frame_).input_field->IsEmpty());
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
