// The virtual screen in the real main window under Xvfb: entering from the input field with
// its tone and announcement, the word reading of Ctrl+Right, F2's position, leaving, and a
// running program held while the screen is read. Keys are typed with wxUIActionSimulator;
// what is heard is read from the transcript voice, the cues from the window's sound
// requests.
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <mutex>

#include "main_window_fixture.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace {

using namespace gui_test;

class VirtualScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = open_main_window(sandbox_, [this](const SoundRequest& r) {
            std::lock_guard lock(sounds_mutex_);
            if (r.kind == SoundKind::SOUND && r.tone.frequencies == std::vector<double>{290, 435})
                cues_.push_back("tone");
            else if (r.kind == SoundKind::SOUND_THEN_TTS)
                cues_.push_back("tone then " + r.text);
            else if (r.kind == SoundKind::SOUND && r.tone.frequencies == std::vector<double>{290})
                cues_.push_back("invalid");
            else if (r.kind == SoundKind::CLICK && r.click == 16)
                cues_.push_back("edge");
        });
        ASSERT_TRUE(frame_ && parts(frame_).input_field->HasFocus());
    }
    void TearDown() override { close_main_window(frame_); }
    // What was heard from utterance `from` on, each in brackets.
    std::string heard_since(size_t from) {
        std::string all;
        auto heard = sandbox_.heard();
        for (size_t i = from; i < heard.size(); ++i) all += "[" + heard[i].spoken + "]";
        return all;
    }
    bool wait_heard_since(size_t from, const std::string& text) {
        return pump_until([&] { return sandbox_.find(text, from) >= 0; });
    }
    std::vector<std::string> cues() {
        std::lock_guard lock(sounds_mutex_);
        return cues_;
    }
    void forget_cues() {
        std::lock_guard lock(sounds_mutex_);
        cues_.clear();
    }
    void key(int code, int modifiers = wxMOD_NONE) { press_key(code, modifiers); }
    void show_output(const std::string& text) {
        parts(frame_).output_text->ChangeValue(wxString::FromUTF8(text));
    }
    // Up in the input field, then the announcement and the row under the cursor.
    void enter(const std::string& row_heard) {
        const size_t from = sandbox_.heard().size();
        key(WXK_UP);
        ASSERT_TRUE(frame_->program_keys().screen_active());
        ASSERT_TRUE(wait_heard_since(from, row_heard)) << heard_since(from);
        EXPECT_LT(sandbox_.find("Virtual screen", from), sandbox_.find(row_heard, from)) << heard_since(from);
    }

    Sandbox sandbox_;
    MyFrame* frame_ = nullptr;
    std::mutex sounds_mutex_;
    std::vector<std::string> cues_;
};

TEST_F(VirtualScreenTest, AnEmptyAreaGivesTheToneTheNameAndBlank) {
    show_output("");
    forget_cues();
    enter("Blank");
    EXPECT_EQ(cues(), std::vector<std::string>{"tone"});
    EXPECT_EQ(frame_->program_keys().screen().row(), 0);
    EXPECT_EQ(frame_->program_keys().screen().col(), 0);
    // Up again moves the cursor (row 0: the edge click) and does not enter once more.
    key(WXK_UP);
    EXPECT_EQ(cues(), (std::vector<std::string>{"tone", "edge"}));
    key(WXK_ESCAPE);
    EXPECT_FALSE(frame_->program_keys().screen_active());
    EXPECT_TRUE(pump_until([&] { return cues().size() == 3; }));
    EXPECT_EQ(cues().back(), "tone then End of virtual screen");
    EXPECT_TRUE(pump_until([&] { return parts(frame_).input_field->HasFocus(); }));
    // Escape again belongs to the field: nothing more is played.
    key(WXK_ESCAPE);
    served_then_quiet(frame_, 200ms);
    EXPECT_EQ(cues().size(), 3u);
}

TEST_F(VirtualScreenTest, CtrlRightReadsWordByWordUpToTheEdge) {
    show_output("X A BC");
    enter("X A BC");
    const size_t home = sandbox_.heard().size();
    key(WXK_HOME);
    ASSERT_EQ(frame_->program_keys().screen().col(), 0);
    // Home reads the character it reaches; what follows is counted after it.
    ASSERT_TRUE(wait_heard_since(home, "X")) << heard_since(home);
    forget_cues();
    const size_t from = sandbox_.heard().size();
    for (const char* word : {"A", "BC", "space"}) {
        key(WXK_RIGHT, wxMOD_CONTROL);
        ASSERT_TRUE(wait_heard_since(from, word)) << heard_since(from);
    }
    EXPECT_TRUE(cues().empty());
    key(WXK_RIGHT, wxMOD_CONTROL);
    EXPECT_TRUE(pump_until([&] { return cues() == std::vector<std::string>{"edge"}; }));
    served_then_quiet(frame_, 200ms);
    EXPECT_EQ(heard_since(from), "[A][BC][space]");
    EXPECT_EQ(frame_->program_keys().screen().col(), 79);
    // A key without a meaning here gives the tone and types nothing.
    key('Q');
    EXPECT_TRUE(pump_until([&] { return cues().size() == 2 && cues().back() == "invalid"; }));
    EXPECT_TRUE(parts(frame_).input_field->IsEmpty());
}

TEST_F(VirtualScreenTest, F2OnAFullRowSaysColumn81) {
    show_output(std::string(80, 'z'));
    enter(std::string(80, 'z'));
    const size_t from = sandbox_.heard().size();
    key(WXK_F2);
    ASSERT_TRUE(wait_heard_since(from, "line 1, column 81")) << heard_since(from);
    EXPECT_EQ(sandbox_.find("Listing", from), -1);
}

