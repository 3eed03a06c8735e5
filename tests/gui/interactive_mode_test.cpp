// Interactive mode with the real main window under Xvfb: the start-up announcement, lines
// typed into the input field and executed by the conversational loop (direct commands,
// numbered lines, INPUT, RUN, EDIT), the input field's caret keys and the key echo modes.
// Keys are typed with wxUIActionSimulator; what is heard is read from the transcript voice,
// the cues from the frame's sound request observer.
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/language_files.h"
#include "app/my_frame.h"
#include "audio/sound_worker.h"
#include "common/language.h"
#include "common/paths.h"
#include "common/text.h"
#include "gui_test_support.h"
#include "main_window_fixture.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace {

using namespace gui_test;

class InteractiveModeTest : public ::testing::Test {
protected:
    void open(const std::string& lang = "en") {
        frame_ = make_main_window([this](const SoundRequest& r) { sound_log_.record(r); }, lang);
        ASSERT_TRUE(pump_until([&] { return frame_->IsShownOnScreen(); }));
        click_into_field(frame_);
        ASSERT_TRUE(wait_until_prompted());
    }
    void TearDown() override {
        close_main_window(frame_);
        set_language("en");
    }
    // The start-up announcement has been heard and the field handed to the user.
    bool wait_until_prompted() {
        if (!pump_until([&] { return heard_containing(get_app_name()) >= 0; }, kHangGuard)) return false;
        // The prompt that follows the announcement clears the field: typing starts after it.
        if (!wait_prompts(frame_)) return false;
        return pump_until([&] { return parts(frame_).input_field->HasFocus(); }, kHangGuard);
    }
    int heard_containing(const std::string& part, size_t from = 0) {
        auto all = sandbox_.heard();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].spoken.find(part) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    // Pumps until `text` is heard as a whole utterance at or after `from`; its index or -1.
    int wait_heard_from(const std::string& text, size_t from, std::chrono::milliseconds timeout = kHangGuard) {
        int found = -1;
        pump_until([&] { return (found = sandbox_.find(text, from)) >= 0; }, timeout);
        return found;
    }
    // Waits for a prompt (INPUT's, or a line edit's line) to be heard, and for the field
    // to be handed over after it.
    int wait_prompt(const std::string& text, size_t from) {
        const int at = wait_heard_from(text, from);
        // The prompt's field is posted before its words are spoken: once they are heard,
        // the GUI thread's turn after them has it.
        wait_served(frame_);
        return at;
    }
    std::string transcript() const { return sandbox_.transcript(); }
    void focus_field() { gui_test::focus_field(frame_); }
    // Types a line into the input field and presses Enter; returns the transcript's length
    // before the Enter, so that what follows can be looked for after it.
    size_t type_line(const std::string& line) {
        type_into_field(frame_, line);
        EXPECT_EQ(utf8(parts(frame_).input_field->GetValue()), line);
        const size_t mark = sandbox_.mark();
        type_key(WXK_RETURN);
        return mark;
    }
    // Types a command and waits for the "Ready" that follows it.
    size_t command(const std::string& line) {
        const size_t mark = type_line(line);
        EXPECT_GE(wait_heard_from("Ready", mark), 0) << line;
        return mark;
    }
    std::string output() { return output_of(frame_); }
    std::vector<std::string> sounds() { return sound_log_.names(); }
    void clear_sounds() { sound_log_.clear(); }
    void key(int code, int modifiers = wxMOD_NONE) {
        focus_field();
        type_key(code, modifiers);
    }

    Sandbox sandbox_;
    MyFrame* frame_ = nullptr;
    SoundLog sound_log_;
};

struct StartupCase {
    const char* lang;
    const char* name;
    const char* ready;
};

