// The editor's commands and keys without a window: the clipboard commands and what each
// says, the block selection, finding, what Back and Delete say they removed, the caret
// readings (and the click after a line's last character unless it was cut short) and the
// selection speech.
#include "app/editor_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/braille_keyboard.h"
#include "common/text.h"
#include "feature_test_support.h"
#include "input/key_codes.h"

namespace vornix {
namespace {

using testing::FeatureRig;

// An editor control in memory, with a clipboard that can refuse.
struct FakeEditor : EditorControl, BrailleKeyboardView {
    std::u32string value;
    long caret = 0;
    long from = 0, to = 0;
    std::optional<std::u32string> clipboard;
    bool clipboard_opens = true;
    std::optional<std::string> search_answer;
    std::vector<std::string> calls;
    std::vector<char32_t> echoed;

    bool exists() const override { return true; }
    EditorView state() const override {
        EditorView v;
        v.text = value;
        v.insertion_point = caret;
        v.selection_from = from;
        v.selection_to = to;
        return v;
    }
    std::u32string text() const override { return value; }
    long insertion_point() const override { return caret; }
    void selection(long& f, long& t) const override { f = from, t = to; }
    std::u32string selected_text() const override {
        return value.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    }
    void set_selection(long f, long t) override { from = f, to = t, caret = t; }
    void select_all() override { set_selection(0, static_cast<long>(value.size())); }
    void remove(long f, long t) override {
        value.erase(static_cast<size_t>(f), static_cast<size_t>(t - f));
        caret = from = to = f;
    }
    void write_text(const std::u32string& text) override {
        value.insert(static_cast<size_t>(caret), text);
        caret += static_cast<long>(text.size());
        from = to = caret;
    }
    void set_text(const std::u32string& text) override { value = text; }
    void set_insertion_point(long position) override { caret = from = to = position; }
    void show_position(long position) override {
        calls.push_back("show " + std::to_string(position));
        set_insertion_point(position);
    }
    std::optional<std::u32string> row_text_at(long) const override { return std::nullopt; }
    bool put_on_clipboard(const std::u32string& text) override {
        if (!clipboard_opens) return false;
        clipboard = text;
        return true;
    }
    std::optional<std::u32string> clipboard_text() override {
        return clipboard_opens ? clipboard : std::nullopt;
    }
    std::optional<std::string> ask_search_text(const std::string& previous) override {
        calls.push_back("search dialog " + previous);
        return search_answer;
    }
    bool ctrl_down() const override { return false; }
    bool events_waiting() const override { return false; }
    bool run_shortcut(const KeyPress&) override { return false; }
    void toggle_key_echo() override { calls.push_back("toggle echo"); }
    void echo(char32_t c) override { echoed.push_back(c); }
    void note_typed(char32_t c) override { echoed.push_back(c); }
    bool voice_echo() const override { return true; }
    bool focus_in_text_field() const override { return true; }
    bool input_pending() const override { return false; }
    void refresh_menus() override {}
};

KeyPress press(int code, bool ctrl = false, bool shift = false) { return KeyPress{code, ctrl, shift, false, 0}; }

class EditorCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { pronunciation["x"] = "iks"; }
    // What is said once the posted readings have run.
    std::vector<std::string> said() {
        rig.run_posted();
        return rig.spoken();
    }

