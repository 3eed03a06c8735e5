// The main window keeps answering under Xvfb: after a close refused at the save question,
// under a program that prints without pause, and for an answer typed while INPUT's prompt
// is still spoken; and the mode said after the application menu during a direct INPUT.
// Keys are typed with wxUIActionSimulator; what is heard is read from the transcript voice.
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/my_frame.h"
#include "audio/speech_worker.h"
#include "common/text.h"
#include "dialogs/application_menu_dialog.h"
#include "dialogs/save_program_dialog.h"
#include "dialogs/save_question_dialog.h"
#include "gui_test_support.h"
#include "main_window_fixture.h"

namespace vornix {
namespace {

using namespace gui_test;

constexpr char kExitQuestion[] =
    "Program has been modified. Do you want to save it before exiting? "
    "Press Enter for Yes, N for No, or Escape to Cancel.";
constexpr char kSavePrompt[] = "Save program. Enter filename and press Enter.";

class WindowAnswersTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = open_main_window(sandbox_);
        ASSERT_TRUE(frame_ && parts(frame_).input_field->HasFocus());
    }
    void TearDown() override { close_main_window(frame_); }
    int count(const std::string& text) const { return sandbox_.count(text); }
    bool wait_count(const std::string& text, int n) const { return sandbox_.wait_count(text, n); }
    bool wait_heard_from(const std::string& text, size_t from) const {
        return sandbox_.wait_heard_from(text, from);
    }
    size_t mark() const { return sandbox_.mark(); }
    std::string transcript() const { return sandbox_.transcript(); }
    std::string output() { return output_of(frame_); }
    void focus_field() { gui_test::focus_field(frame_); }
    // Types a line and Enter into the input field; returns the transcript's length before
    // the Enter.
    size_t line(const std::string& text) { return enter_line(frame_, sandbox_, text); }
    // A line of the program typed into the field, and its "Ready".
    void program_line(const std::string& text) {
        const size_t before = line(text);
        ASSERT_TRUE(wait_heard_from("Ready", before)) << text << transcript();
    }
    bool wait_running() { return gui_test::wait_running(frame_); }
    // The window answers: a direct command typed into the field is executed.
    void expect_answering() {
        ASSERT_TRUE(pump_until([&] { return frame_->run().state() == RunState::idle; })) << transcript();
        const size_t before = line("PRINT 6*7");
        EXPECT_TRUE(wait_heard_from("42", before)) << transcript();
        EXPECT_TRUE(wait_heard_from("Ready", before)) << transcript();
    }

    Sandbox sandbox_;
    MyFrame* frame_ = nullptr;
};

// A close during a run stops the run and asks about the modified program; a refusal (Escape,
// or Yes with Escape in the name dialog) leaves interactive mode as it was: "Ready" and
// "Interactive mode" are heard, a command is answered and F1 runs the program again.
TEST_F(WindowAnswersTest, CloseRefusedAfterARunLeavesInteractiveModeAnswering) {
    program_line("10 GOTO 10");
    ASSERT_TRUE(parts(frame_)._editor_dirty);
    struct Case {
        const char* name;
        bool yes_then_cancel;
    };
    int asked = 0, cancelled = 0;
    for (const Case c : {Case{"Escape", false}, Case{"Yes, then Escape for the name", true}}) {
        SCOPED_TRACE(c.name);
        line("RUN");
        ASSERT_TRUE(wait_running()) << transcript();
        ++asked;
        std::vector<Script::Step> steps = {
            {[&] { return open_box<SaveQuestionDialog>() && count(kExitQuestion) >= asked; },
             [&] {
                 point_at(open_box<SaveQuestionDialog>());
                 wxUIActionSimulator().Char(c.yes_then_cancel ? WXK_RETURN : WXK_ESCAPE);
             }},
        };
        if (c.yes_then_cancel) {
            ++cancelled;
            steps.push_back({[&] { return open_box<SaveProgramDialog>() && count(kSavePrompt) >= cancelled; },
                             [&] {
                                 point_at(open_box<SaveProgramDialog>()->entry());
                                 wxUIActionSimulator().Char(WXK_ESCAPE);
                             }});
        }
        Script script(std::move(steps));
        const size_t before = mark();
        frame_->Close();
        ASSERT_TRUE(wait_heard_from("Interactive mode", before)) << transcript();
        EXPECT_TRUE(script.done());
        // Escape says the prompt; a cancelled name says so instead.
        EXPECT_GE(sandbox_.find(c.yes_then_cancel ? "Cancelled" : "Ready", before), 0) << transcript();
        EXPECT_TRUE(frame_->IsShown());
        wait_served(frame_);
        expect_answering();
        // F1 runs the program again, and Shift+F1 stops it.
        focus_field();
        const size_t again = mark();
        wxUIActionSimulator().Char(WXK_F1);
        ASSERT_TRUE(wait_running()) << transcript();
        wxUIActionSimulator().Char(WXK_F1, wxMOD_SHIFT);
        ASSERT_TRUE(wait_heard_from("Program interrupted at line 10. Ready", again)) << transcript();
        ASSERT_TRUE(pump_until([&] { return parts(frame_).input_field->HasFocus(); }));
        wait_served(frame_);
    }
}