TEST_F(InteractiveModeTest, StartupAnnouncesTheNameAndReadyInTheInterfaceLanguage) {
    const StartupCase cases[] = {
        {"en", "Vornix Basic Interpreter", "Ready"},
        {"cs", "Překladač Vornix Basicu", "Připraven"},
        {"sk", "Prekladač Vornix Basicu", "Pripravený"},
        {"es", "Traductor Vornix Basic", "Listo"},
    };
    for (const StartupCase& c : cases) {
        SCOPED_TRACE(c.lang);
        open(c.lang);
        const int at = heard_containing(c.name);
        ASSERT_GE(at, 0);
        EXPECT_EQ(sandbox_.heard()[at].spoken, std::string(c.name) + "\n" + c.ready);
        EXPECT_NE(output().find(std::string(c.name) + "\n" + c.ready), std::string::npos);
        // The prompt after the announcement says no second "Ready".
        served_then_quiet(frame_, 300ms);
        EXPECT_EQ(sandbox_.find(c.ready), -1);
        close_main_window(frame_);
    }
}

TEST_F(InteractiveModeTest, DirectPrintIsShownAndSpokenThenReady) {
    open();
    const size_t mark = type_line("PRINT 2+3");
    const int five = wait_heard_from("5", mark);
    ASSERT_GE(five, 0);
    const int ready = wait_heard_from("Ready", five + 1);
    EXPECT_GT(ready, five);
    EXPECT_NE(output().find("PRINT 2+3\n 5\n"), std::string::npos) << output();
    EXPECT_NE(output().find(" 5\nReady\n"), std::string::npos) << output();
    EXPECT_TRUE(parts(frame_).input_field->IsEmpty());
    EXPECT_TRUE(parts(frame_).input_field->HasFocus());
}

TEST_F(InteractiveModeTest, TypedNumberedLineIsStoredAndListed) {
    open();
    command("10 PRINT \"AHOJ\"");
    const auto lines = frame_->services().interpreter().program();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].line_number, 10);
    pump_until([&] { return utf8(parts(frame_).editor->GetValue()) == "10 PRINT \"AHOJ\""; }, kHangGuard);
    EXPECT_EQ(utf8(parts(frame_).editor->GetValue()), "10 PRINT \"AHOJ\"");
    const size_t mark = type_line("LIST");
    EXPECT_GE(wait_heard_from("10 PRINT \"AHOJ\"", mark), 0);
}

// Lines typed in interactive mode change the program, and the editor's text with it: the
// program counts as modified until it is saved, and NEW makes it unmodified again.
TEST_F(InteractiveModeTest, ProgramTypedLineByLineMarksTheEditorModified) {
    open();
    EXPECT_FALSE(parts(frame_)._editor_dirty);
    command("10 PRINT 1");
    ASSERT_TRUE(pump_until([&] { return utf8(parts(frame_).editor->GetValue()) == "10 PRINT 1"; }));
    EXPECT_TRUE(parts(frame_)._editor_dirty);
    command("NEW");
    ASSERT_TRUE(pump_until([&] { return parts(frame_).editor->IsEmpty(); }));
    EXPECT_FALSE(parts(frame_)._editor_dirty);
}

TEST_F(InteractiveModeTest, ErrorOfADirectCommandIsShownThenReady) {
    open();
    const size_t mark = command("PRINT 1/0");
    EXPECT_NE(output().find("ERROR: "), std::string::npos) << output();
    EXPECT_GE(heard_containing("ERROR: ", mark), 0);
    // The loop goes on with the next command.
    const size_t next = type_line("PRINT 7");
    EXPECT_GE(wait_heard_from("7", next), 0);
}

TEST_F(InteractiveModeTest, EmptyEnterSaysReady) {
    open();
    const size_t mark = type_line("");
    EXPECT_GE(wait_heard_from("Ready", mark), 0);
}

