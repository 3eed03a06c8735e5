// The program editor with the real main window under Xvfb: the caret keys' cues and speech,
// deletion, typing over a selection, the clipboard, block and find commands and the
// selection speech. Keys are typed with wxUIActionSimulator; what is heard is read from the
// transcript voice, the cues from the frame's sound request observer.
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/language_files.h"
#include "app/my_frame.h"
#include "common/language.h"
#include "common/text.h"
#include "dialogs/display_rows.h"
#include "dialogs/search_text_dialog.h"
#include "gui_test_support.h"
#include "main_window_fixture.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace {

using namespace gui_test;
using Sounds = std::vector<std::string>;

const char kFindPrompt[] = "Find text. Enter search text and press Enter.";

class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        frame_ = start_main_window(sandbox_,
                                   [this](const SoundRequest& r) { sound_log_.record(r); });
        ASSERT_FALSE(HasFailure());
        frame_->on_set_active_mode(ActiveMode::editor);
        ASSERT_TRUE(sandbox_.wait_heard("Editor mode"));
        point_at(parts(frame_).editor);
        parts(frame_).editor->SetFocus();
        ASSERT_TRUE(pump_until([&] { return parts(frame_).editor->HasFocus(); }));
        served_then_quiet(frame_, 300ms);
    }
    void TearDown() override { close_main_window(frame_); }
    void set_text(const std::string& text, long caret) {
        parts(frame_).editor->ChangeValue(wxString::FromUTF8(text));
        parts(frame_).editor->SetInsertionPoint(caret);
        wait_served(frame_);
        sound_log_.clear();
        mark_ = sandbox_.heard().size();
    }
    void key(int code, int modifiers = wxMOD_NONE) {
        type_key(code, modifiers);
        wait_served(frame_);
    }
    // Waits for `text` to be heard after the mark; false after the hang guard.
    bool heard(const std::string& text) {
        return pump_until([&] { return sandbox_.find(text, mark_) >= 0; });
    }
    // What was heard since the mark, once speech has settled.
    std::vector<std::string> heard_since_mark(std::chrono::milliseconds settle = 400ms) {
        served_then_quiet(frame_, settle);
        std::vector<std::string> all;
        const auto list = sandbox_.heard();
        for (size_t i = mark_; i < list.size(); ++i) all.push_back(list[i].spoken);
        return all;
    }
    bool sounds_at_least(size_t n) {
        return pump_until([&] { return sound_log_.names().size() >= n; });
    }
    std::string text() { return parts(frame_).editor->GetValue().utf8_string(); }

    Sandbox sandbox_;
    MyFrame* frame_ = nullptr;
    SoundLog sound_log_;
    size_t mark_ = 0;
};

TEST_F(EditorTest, TheEndsOfTheTextClickAndNothingIsDeletedBeforeTheStart) {
    // Right at the end: the horizontal edge click, two click-2 requests, nothing spoken.
    set_text("AB", 2);
    key(WXK_RIGHT);
    ASSERT_TRUE(sounds_at_least(2));
    EXPECT_EQ(sound_log_.names(), (Sounds{"click2", "click2"}));
    EXPECT_TRUE(heard_since_mark().empty());

    // Back at 0: the key click and three nothing-to-delete tones.
    set_text("AB", 0);
    key(WXK_BACK);
    ASSERT_TRUE(sounds_at_least(4));
    EXPECT_EQ(sound_log_.names(), (Sounds{"click2", "tone300", "tone300", "tone300"}));
    EXPECT_EQ(text(), "AB");

    // Left at 0 clicks at the edge; the next Right reads "A" and stays; the one after moves.
    set_text("AB", 0);
    key(WXK_LEFT);
    ASSERT_TRUE(sounds_at_least(2));
    EXPECT_EQ(sound_log_.names(), (Sounds{"click2", "click2"}));
    key(WXK_RIGHT);
    EXPECT_TRUE(heard(spoken_char(parts(frame_).pronunciation_map, U'A')));
    EXPECT_EQ(parts(frame_).editor->GetInsertionPoint(), 0);
    mark_ = sandbox_.heard().size();
    sound_log_.clear();
    key(WXK_RIGHT);
    EXPECT_TRUE(heard(spoken_char(parts(frame_).pronunciation_map, U'B')));
    EXPECT_EQ(parts(frame_).editor->GetInsertionPoint(), 1);
    // "B" is the last of its line: its click follows once it has been heard, and is the
    // only sound of this key.
    EXPECT_TRUE(pump_until([&] { return sound_log_.names() == Sounds{"click2"}; }))
        << testing::PrintToString(sound_log_.names());

    // Tab does nothing: no character, the focus stays.
    set_text("AB", 1);
    key(WXK_TAB);
    EXPECT_EQ(text(), "AB");
    EXPECT_TRUE(parts(frame_).editor->HasFocus());
}