    FeatureRig rig;
    FakeEditor editor;
    PronunciationMap pronunciation;
    BrailleKeyboard braille{rig.services(), editor};
    EditorCommands commands{rig.services(), editor, braille, pronunciation};
};

TEST_F(EditorCommandsTest, ClipboardCommandsSayWhatTheyDid) {
    editor.value = U"10 PRINT 1";
    editor.set_selection(3, 8);
    commands.copy();
    EXPECT_EQ(said(), std::vector<std::string>{"Copied, PRINT"});
    commands.cut();
    EXPECT_EQ(said(), std::vector<std::string>{"Cut, PRINT"});
    EXPECT_EQ(editor.value, U"10  1");
    commands.paste();
    EXPECT_EQ(said(), std::vector<std::string>{"Pasted, PRINT"});
    EXPECT_EQ(editor.value, U"10 PRINT 1");
    commands.select_all();
    EXPECT_EQ(said(), std::vector<std::string>{"Selected 10 PRINT 1"});

    // Nothing selected: nothing copied, nothing said.
    editor.set_insertion_point(2);
    commands.copy();
    commands.cut();
    EXPECT_TRUE(said().empty());
    // A clipboard that cannot be opened is said, and then nothing is cut.
    editor.clipboard_opens = false;
    editor.set_selection(0, 2);
    commands.cut();
    EXPECT_EQ(said(), std::vector<std::string>{"The clipboard cannot be opened. Nothing was cut."});
    EXPECT_EQ(editor.value, U"10 PRINT 1");
    commands.copy();
    EXPECT_EQ(said(), std::vector<std::string>{"The clipboard cannot be opened. Nothing was copied."});
    commands.paste();
    EXPECT_TRUE(said().empty());
}

TEST_F(EditorCommandsTest, BlockSelectionAndReadingTheSelection) {
    editor.value = U"10 PRINT 1\n20 END";
    commands.read_selection();
    EXPECT_EQ(said(), std::vector<std::string>{"No text selected."});
    commands.block_end();
    EXPECT_EQ(said(), std::vector<std::string>{"Please set the block start using F12 first."});
    editor.set_insertion_point(9);
    commands.block_start();
    EXPECT_EQ(said(), std::vector<std::string>{"Block start."});
    editor.set_insertion_point(3);  // the end may come before the start
    commands.block_end();
    EXPECT_EQ(said(), std::vector<std::string>{"Block end, 6 characters selected."});
    EXPECT_EQ(editor.from, 3);
    EXPECT_EQ(editor.to, 9);
    commands.read_selection();
    EXPECT_EQ(said(), std::vector<std::string>{"PRINT "});
}

TEST_F(EditorCommandsTest, FindingForwardsBackwardsAndCancelled) {
    editor.value = U"10 REM a\n20 rem b\n30 END";
    editor.search_answer = "Rem";
    commands.find_text();
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"search dialog ", "show 3"}));
    EXPECT_EQ(said(), std::vector<std::string>{"10 REM a"});
    EXPECT_EQ(commands.search_text(), "Rem");
    commands.find_next();
    EXPECT_EQ(said(), std::vector<std::string>{"20 rem b"});
    commands.find_next();  // round to the first again
    EXPECT_EQ(said(), std::vector<std::string>{"10 REM a"});
    commands.find_previous();
    EXPECT_EQ(said(), std::vector<std::string>{"20 rem b"});
    commands.set_search_text("GOTO");
    commands.find_next();
    EXPECT_EQ(said(), std::vector<std::string>{"text 'GOTO' not found"});
    // Cancelled: "Cancelled", then the line at the caret; the last search stays.
    editor.calls.clear();
    editor.search_answer.reset();
    commands.find_text();
    EXPECT_EQ(editor.calls, std::vector<std::string>{"search dialog GOTO"});
    EXPECT_EQ(rig.said_with_done, std::vector<std::string>{"Cancelled"});
    EXPECT_TRUE(said().empty());
    rig.done_calls.at(0)();
    EXPECT_EQ(rig.spoken(), std::vector<std::string>{"20 rem b"});
    EXPECT_EQ(commands.search_text(), "GOTO");
}