TEST_F(InteractiveModeTest, DirectInputIsAnsweredInTheField) {
    open();
    const size_t mark = type_line("INPUT A,B$");
    ASSERT_GE(wait_prompt("Enter data", mark), 0);
    EXPECT_TRUE(frame_->run().input_pending());
    // A non-numeric answer for A is asked for again; then both answers in one line.
    size_t next = type_line("x");
    ASSERT_GE(wait_heard_from("Please re-type", next), 0);
    ASSERT_GE(wait_prompt("Enter data", next), 0);
    next = type_line("12, Bob");
    ASSERT_GE(wait_heard_from("Ready", next), 0);
    EXPECT_FALSE(frame_->run().input_pending());
    EXPECT_TRUE(parts(frame_).input_field->IsEnabled());
    next = type_line("PRINT A;B$");
    EXPECT_GE(wait_heard_from("12Bob", next), 0) << transcript() << output();
}

TEST_F(InteractiveModeTest, RunTypedInTheFieldRunsTheProgramAndComesBack) {
    open();
    command("10 PRINT 40+2");
    command("20 INPUT N");
    command("30 PRINT N*2");
    const size_t mark = type_line("run");
    ASSERT_GE(wait_heard_from("42", mark), 0);
    ASSERT_GE(wait_prompt("Enter data", mark), 0);
    // INPUT during the run: the field is enabled for the answer.
    ASSERT_TRUE(pump_until([&] { return parts(frame_).input_field->IsEnabled(); }, kHangGuard));
    // A running program can be paused from the menu; once it has ended it cannot.
    EXPECT_TRUE(frame_->menu_item(CommandId::pause_program)->IsEnabled());
    const size_t answer = type_line("21");
    const int doubled = wait_heard_from("42", answer);
    ASSERT_GE(doubled, 0) << transcript() << output();
    EXPECT_GT(wait_heard_from("Ready", doubled), doubled);
    ASSERT_TRUE(pump_until([&] { return !frame_->run().program_running(); }, kHangGuard));
    EXPECT_TRUE(parts(frame_).input_field->IsEnabled());
    EXPECT_TRUE(parts(frame_).editor->IsEnabled());
    EXPECT_FALSE(frame_->menu_item(CommandId::pause_program)->IsEnabled());
    // Exactly one "Ready" after the run's end.
    served_then_quiet(frame_, 500ms);
    EXPECT_EQ(sandbox_.find("Ready", wait_heard_from("Ready", doubled) + 1), -1);
}

TEST_F(InteractiveModeTest, EditPutsTheLineIntoTheFieldAndEnterStoresIt) {
    open();
    command("10 PRINT 1");
    const size_t mark = type_line("EDIT 10");
    ASSERT_GE(wait_heard_from("10 PRINT 1", mark), 0);
    ASSERT_TRUE(pump_until([&] { return utf8(parts(frame_).input_field->GetValue()) == "10 PRINT 1"; }));
    EXPECT_EQ(frame_->run().state(), RunState::editing_line);
    EXPECT_EQ(parts(frame_).input_field->GetInsertionPoint(), parts(frame_).input_field->GetLastPosition());
    served_then_quiet(frame_, 300ms);
    EXPECT_EQ(sandbox_.find("Ready", mark), -1);  // no prompt while the edit is open

    key('5');
    EXPECT_EQ(utf8(parts(frame_).input_field->GetValue()), "10 PRINT 15");
    const size_t enter = sandbox_.heard().size();
    key(WXK_RETURN);
    ASSERT_GE(wait_heard_from("Ready", enter), 0);
    {
        const auto lines = frame_->services().interpreter().program();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(u32_to_utf8(lines[0].to_text()), "10 PRINT 15");
    }
    EXPECT_NE(frame_->run().state(), RunState::editing_line);
}

TEST_F(InteractiveModeTest, EditedLineThatPrintsOrAsksRunsOffTheGuiThread) {
    open();
    command("10 PRINT 1");
    size_t mark = type_line("EDIT 10");
    ASSERT_TRUE(pump_until([&] { return (frame_->run().state() == RunState::editing_line); }));
    // The user turns the line into a direct INPUT: it waits for the field, which must still
    // take keys.
    parts(frame_).input_field->ChangeValue("INPUT Q");
    parts(frame_).input_field->SetInsertionPointEnd();
    mark = sandbox_.heard().size();
    key(WXK_RETURN);
    ASSERT_GE(wait_prompt("Enter data", mark), 0);
    mark = type_line("8");
    const int ready = wait_heard_from("Ready", mark);
    ASSERT_GE(ready, 0);
    served_then_quiet(frame_, 400ms);
    EXPECT_EQ(sandbox_.find("Ready", ready + 1), -1);  // said once, after the command
    mark = type_line("PRINT Q");
    EXPECT_GE(wait_heard_from("8", mark), 0);
}