TEST_F(EditorTest, DeletingASelectionSaysItsTextOrItsLength) {
    const std::string hundred(100, 'x');
    set_text(hundred + "yz", 0);
    parts(frame_).editor->SetSelection(0, 100);
    key(WXK_DELETE);
    EXPECT_TRUE(heard("Deleted " + hundred));
    EXPECT_EQ(text(), "yz");

    set_text(hundred + "yz", 0);
    parts(frame_).editor->SetSelection(0, 101);
    key(WXK_BACK);
    EXPECT_TRUE(heard("Deleted 101 characters."));
    EXPECT_EQ(text(), "z");

    // Back after a line break: the line-break tone, the break removed, nothing spoken.
    set_text("10\n20", 3);
    key(WXK_BACK);
    ASSERT_TRUE(sounds_at_least(2));
    EXPECT_EQ(sound_log_.names(), (Sounds{"click2", "tone123"}));
    EXPECT_EQ(text(), "1020");
}

// The key's click stops speech before the message of the same key, never during it.
TEST_F(EditorTest, DeletingASelectionIsHeardToItsEndAfterTheKeysClick) {
    for (int code : {WXK_BACK, WXK_DELETE, WXK_BACK, WXK_DELETE}) {
        SCOPED_TRACE(code == WXK_BACK ? "Back" : "Delete");
        set_text("10 PRINT HELLO1", 9);
        parts(frame_).editor->SetSelection(9, 15);
        key(code);
        EXPECT_TRUE(sandbox_.wait_heard_whole("Deleted HELLO1", mark_)) << sandbox_.transcript();
        EXPECT_EQ(text(), "10 PRINT ");
    }
}

TEST_F(EditorTest, WordsLinesAndAnEmptyEditor) {
    set_text("10 PRINT A$,B$", 9);
    frame_->editor_commands().announce_word_at_caret();
    EXPECT_TRUE(heard("A$,B$"));
    set_text("", 0);
    frame_->editor_commands().announce_word_at_caret();
    EXPECT_TRUE(heard("space"));
    frame_->editor_commands().announce_current_line();
    EXPECT_TRUE(heard("Blank"));
    frame_->editor_commands().announce_char_at_caret();
    ASSERT_TRUE(sounds_at_least(2));
    EXPECT_EQ(sound_log_.names(), (Sounds{"click2", "click2"}));

    // Down and Up move by line and speak the line reached; the first row clicks.
    set_text("10 PRINT 1\n20 END", 0);
    key(WXK_DOWN);
    EXPECT_TRUE(heard("20 END"));
    key(WXK_UP);
    EXPECT_TRUE(heard("10 PRINT 1"));
    sound_log_.clear();
    key(WXK_UP);
    ASSERT_TRUE(sounds_at_least(1));
    EXPECT_EQ(sound_log_.names(), (Sounds{"click1"}));
}