TEST_F(EditorCommandsTest, BackAndDeleteSayWhatTheyRemoved) {
    struct Case {
        int key;
        long caret, from, to;
        std::vector<std::string> said;
        size_t cant_delete_tones;
    };
    const Case cases[] = {
        {key::back, 4, 4, 4, {"iks"}, 0},        // the character before the caret
        {key::del, 3, 3, 3, {"iks"}, 0},         // the character at the caret
        {key::del, 1, 1, 4, {"Deleted 2 x"}, 0}, // a selection
        {key::back, 0, 0, 0, {}, 3},             // nothing before the caret
        {key::del, 6, 6, 6, {}, 3},              // nothing after it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        editor.value = U"12 xyz";
        editor.caret = c.caret, editor.from = c.from, editor.to = c.to;
        rig.sounds.clear();
        rig.speech();  // the key's own interrupt
        const bool goes_on = commands.key_down(press(c.key));
        EXPECT_EQ(goes_on, c.cant_delete_tones == 0);
        EXPECT_EQ(said(), c.said);
        EXPECT_EQ(std::count_if(rig.sounds.begin(), rig.sounds.end(),
                                [](const SoundRequest& r) { return testing::is_tone(r, {300}); }),
                  static_cast<long>(c.cant_delete_tones));
    }
}

TEST_F(EditorCommandsTest, ALinesLastCharacterClicksOnceHeardUnlessCutShort) {
    editor.value = U"ab\ncd";
    editor.set_insertion_point(1);  // "b", the line's last character
    commands.announce_char_at_caret();
    ASSERT_EQ(rig.speech(), std::vector<std::string>{"SPEAK_PURGE_WITH_HANDLE b"});
    const SpeechRequest heard = rig.taken.back();
    // Heard with the caret still there: the click.
    heard.on_done();
    ASSERT_EQ(rig.sounds.size(), 1u);
    EXPECT_TRUE(testing::is_click(rig.sounds[0], 2));
    // Heard after the caret moved: no click.
    rig.sounds.clear();
    editor.set_insertion_point(0);
    heard.on_done();
    EXPECT_TRUE(rig.sounds.empty());
    // Cut short by a later character announcement: no click either.
    editor.set_insertion_point(1);
    commands.announce_char_at_caret();
    rig.speech();
    const SpeechRequest cut_short = rig.taken.back();
    editor.set_insertion_point(0);  // "a" is not a line's last character
    commands.announce_char_at_caret();
    EXPECT_EQ(rig.spoken(), std::vector<std::string>{"a"});
    editor.set_insertion_point(1);
    cut_short.on_done();
    EXPECT_TRUE(rig.sounds.empty());
    // After the text: the edge clicks; on a line break: its tone.
    editor.set_insertion_point(5);
    commands.announce_char_at_caret();
    EXPECT_EQ(rig.sounds.size(), 2u);
    editor.set_insertion_point(2);
    commands.announce_char_at_caret();
    EXPECT_TRUE(testing::is_tone(rig.sounds.back(), {123, 155, 185}));
    // The word and the line.
    editor.set_insertion_point(4);
    commands.announce_word_at_caret();
    commands.announce_current_line();
    EXPECT_EQ(rig.spoken(), (std::vector<std::string>{"cd", "cd"}));
}

TEST_F(EditorCommandsTest, ShiftWithACaretKeySpeaksWhatTheSelectionGainedOrLost) {
    editor.value = U"10 PRINT";
    editor.set_insertion_point(8);
    EXPECT_TRUE(commands.key_down(press(key::left, false, true)));
    editor.from = 7, editor.to = 8, editor.caret = 7;  // what the control did
    EXPECT_EQ(said(), std::vector<std::string>{"T selected."});
    commands.key_down(press(key::left, false, true));
    editor.from = 6, editor.caret = 6;
    EXPECT_EQ(said(), std::vector<std::string>{"N selected."});
    commands.key_down(press(key::right, false, true));
    editor.from = 7, editor.caret = 7;
    EXPECT_EQ(said(), std::vector<std::string>{"N not selected."});
    // The same selection again: nothing to say.
    commands.selection_changed();
    EXPECT_TRUE(said().empty());
}

}  // namespace
}  // namespace vornix