TEST_F(InteractiveModeTest, EscapeCancelsALineEdit) {
    open();
    command("10 PRINT 1");
    type_line("EDIT 10");
    ASSERT_TRUE(pump_until([&] { return (frame_->run().state() == RunState::editing_line); }));
    const size_t mark = sandbox_.heard().size();
    key(WXK_ESCAPE);
    const int cancelled = wait_heard_from("Cancelled", mark);
    ASSERT_GE(cancelled, 0);
    EXPECT_GE(wait_heard_from("Ready", cancelled), 0);
    EXPECT_NE(frame_->run().state(), RunState::editing_line);
    EXPECT_TRUE(parts(frame_).input_field->IsEmpty());
}

TEST_F(InteractiveModeTest, LineTypedAfterAReleasedInputIsNotDropped) {
    open();
    parts(frame_).editor->ChangeValue("10 PRINT 3");
    const size_t mark = type_line("INPUT A");
    ASSERT_GE(wait_heard_from("Enter data", mark), 0);
    // Starting a run takes the field away from the waiting INPUT.
    frame_->run_program();
    ASSERT_GE(wait_heard_from("3", mark), 0);
    ASSERT_TRUE(pump_until([&] { return !frame_->run().program_running(); }, kHangGuard));
    ASSERT_TRUE(pump_until([&] { return parts(frame_).input_field->IsEnabled(); }, kHangGuard));
    wait_served(frame_);
    const size_t next = type_line("PRINT 9");
    EXPECT_GE(wait_heard_from("9", next), 0);
}

TEST_F(InteractiveModeTest, CaretKeysSpeakTheCharacterAndMarkTheEdges) {
    open();
    focus_field();
    parts(frame_).input_field->ChangeValue("RUN");
    parts(frame_).input_field->SetInsertionPoint(0);
    clear_sounds();
    size_t mark = sandbox_.heard().size();
    key(WXK_LEFT);
    const std::string r = spoken_char(parts(frame_).pronunciation_map, U'R');
    ASSERT_GE(wait_heard_from(r, mark), 0) << transcript();
    ASSERT_TRUE(pump_until([&] { return sounds().size() >= 2; }, kHangGuard));
    EXPECT_EQ(sounds(), (std::vector<std::string>{"click2", "BEEP"}));

    // End: caret to the end and the edge beep; Right there: click and beep.
    parts(frame_).input_field->SetInsertionPoint(1);
    clear_sounds();
    key(WXK_END);
    EXPECT_EQ(parts(frame_).input_field->GetInsertionPoint(), 3);
    key(WXK_RIGHT);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"click2", "BEEP", "click2", "BEEP"}));

    // Back deletes and speaks the deleted character afterwards.
    mark = sandbox_.heard().size();
    key(WXK_BACK);
    EXPECT_EQ(utf8(parts(frame_).input_field->GetValue()), "RU");
    EXPECT_GE(wait_heard_from(spoken_char(parts(frame_).pronunciation_map, U'N'), mark), 0);

    // Tab keeps the focus; Up and Down only click while memory cell 50730 holds a value
    // above 0, and open the virtual screen (its tone) otherwise.
    key(WXK_TAB);
    EXPECT_TRUE(parts(frame_).input_field->HasFocus());
    clear_sounds();
    frame_->services().memory_map().poke(50730, 1);
    key(WXK_DOWN);
    EXPECT_FALSE(frame_->program_keys().screen_active());
    frame_->services().memory_map().poke(50730, 0);
    key(WXK_UP);
    EXPECT_TRUE(frame_->program_keys().screen_active());
    EXPECT_EQ(sounds(), (std::vector<std::string>{"click2", "tone290"}));
}