// In MODE 1 a program's output is shown without being spoken, so nothing makes it wait:
// however fast it prints, Shift+F1 stops it, the window then answers at once and the output
// area holds at most 24 lines of at most 80 characters.
TEST_F(WindowAnswersTest, ProgramPrintingWithoutPauseInMode1StopsOnShiftF1) {
    struct Case {
        const char* program;
        const char* shown;  // a text the output area shows while it runs
    };
    const Case cases[] = {
        {"10 MODE 1\n20 PRINT \"X\";\n40 GOTO 20", "XXXXXXXXXX"},
        {"10 MODE 1\n20 FOR I=1 TO 100000000: PRINT I: NEXT I", "\n "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        parts(frame_).editor->ChangeValue(wxString::FromUTF8(c.program));
        focus_field();
        const size_t before = mark();
        wxUIActionSimulator().Char(WXK_F1);
        ASSERT_TRUE(wait_running()) << transcript();
        ASSERT_TRUE(pump_until([&] { return output().find(c.shown) != std::string::npos; })) << output();
        pump_for(500ms);
        wxUIActionSimulator().Char(WXK_F1, wxMOD_SHIFT);
        ASSERT_TRUE(pump_until([&] { return sandbox_.find_start("Program interrupted at line ", before) >= 0; }))
            << transcript();
        ASSERT_TRUE(pump_until([&] { return !frame_->run().program_running(); }));
        const std::string shown = output();
        size_t lines = 0;
        for (size_t start = 0; start <= shown.size();) {
            size_t end = shown.find('\n', start);
            if (end == std::string::npos) end = shown.size();
            EXPECT_LE(utf8_to_u32(shown.substr(start, end - start)).size(), 80u) << shown;
            ++lines;
            start = end + 1;
        }
        EXPECT_LE(lines, 24u) << shown;
        EXPECT_NE(shown.find("Ready"), std::string::npos) << shown;
        wait_served(frame_);
        // MODE 1 is still in force: the output is spoken again once MODE 0 has been typed.
        ASSERT_TRUE(pump_until([&] { return frame_->run().state() == RunState::idle; })) << transcript();
        const size_t typed = line("MODE 0");
        ASSERT_TRUE(wait_heard_from("Ready", typed)) << transcript();
        expect_answering();
    }
}

// "12" and Enter typed while INPUT's prompt is still being spoken is the answer, whole: the
// first key's echo cuts the prompt, and the field keeps the key.
TEST_F(WindowAnswersTest, AnswerTypedWhileThePromptIsSpokenIsTakenWhole) {
    program_line("10 INPUT N");
    program_line("20 PRINT N*10");
    const SpeechWorker* speech = frame_->services().speech_worker();
    ASSERT_NE(speech, nullptr);
    struct Case {
        const char* name;
        const char* start;    // what asks for the number
        const char* then;     // what prints it afterwards, if anything
    };
    for (const Case c : {Case{"a program's INPUT", "RUN", nullptr},
                         Case{"a direct INPUT", "INPUT N", "PRINT N*10"}}) {
        SCOPED_TRACE(c.name);
        const size_t before = line(c.start);
        ASSERT_TRUE(pump_until([&] {
            return frame_->run().state() == RunState::waiting_for_input && speech->is_in_blocking_speak();
        })) << transcript();
        // The GUI thread's turn after the INPUT began; the prompt is still being spoken.
        wait_gui_turn();
        wxUIActionSimulator().Text("12");
        wxUIActionSimulator().Char(WXK_RETURN);
        if (c.then) {
            ASSERT_TRUE(wait_heard_from("Ready", before)) << transcript();
            ASSERT_TRUE(pump_until([&] { return frame_->run().state() == RunState::idle; }));
            wait_served(frame_);
            const size_t next = line(c.then);
            EXPECT_TRUE(wait_heard_from("120", next)) << transcript() << output();
        } else {
            EXPECT_TRUE(wait_heard_from("120", before)) << transcript() << output();
        }
        EXPECT_EQ(sandbox_.find("20", before), -1) << transcript();
        EXPECT_EQ(sandbox_.find("Please re-type", before), -1) << transcript();
        ASSERT_TRUE(pump_until([&] { return frame_->run().state() == RunState::idle; }));
        wait_served(frame_);
    }
}

// Ctrl+M and Escape while a direct INPUT waits: the mode said is input mode.
TEST_F(WindowAnswersTest, MenuClosedDuringADirectInputSaysInputMode) {
    const size_t before = line("INPUT A");
    ASSERT_TRUE(wait_heard_from("Enter data", before)) << transcript();
    ASSERT_TRUE(pump_until([&] { return frame_->run().state() == RunState::waiting_for_input; }));
    wait_served(frame_);
    Script script({
        {[&] {
             auto* menu = open_box<ApplicationMenuDialog>();
             return menu && menu->model().shown();
         },
         [&] {
             point_at(open_box<ApplicationMenuDialog>());
             wxUIActionSimulator().Char(WXK_ESCAPE);
         }},
    });
    focus_field();
    const size_t menu = mark();
    wxUIActionSimulator().Char('M', wxMOD_CONTROL);
    ASSERT_TRUE(pump_until([&] {
        return script.done() && !open_box<ApplicationMenuDialog>() &&
               (sandbox_.find("Input mode", menu) >= 0 || sandbox_.find("Interactive mode", menu) >= 0);
    })) << transcript();
    served_then_quiet(frame_, 300ms);
    EXPECT_GE(sandbox_.find("Input mode", menu), 0) << transcript();
    EXPECT_EQ(sandbox_.find("Interactive mode", menu), -1) << transcript();
    // The INPUT still takes its answer.
    EXPECT_EQ(frame_->run().state(), RunState::waiting_for_input);
    const size_t answer = line("7");
    EXPECT_TRUE(wait_heard_from("Ready", answer)) << transcript();
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