TEST_F(EditorTest, ALongLineIsReadRowByRowAsTheEditorWrapsIt) {
    // Words enough to wrap over several rows of the window.
    std::string line = "10 REM";
    for (int i = 0; i < 60; ++i) line += " word" + std::to_string(i);
    set_text(line, 0);
    // The editor lays the line out over several rows in a later turn of the GUI thread.
    pump_until([&] {
        const std::optional<DisplayRow> row = display_row_at(parts(frame_).editor, 0);
        return row && row->rows > 1;
    });
    const std::optional<DisplayRow> first_row = display_row_at(parts(frame_).editor, 0);
    ASSERT_TRUE(first_row);
    EXPECT_GT(first_row->rows, 1);
    EXPECT_EQ(first_row->row, 0);
    key(WXK_DOWN);
    ASSERT_TRUE(pump_until([&] { return sandbox_.heard().size() > mark_; }));
    const std::vector<std::string> first = heard_since_mark();
    ASSERT_FALSE(first.empty());
    const std::string row = first.back();
    EXPECT_NE(row, line);  // one row, not the whole program line
    EXPECT_NE(line.find(row), std::string::npos) << row;
    EXPECT_NE(row.rfind("10 REM", 0), 0u);  // the second row
}

TEST_F(EditorTest, TypingOverASelectionPlaysTheSelectionToneBeforeTheEcho) {
    set_text("abc", 0);
    parts(frame_).editor->SetSelection(0, 2);
    wxUIActionSimulator().Text("x");
    ASSERT_TRUE(pump_until([&] { return text() == "xc"; }));
    ASSERT_TRUE(sounds_at_least(1));
    EXPECT_EQ(sound_log_.names().front(), "SOUND_THEN_TTS");
    // The sound worker speaks the character once the tone has ended.
    EXPECT_TRUE(heard(spoken_char(parts(frame_).pronunciation_map, U'x')));

    // A caret key with text selected: the selection tone first.
    set_text("abc", 0);
    parts(frame_).editor->SetSelection(0, 2);
    key(WXK_RIGHT);
    ASSERT_TRUE(sounds_at_least(1));
    EXPECT_EQ(sound_log_.names().front(), "tone200");
}

TEST_F(EditorTest, SelectionWithShiftSpeaksWhatChanged) {
    set_text("AB", 0);
    key(WXK_RIGHT, wxMOD_SHIFT);
    EXPECT_TRUE(heard(spoken_char(parts(frame_).pronunciation_map, U'A') + " selected."));
    key(WXK_RIGHT, wxMOD_SHIFT);
    EXPECT_TRUE(heard(spoken_char(parts(frame_).pronunciation_map, U'B') + " selected."));
    key(WXK_LEFT, wxMOD_SHIFT);
    EXPECT_TRUE(heard(spoken_char(parts(frame_).pronunciation_map, U'B') + " not selected."));
    key(WXK_LEFT, wxMOD_SHIFT);
    EXPECT_TRUE(heard(spoken_char(parts(frame_).pronunciation_map, U'A') + " unselected."));
}