TEST_F(InteractiveModeTest, SoundEchoPlaysTheKindOfEachCharacter) {
    open();
    key('E', wxMOD_CONTROL);
    EXPECT_EQ(parts(frame_).key_echo.mode(), KeyEchoMode::sound);
    EXPECT_GE(wait_heard_from("Echo Sounds", 0), 0);
    clear_sounds();
    const size_t mark = sandbox_.heard().size();
    focus_field();
    wxUIActionSimulator().Text("aA7+ ");
    ASSERT_TRUE(pump_until([&] { return sounds().size() >= 5; }, kHangGuard));
    EXPECT_EQ(sounds(),
              (std::vector<std::string>{"eletter", "ecapital", "enumber", "esign", "esign"}));
    served_then_quiet(frame_, 300ms);
    EXPECT_EQ(sandbox_.heard().size(), mark);  // nothing spoken
}

// With the "Sounds" echo the Enter click waits behind the echo cues of the line typed just
// before it; the speech they stop is stopped when they are asked for, so the printed value
// and "Ready" after it are heard to their end.
TEST_F(InteractiveModeTest, ACommandTypedWithSoundEchoIsAnsweredToTheEndOfReady) {
    open();
    key('E', wxMOD_CONTROL);
    ASSERT_EQ(parts(frame_).key_echo.mode(), KeyEchoMode::sound);
    ASSERT_GE(wait_heard_from("Echo Sounds", 0), 0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        focus_field();
        const size_t mark = sandbox_.heard().size();
        wxUIActionSimulator sim;
        sim.Text("PRINT 7");
        sim.Char(WXK_RETURN);
        EXPECT_TRUE(sandbox_.wait_heard_whole("7", mark)) << transcript();
        EXPECT_TRUE(sandbox_.wait_heard_whole("Ready", mark)) << transcript();
    }
}

TEST_F(InteractiveModeTest, DialogsEchoTheirTypingThroughTheWindowsKeyEcho) {
    open();
    KeyEchoService& echo = *frame_;
    const size_t mark = sandbox_.heard().size();
    echo.echo_typed_character(U'R');
    EXPECT_GE(wait_heard_from(spoken_char(parts(frame_).pronunciation_map, U'R'), mark), 0);
    key('E', wxMOD_CONTROL);
    ASSERT_EQ(parts(frame_).key_echo.mode(), KeyEchoMode::sound);
    clear_sounds();
    echo.echo_typed_character(U'7');
    ASSERT_TRUE(pump_until([&] { return !sounds().empty(); }, 3000ms));
    EXPECT_EQ(sounds(), std::vector<std::string>{"enumber"});
}

TEST_F(InteractiveModeTest, WordEchoSpeaksTheWordAtSpace) {
    open();
    key('E', wxMOD_CONTROL);
    frame_->braille().forget_toggle_time();  // past the debounce
    key('E', wxMOD_CONTROL);
    EXPECT_EQ(parts(frame_).key_echo.mode(), KeyEchoMode::words);
    ASSERT_GE(wait_heard_from("Echo Words", 0), 0);
    clear_sounds();
    size_t mark = sandbox_.heard().size();
    focus_field();
    wxUIActionSimulator().Text("ab,cd ");
    ASSERT_GE(wait_heard_from("cd", mark), 0);
    served_then_quiet(frame_, 200ms);
    const std::vector<Heard> after = sandbox_.heard();
    for (size_t i = mark; i < after.size(); ++i) EXPECT_EQ(after[i].spoken, "cd");
    EXPECT_EQ(sounds(), (std::vector<std::string>{"eletter", "eletter", "esign", "eletter",
                                                  "eletter", "esign"}));
    mark = sandbox_.heard().size();
    wxUIActionSimulator().Text("ab1 ");
    EXPECT_GE(wait_heard_from("ab1", mark), 0);
}