// A positioned write into the output area (CURSOR, then PRINT) while the screen is shown
// refreshes the copy; text appended at the end waits for the next entry.
TEST_F(VirtualScreenTest, PositionedWritesKeepTheCopyInStep) {
    show_output("first\nsecond");
    enter("second");
    parts(frame_).output_area_->insert_text_at_position("NEW", 0, 2);
    EXPECT_EQ(frame_->program_keys().screen().trimmed_row(0), U"fiNEW");
    parts(frame_).output_area_->simple_append("\nappended");
    EXPECT_EQ(frame_->program_keys().screen().trimmed_row(2), U"");
    key(WXK_ESCAPE);
    parts(frame_).output_area_->insert_text_at_position("X", 1, 0);
    EXPECT_EQ(frame_->program_keys().screen().trimmed_row(1), U"second");
}

// An INPUT of the program waits while the screen is read: Enter there is an invalid key,
// and after Escape the field takes the answer again.
TEST_F(VirtualScreenTest, AWaitingInputIsSuspendedUntilEscape) {
    wxUIActionSimulator().Text("INPUT A");
    pump_until([&] { return utf8(parts(frame_).input_field->GetValue()) == "INPUT A"; });
    key(WXK_RETURN);
    ASSERT_TRUE(pump_until([&] { return frame_->run().state() == RunState::waiting_for_input; }));
    // The field's prompt is posted before its words; once they are heard and served, it is up.
    ASSERT_TRUE(sandbox_.wait_heard("Enter data")) << sandbox_.transcript();
    wait_served(frame_);
    show_output("How many?");
    enter("How many?");
    forget_cues();
    key(WXK_RETURN);
    EXPECT_TRUE(pump_until([&] { return cues() == std::vector<std::string>{"invalid"}; }));
    EXPECT_EQ(frame_->run().state(), RunState::waiting_for_input);
    key(WXK_ESCAPE);
    ASSERT_TRUE(pump_until([&] { return parts(frame_).input_field->HasFocus(); }));
    EXPECT_TRUE(parts(frame_).output_text->IsEditable());
    wxUIActionSimulator().Text("5");
    pump_until([&] { return utf8(parts(frame_).input_field->GetValue()) == "5"; });
    key(WXK_RETURN);
    ASSERT_TRUE(pump_until([&] { return frame_->run().state() == RunState::idle; }));
    wait_served(frame_);
    const size_t from = sandbox_.heard().size();
    wxUIActionSimulator().Text("PRINT A*2");
    pump_until([&] { return utf8(parts(frame_).input_field->GetValue()) == "PRINT A*2"; });
    key(WXK_RETURN);
    EXPECT_TRUE(wait_heard_since(from, "10")) << heard_since(from);
}

// A running program is held while the screen is read (its memory cell stops changing) and
// goes on after Escape; Up reaches the window's key sink and opens the screen 50 ms later.
TEST_F(VirtualScreenTest, ARunningProgramIsHeldWhileTheScreenIsRead) {
    for (const char* program_line : {"10 A=A+1: IF A>200 THEN A=0", "20 POKE 50000,A", "30 GOTO 10"}) {
        wxUIActionSimulator().Text(program_line);
        pump_until([&] { return utf8(parts(frame_).input_field->GetValue()) == program_line; });
        key(WXK_RETURN);
        ASSERT_TRUE(pump_until([&] { return parts(frame_).input_field->IsEmpty(); }));
    }
    ASSERT_TRUE(sandbox_.wait_count("Ready", 3)) << sandbox_.transcript();
    wait_served(frame_);
    wxUIActionSimulator().Text("RUN");
    pump_until([&] { return utf8(parts(frame_).input_field->GetValue()) == "RUN"; });
    key(WXK_RETURN);
    ASSERT_TRUE(pump_until([&] {
        return frame_->run().program_running() &&
               frame_->services().interpreter().executing() && parts(frame_).key_sink->HasFocus();
    }));
    MemoryMap& memory = frame_->services().memory_map();
    auto changes = [&] {
        const int64_t first = memory.peek(50000);
        return pump_until([&] { return memory.peek(50000) != first; }, 3000ms);
    };
    ASSERT_TRUE(changes());
    const size_t from = sandbox_.heard().size();
    key(WXK_UP);
    ASSERT_TRUE(pump_until([&] { return frame_->program_keys().screen_active(); }));
    ASSERT_TRUE(wait_heard_since(from, "Virtual screen")) << heard_since(from);
    served_then_quiet(frame_, 200ms);
    EXPECT_FALSE(changes());
    EXPECT_TRUE(frame_->run().program_running());
    // The screen's keys are read while the program waits; F1 only gives the tone.
    forget_cues();
    key(WXK_F1);
    EXPECT_TRUE(pump_until([&] { return cues() == std::vector<std::string>{"invalid"}; }));
    EXPECT_TRUE(frame_->run().program_running());
    key(WXK_ESCAPE);
    EXPECT_FALSE(frame_->program_keys().screen_active());
    EXPECT_TRUE(changes());
    EXPECT_TRUE(pump_until([&] { return parts(frame_).key_sink->HasFocus(); }));
    key(WXK_F1, wxMOD_SHIFT);
    ASSERT_TRUE(pump_until([&] { return !frame_->run().program_running(); }));
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