// The editor and the text viewer say the same selection and copy messages, each in the one
// text its language's catalogue gives it.
TEST(EditorLanguageTest, ALongSelectionAndItsCopyAreCountedInTheLanguagesOneText) {
    const struct {
        const char* lang;
        const char* selected;
        const char* copied;
    } cases[] = {
        {"cs", "Vybráno znaků: 101.", "Zkopírováno, znaků: 101."},
        {"sk", "Vybraných znakov: 101.", "Skopírované, znakov: 101."},
        {"es", "101 caracteres seleccionados.", "Copiado, 101 caracteres."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        Sandbox sandbox;
        MyFrame* frame = make_main_window({}, c.lang);
        ASSERT_TRUE(pump_until([&] { return frame->IsShownOnScreen(); }));
        ASSERT_TRUE(wait_started(sandbox, frame)) << sandbox.transcript();
        frame->on_set_active_mode(ActiveMode::editor);
        ASSERT_TRUE(sandbox.wait_heard(_("Editor mode"))) << sandbox.transcript();
        point_at(parts(frame).editor);
        parts(frame).editor->SetFocus();
        ASSERT_TRUE(pump_until([&] { return parts(frame).editor->HasFocus(); }));
        parts(frame).editor->ChangeValue(std::string(101, 'q'));
        parts(frame).editor->SetInsertionPoint(0);
        served_then_quiet(frame, 300ms);
        size_t mark = sandbox.heard().size();
        wxUIActionSimulator().Char(WXK_END, wxMOD_SHIFT | wxMOD_CONTROL);
        EXPECT_TRUE(pump_until([&] { return sandbox.find(c.selected, mark) >= 0; })) << sandbox.transcript();
        mark = sandbox.heard().size();
        wxUIActionSimulator().Char('C', wxMOD_CONTROL);
        EXPECT_TRUE(pump_until([&] { return sandbox.find(c.copied, mark) >= 0; })) << sandbox.transcript();
        if (const int at = sandbox.find(c.copied, mark); at >= 0) EXPECT_FALSE(sandbox.heard()[at].interrupted);
        close_main_window(frame);
    }
    set_language("en");
}

TEST_F(EditorTest, ClipboardBlockAndFindCommandsSayWhatTheyDid) {
    const std::string hundred(100, 'q');
    set_text(hundred + "r", 0);
    parts(frame_).editor->SetSelection(0, 100);
    key('C', wxMOD_CONTROL);
    EXPECT_TRUE(heard("Copied, " + hundred));
    parts(frame_).editor->SetSelection(0, 101);
    key('C', wxMOD_CONTROL);
    EXPECT_TRUE(heard("Copied, 101 characters."));
    parts(frame_).editor->SetInsertionPoint(0);
    key('V', wxMOD_CONTROL);
    EXPECT_TRUE(heard("Pasted, 101 characters."));
    EXPECT_EQ(text(), hundred + "r" + hundred + "r");

    // Shift+F12 before F12 asks for the block start.
    set_text("10 PRINT 1", 3);
    key(WXK_F12, wxMOD_SHIFT);
    EXPECT_TRUE(heard("Please set the block start using F12 first."));
    key(WXK_F12);
    EXPECT_TRUE(heard("Block start."));
    parts(frame_).editor->SetInsertionPoint(8);
    key(WXK_F12, wxMOD_SHIFT);
    EXPECT_TRUE(heard("Block end, 5 characters selected."));
    key('X', wxMOD_CONTROL);
    EXPECT_TRUE(heard("Cut, PRINT"));
    EXPECT_EQ(text(), "10  1");

    // A failed find names the text as typed; a find after "İ" lands on its word.
    set_text("İİ rem\nX=1: REM İ\nfoo", 0);
    frame_->editor_commands().set_search_text("Foo");
    parts(frame_).editor->SetInsertionPoint(20);
    key(WXK_F3);
    EXPECT_EQ(parts(frame_).editor->GetInsertionPoint(), 18);
    EXPECT_TRUE(heard("foo"));
    frame_->editor_commands().set_search_text("REM");
    key(WXK_F3);
    EXPECT_EQ(parts(frame_).editor->GetInsertionPoint(), 3);
    key(WXK_F3);
    EXPECT_EQ(parts(frame_).editor->GetInsertionPoint(), 12);
    key(WXK_F3, wxMOD_SHIFT);
    EXPECT_EQ(parts(frame_).editor->GetInsertionPoint(), 3);
    frame_->editor_commands().set_search_text("Goto");
    key(WXK_F3);
    EXPECT_TRUE(heard("text 'Goto' not found"));
    EXPECT_EQ(parts(frame_).editor->GetInsertionPoint(), 3);
}

TEST_F(EditorTest, CtrlFAsksForTheTextAndEscapeSaysCancelledThenTheLine) {
    set_text("10 PRINT 1\n20 rem X", 0);
    wxUIActionSimulator sim;
    Script script({
        {[&] { return open_box<SearchTextDialog>() && sandbox_.find(kFindPrompt, mark_) >= 0; },
         [&] {
             point_at(open_box<SearchTextDialog>()->entry());
             sim.Text("REM");
             sim.Char(WXK_RETURN);
         }},
    });
    key('F', wxMOD_CONTROL);
    ASSERT_TRUE(pump_until([&] { return script.done() && !open_box<SearchTextDialog>(); }));
    EXPECT_TRUE(heard("20 rem X"));
    EXPECT_EQ(parts(frame_).editor->GetInsertionPoint(), 14);
    EXPECT_EQ(frame_->editor_commands().search_text(), "REM");

    // Escape: "Cancelled", then the line at the caret; the remembered text stays.
    point_at(parts(frame_).editor);
    mark_ = sandbox_.heard().size();
    Script escape({
        {[&] { return open_box<SearchTextDialog>() && sandbox_.find(kFindPrompt, mark_) >= 0; },
         [&] {
             point_at(open_box<SearchTextDialog>()->entry());
             sim.Char(WXK_ESCAPE);
         }},
    });
    key('F', wxMOD_CONTROL);
    ASSERT_TRUE(pump_until([&] { return escape.done() && !open_box<SearchTextDialog>(); }));
    ASSERT_TRUE(heard("Cancelled"));
    const int cancelled = sandbox_.find("Cancelled", mark_);
    // The line at the caret follows once "Cancelled" has been heard.
    EXPECT_TRUE(pump_until([&] { return sandbox_.find("20 rem X", cancelled) >= 0; }));
    EXPECT_EQ(frame_->editor_commands().search_text(), "REM");
}

// A program whose every line names its number, and the text of line `i` (from 0).
std::string numbered_line(int i) {
    return std::to_string(10 * (i + 1)) + " PRINT \"LINE " + std::to_string(i) + "\"";
}
std::string numbered_program(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += (i ? "\n" : "") + numbered_line(i);
    return text;
}

TEST_F(EditorTest, QueuedCaretKeysReadOnlyTheNewestLineAndCtrlEndsThem) {
    const std::string program = numbered_program(80);
    wxUIActionSimulator sim;
    auto caret_line = [&] {
        long column = 0, line = 0;
        parts(frame_).editor->PositionToXY(parts(frame_).editor->GetInsertionPoint(), &column, &line);
        return line;
    };
    // Presses sent while the GUI thread does not run queue up as under a key held faster
    // than the window follows.
    auto queue_downs = [&](int n) {
        for (int i = 0; i < n; ++i) sim.Char(WXK_DOWN);
    };

    // Twenty queued Downs: the caret goes down twenty lines, and only the line reached is
    // read, to its end.
    set_text(program, 0);
    queue_downs(20);
    ASSERT_TRUE(pump_until([&] { return caret_line() == 20; })) << caret_line();
    ASSERT_TRUE(heard(numbered_line(20)));
    const auto heard_after_downs = sandbox_.heard();
    std::vector<Heard> readings(heard_after_downs.begin() + static_cast<long>(mark_),
                                heard_after_downs.end());
    EXPECT_EQ(heard_since_mark(800ms), (std::vector<std::string>{numbered_line(20)}));
    ASSERT_FALSE(readings.empty());
    EXPECT_FALSE(readings.back().interrupted);

    // Ctrl pressed behind queued Downs ends them: the caret stays and nothing is read.
    set_text(program, 0);
    const size_t before_downs = key_ups();
    queue_downs(20);
    sim.KeyDown(WXK_CONTROL);
    // Held until the queued Downs have been taken and the window has seen Ctrl go down.
    wait_keys(before_downs, 20);
    pump_until([&] { return wxGetKeyState(WXK_CONTROL); });
    wait_served(frame_);
    sim.KeyUp(WXK_CONTROL);
    EXPECT_EQ(heard_since_mark(), std::vector<std::string>{});
    EXPECT_EQ(caret_line(), 0);

    // Down held, then Ctrl while it is still down: the key goes on repeating with Ctrl,
    // but no line after the one reached when Ctrl went down is read, nor reached.
    set_text(program, 0);
    sim.KeyDown(WXK_DOWN);
    const bool repeated = pump_until([&] { return caret_line() >= 3; });
    const long reached = caret_line();
    const double ctrl_pressed =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    sim.KeyDown(WXK_CONTROL);
    // Held with Ctrl for a while once the window has seen Ctrl go down: what must not happen
    // meanwhile is a line read or reached after `reached`.
    pump_until([&] { return wxGetKeyState(WXK_CONTROL); });
    pump_for(600ms);
    const size_t before_ups = key_ups();
    sim.KeyUp(WXK_DOWN);
    sim.KeyUp(WXK_CONTROL);
    wait_keys(before_ups, 2);
    served_then_quiet(frame_, 400ms);
    ASSERT_TRUE(repeated) << "the held key did not repeat";
    EXPECT_EQ(caret_line(), reached);
    const auto all = sandbox_.heard();
    for (size_t i = mark_; i < all.size(); ++i) {
        if (all[i].start <= ctrl_pressed) continue;
        EXPECT_EQ(all[i].spoken, numbered_line(static_cast<int>(reached)))
            << "started after Ctrl: " << sandbox_.transcript();
    }
}

// Back and Delete that remove one character say it by its spoken name once it has gone:
// that character alone, heard to its end, never the one the caret reaches.
TEST_F(EditorTest, BackAndDeleteSayTheRemovedCharacterToItsEnd) {
    const struct {
        const char* what;
        const char* text;
        long caret;
        int code;
        char32_t removed;
        const char* left;
    } cases[] = {
        {"Back after a comma", "A,B", 2, WXK_BACK, U',', "AB"},
        {"Delete before a plus", "A+B", 1, WXK_DELETE, U'+', "AB"},
        {"Back after the last letter", "XY", 2, WXK_BACK, U'Y', "X"},
        {"Delete of the first letter", "XY", 0, WXK_DELETE, U'X', "Y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string spoken = spoken_char(parts(frame_).pronunciation_map, c.removed);
        set_text(c.text, c.caret);
        key(c.code);
        ASSERT_TRUE(heard(spoken)) << sandbox_.transcript();
        EXPECT_EQ(text(), c.left);
        EXPECT_EQ(heard_since_mark(), std::vector<std::string>{spoken}) << sandbox_.transcript();
        const auto all = sandbox_.heard();
        ASSERT_LT(mark_, all.size());
        EXPECT_FALSE(all[mark_].interrupted) << sandbox_.transcript();
    }
    // Punctuation is said by its name, not as the bare sign.
    EXPECT_NE(spoken_char(parts(frame_).pronunciation_map, U','), ",");
}

// The click after a line's last character belongs to the announcement heard last: one that a
// later key's announcement superseded gives none, even when the caret is back on that
// character by the time it ends. The character's name is long, so that the keys come while
// it is still being spoken.
TEST_F(EditorTest, OnlyTheLastAnnouncementOfALinesLastCharacterClicks) {
    // Three seconds of speech: the transcript has an utterance once it has ended or been cut.
    const std::string long_name(200, 'b');
    parts(frame_).pronunciation_map["B"] = long_name;
    set_text("AB", 0);
    // The keys are typed as a user types them, 120 ms apart: the editor says a character a
    // moment after its key, and a key that comes sooner takes its place unsaid. The pause is
    // part of the input, not a wait for the window.
    type_key(WXK_RIGHT);  // onto "B", the last of its line
    pump_for(120ms);
    type_key(WXK_LEFT);   // "A", while "B" is still being spoken
    pump_for(120ms);
    type_key(WXK_RIGHT);  // "B" again
    EXPECT_EQ(parts(frame_).editor->GetInsertionPoint(), 1);
    ASSERT_TRUE(heard(long_name)) << sandbox_.transcript();
    pump_for(200ms);
    EXPECT_EQ(sound_log_.names(), Sounds{}) << "a click after an announcement a later key superseded";
    ASSERT_TRUE(pump_until([&] { return sandbox_.count(long_name) == 2; })) << sandbox_.transcript();
    const int last = sandbox_.find(long_name, static_cast<size_t>(sandbox_.find(long_name, mark_)) + 1);
    EXPECT_FALSE(sandbox_.heard().at(static_cast<size_t>(last)).interrupted) << sandbox_.transcript();
    // The last announcement was heard to its end: its click follows, and nothing else.
    EXPECT_TRUE(pump_until([&] { return !sound_log_.names().empty(); })) << sandbox_.transcript();
    pump_for(200ms);
    EXPECT_EQ(sound_log_.names(), Sounds{"click2"}) << sandbox_.transcript();
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