// Words typed to a running program are spoken at their blank; the run's word does not leak
// into the field's next word after the run, nor does the last word of a line sent.
TEST_F(InteractiveModeTest, WordEchoDuringARunSpeaksEachWordAtItsBlank) {
    open();
    frame_->on_set_echo_mode(KeyEchoMode::words);
    ASSERT_GE(wait_heard_from("Echo Words", 0), 0);
    command("10 GOTO 10");
    type_line("RUN");
    ASSERT_TRUE(pump_until([&] {
        return frame_->run().program_running() && parts(frame_).key_sink->HasFocus();
    }, kHangGuard));
    served_then_quiet(frame_, 200ms);
    size_t mark = sandbox_.heard().size();
    wxUIActionSimulator().Text("HELLO WORLD ");
    ASSERT_GE(wait_heard_from("WORLD", mark), 0) << transcript();
    served_then_quiet(frame_, 200ms);
    std::vector<Heard> heard = sandbox_.heard();
    std::vector<std::string> words;
    for (size_t i = mark; i < heard.size(); ++i) words.push_back(heard[i].spoken);
    EXPECT_EQ(words, (std::vector<std::string>{"HELLO", "WORLD"})) << transcript();
    type_text("OPEN");
    wxUIActionSimulator().Char(WXK_F1, wxMOD_SHIFT);
    ASSERT_TRUE(pump_until([&] { return !frame_->run().program_running(); }, kHangGuard));
    ASSERT_TRUE(pump_until([&] { return parts(frame_).input_field->IsEnabled(); }, kHangGuard));
    ASSERT_GE(wait_heard_from("Program interrupted at line 10. Ready", mark), 0) << transcript();
    served_then_quiet(frame_, 300ms);
    mark = sandbox_.heard().size();
    focus_field();
    wxUIActionSimulator().Text("XY ");
    ASSERT_GE(wait_heard_from("XY", mark), 0) << transcript();
    served_then_quiet(frame_, 200ms);
    heard = sandbox_.heard();
    for (size_t i = mark; i < heard.size(); ++i) EXPECT_EQ(heard[i].spoken, "XY") << transcript();
}

// The first echo cue after a switch to word echo cuts what the switch said, as every cue
// does in the other modes; the cues after it leave speech alone (a word being spoken).
TEST_F(InteractiveModeTest, TheFirstCueAfterSwitchingToWordEchoCutsTheSwitchsWords) {
    open();
    focus_field();
    size_t mark = sandbox_.heard().size();
    wxCommandEvent words(wxEVT_MENU, frame_->command_id(CommandId::echo_words));
    frame_->GetEventHandler()->ProcessEvent(words);
    wxUIActionSimulator sim;
    sim.Char('a');
    const int said = wait_heard_from("Echo Words", mark);
    ASSERT_GE(said, 0) << transcript();
    EXPECT_TRUE(sandbox_.heard()[static_cast<size_t>(said)].interrupted) << transcript();
    EXPECT_TRUE(pump_until(
        [&] { return !frame_->services().sound_worker()->first_key_after_mode_change(); }));
    mark = sandbox_.heard().size();
    sim.Text(" bc d");
    const int word = wait_heard_from("bc", mark);
    ASSERT_GE(word, 0) << transcript();
    served_then_quiet(frame_, 300ms);
    EXPECT_FALSE(sandbox_.heard()[static_cast<size_t>(word)].interrupted) << transcript();
}

// Delete in the field (GTK types the character 127 with it) speaks only the character it
// removed, heard to its end.
TEST_F(InteractiveModeTest, DeleteInTheFieldSpeaksOnlyTheRemovedCharacter) {
    open();
    focus_field();
    wxUIActionSimulator().Text("AC");
    ASSERT_TRUE(pump_until([&] { return utf8(parts(frame_).input_field->GetValue()) == "AC"; }, kHangGuard));
    const std::string c = spoken_char(parts(frame_).pronunciation_map, U'C');
    size_t mark = sandbox_.heard().size();
    key(WXK_LEFT);
    ASSERT_GE(wait_heard_from(c, mark), 0) << transcript();
    served_then_quiet(frame_, 200ms);
    mark = sandbox_.heard().size();
    key(WXK_DELETE);
    EXPECT_EQ(utf8(parts(frame_).input_field->GetValue()), "A");
    ASSERT_GE(wait_heard_from(c, mark), 0) << transcript();
    served_then_quiet(frame_, 300ms);
    const std::vector<Heard> heard = sandbox_.heard();
    ASSERT_EQ(heard.size(), mark + 1) << transcript();
    EXPECT_EQ(heard[mark].spoken, c);
    EXPECT_FALSE(heard[mark].interrupted) << transcript();
}

TEST_F(InteractiveModeTest, EchoAndKeyboardTogglesShareTheDebounce) {
    open();
    key('E', wxMOD_CONTROL);
    key('B', wxMOD_CONTROL);  // within 1 s of the accepted Ctrl+E: ignored
    EXPECT_EQ(parts(frame_).key_echo.mode(), KeyEchoMode::sound);
    EXPECT_EQ(frame_->braille().mode(), KeyboardMode::classic);
    frame_->braille().forget_toggle_time();
    key('B', wxMOD_CONTROL);
    EXPECT_EQ(frame_->braille().mode(), KeyboardMode::braille);
    EXPECT_GE(wait_heard_from("Braille keyboard", 0), 0);
    EXPECT_TRUE(frame_->menu_item(CommandId::keyboard_braille)->IsChecked());
    EXPECT_TRUE(frame_->menu_item(CommandId::echo_sounds)->IsChecked());
}

TEST_F(InteractiveModeTest, KeyBufferHoldsOneKeyForKeyDollar) {
    open();
    EXPECT_EQ(frame_->program_keys().take_key_buffer(), U"");
    frame_->program_keys().character_input(U'x');
    frame_->program_keys().character_input(U'ž');  // a second key overwrites the first
    EXPECT_EQ(frame_->program_keys().take_key_buffer(), U"ž");
    EXPECT_EQ(frame_->program_keys().take_key_buffer(), U"");
    frame_->program_keys().send_key_code(13, false);
    EXPECT_EQ(frame_->program_keys().take_key_buffer(), U"\r");
    // KEY$ typed as a direct command reads the same buffer.
    frame_->program_keys().character_input(U'q');
    const size_t mark = type_line("PRINT KEY$");
    EXPECT_GE(wait_heard_from("q", mark), 0);
}

// F2, F4 and Shift+F4 during a line edit would replace the edited line with their command:
// each gives the invalid-key tone, and the line, the edit and the silence stay.
TEST_F(InteractiveModeTest, CommandKeysDuringALineEditGiveTheInvalidKeyTone) {
    open();
    command("10 PRINT 1");
    const size_t mark = type_line("EDIT 10");
    ASSERT_GE(wait_prompt("10 PRINT 1", mark), 0) << transcript();
    ASSERT_TRUE(pump_until([&] { return frame_->run().state() == RunState::editing_line; }));
    const struct {
        const char* name;
        int code;
        int modifiers;
    } keys[] = {{"F2", WXK_F2, wxMOD_NONE}, {"F4", WXK_F4, wxMOD_NONE}, {"Shift+F4", WXK_F4, wxMOD_SHIFT}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        clear_sounds();
        const size_t before = sandbox_.heard().size();
        key(k.code, k.modifiers);
        EXPECT_TRUE(pump_until([&] {
            const auto s = sounds();
            return std::count(s.begin(), s.end(), "tone290") == 1;
        })) << testing::PrintToString(sounds());
        EXPECT_EQ(utf8(parts(frame_).input_field->GetValue()), "10 PRINT 1");
        EXPECT_EQ(frame_->run().state(), RunState::editing_line);
        pump_for(200ms);
        EXPECT_EQ(sandbox_.heard().size(), before) << transcript();
    }
    for (const char* said : {"Listing", "Resuming", "Disk directory"})
        EXPECT_EQ(heard_containing(said), -1) << transcript();
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
