// The program editor's keys: the order of the key-down tests, the cues, what is announced
// after the key and whether the control sees it; and which typed characters are echoed.
#include <gtest/gtest.h>

#include "input/editor_keys.h"
#include "input/key_codes.h"

namespace vornix {
namespace {

using A = EditorAnnounce;
using C = EditorCommand;
using Q = EditorCue;

// Places the caret with no selection by giving all three positions the same value. The defaults
// describe a text of one row with the caret on it; an empty row stands for a caret whose row is
// not known.
EditorView view(std::u32string text, long caret, std::optional<long> row = 0, long rows = 1) {
    EditorView v;
    v.text = std::move(text);
    v.insertion_point = v.selection_from = v.selection_to = caret;
    v.row = row;
    v.rows = rows;
    return v;
}

// The caret is at the end named by "to", so "from" may be the larger value for a selection made
// backwards. Row and row count keep the defaults of view, which makes the caret's row both first
// and last.
EditorView selected(std::u32string text, long from, long to) {
    EditorView v = view(std::move(text), to);
    v.selection_from = from;
    return v;
}

// The defaults mean that the key is swallowed without any effect, which is just what Tab expects.
// An empty left_boundary expects the action to carry no value, which differs from false, where the
// action clears the mark.
struct Expect {
    bool pass_on = false;
    C command = C::none;
    std::vector<Q> cues;
    A announce = A::none;
    std::optional<bool> left_boundary;
    bool forget_selection = false;
};

struct Case {
    const char* what;
    int key;
    bool ctrl, shift;
    EditorView view;
    EditorKeyState state;
    Expect expect;
};

// Each row gives a key, the view, the state and the complete outcome. Rows where several rules
// could apply fix their order: Ctrl+A wins over the chord key A, but Ctrl+F with a chord key
// remains the chord key.
TEST(EditorKey, EachKeyInTheOrderOfTheTests) {
    const EditorKeyState plain;
    // Stands for the moment after a Left that was refused at position 0.
    EditorKeyState boundary;
    boundary.at_left_boundary = true;
    // Both flags are set, the mode and the key's place among the chord keys. Space is still passed
    // to the control in this state.
    EditorKeyState braille;
    braille.braille_active = true;
    braille.braille_key = true;
    // The line break is at position 4 and the second line starts at 5. Caret 1 is thus on the
    // first line and caret 7 just before the B.
    const std::u32string two_lines = U"10 A\n20 B";
    // Left at 0 gives the edge cue and sets the boundary mark. With the mark set, Right at 0 is
    // not passed on: the caret stays before "a", that character is announced and the mark is
    // cleared. Without a row, Up and Down go by the line breaks: from caret 7 there is one before
    // it at 4, and from caret 1 there is one after it.
    const Case cases[] = {
        {"Ctrl+C copies", 'C', true, false, view(U"ab", 1), plain, {false, C::copy}},
        {"Ctrl+A with a chord key selects all", 'A', true, false, view(U"ab", 1), braille,
         {false, C::select_all}},
        {"Ctrl+Shift+V does not paste", 'V', true, true, view(U"ab", 1), plain, {true}},
        {"Ctrl+E", 'E', true, true, view(U"ab", 1), plain, {false, C::echo_cycle}},
        {"Ctrl+B", 'B', true, false, view(U"ab", 1), plain, {false, C::toggle_keyboard}},
        {"a chord key goes down", 'F', false, false, view(U"ab", 1), braille,
         {false, C::braille_key}},
        {"Ctrl with a chord key is the chord key", 'F', true, false, view(U"ab", 1), braille,
         {false, C::braille_key}},
        {"Space types even in braille", key::space, false, false, view(U"ab", 1), braille, {true}},
        {"Tab does nothing", key::tab, false, false, view(U"ab", 1), plain, {}},
        {"Shift+Left at 0 goes to the control", key::left, false, true, view(U"ab", 0), plain,
         {true, C::selection_change, {}, A::none, false}},
        {"Left inside", key::left, false, false, view(U"ab", 1), plain,
         {true, C::none, {}, A::character, false, true}},
        {"Ctrl+Left speaks the word", key::left, true, false, view(U"ab", 1), plain,
         {true, C::none, {}, A::word, false, true}},
        {"Left at 0", key::left, false, false, view(U"ab", 0), plain,
         {false, C::none, {Q::horizontal_edge}, A::none, true, true}},
        {"Right after the refused Left re-reads", key::right, false, false, view(U"ab", 0),
         boundary, {false, C::none, {}, A::character, false, true}},
        {"Right at the end", key::right, false, false, view(U"ab", 2), boundary,
         {false, C::none, {Q::horizontal_edge}, A::none, std::nullopt, true}},
        {"Right with a selection: the tone, then it moves", key::right, false, false,
         selected(U"abc", 0, 1), boundary, {true, C::none, {Q::selection_tone}, A::character, false, true}},
        {"Up on the first row", key::up, false, false, view(two_lines, 2, 0, 2), plain,
         {false, C::none, {Q::vertical_edge}, A::none, std::nullopt, true}},
        {"Up below it", key::up, false, false, view(two_lines, 7, 1, 2), plain,
         {true, C::none, {}, A::line, std::nullopt, true}},
        {"Up without a row: a line break before the caret", key::up, false, false,
         view(two_lines, 7, std::nullopt, 2), plain, {true, C::none, {}, A::line, std::nullopt, true}},
        {"Down on the last row", key::down, false, false, view(two_lines, 7, 1, 2), plain,
         {false, C::none, {Q::vertical_edge}, A::none, std::nullopt, true}},
        {"Down without a row: a line break after the caret", key::down, false, false,
         view(two_lines, 1, std::nullopt, 2), plain, {true, C::none, {}, A::line, std::nullopt, true}},
        {"PageDown on the last row, no selection tone", key::page_down, false, true,
         selected(two_lines, 5, 7), plain, {false, C::none, {Q::vertical_edge}}},
        {"PageUp above", key::page_up, false, false, view(two_lines, 7, 1, 2), plain,
         {true, C::none, {}, A::line}},
        {"Home", key::home, false, false, view(two_lines, 7, 1, 2), plain,
         {true, C::none, {}, A::character, std::nullopt, true}},
        {"Ctrl+Home speaks the line", key::home, true, false, view(two_lines, 7, 1, 2), plain,
         {true, C::none, {}, A::line, std::nullopt, true}},
        {"End", key::end, false, false, view(two_lines, 1), plain,
         {true, C::none, {}, A::end_of_line, std::nullopt, true}},
        {"Enter", key::enter, false, false, view(two_lines, 1), plain,
         {true, C::none, {Q::line_break_tone}}},
        {"keypad Enter", key::numpad_enter, false, false, view(two_lines, 1), plain,
         {true, C::none, {Q::line_break_tone}}},
        {"Back at the start", key::back, false, false, view(U"ab", 0), plain,
         {false, C::none, {Q::key_click, Q::cant_delete}}},
        {"Delete at the end", key::del, false, false, view(U"ab", 2), plain,
         {false, C::none, {Q::key_click, Q::cant_delete}}},
        {"Back after a line break", key::back, false, false, view(two_lines, 5), plain,
         {true, C::none, {Q::key_click, Q::line_break_tone}}},
        {"a letter", 'X', false, false, view(U"ab", 1), plain, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The view and the state go in, and all effects are read from the returned action. What
        // Back and Delete remove and the braille reset are not compared here but in the next test.
        const EditorKeyAction a = editor_key(c.key, c.ctrl, c.shift, c.view, c.state);
        EXPECT_EQ(a.pass_on, c.expect.pass_on);
        EXPECT_EQ(a.command, c.expect.command);
        EXPECT_EQ(a.cues, c.expect.cues);
        EXPECT_EQ(a.announce, c.expect.announce);
        EXPECT_EQ(a.left_boundary, c.expect.left_boundary);
        EXPECT_EQ(a.forget_selection, c.expect.forget_selection);
    }
}

// The removed text is taken from the view before the control deletes it, so the action can name it
// while the key is still passed on.
TEST(EditorKey, BackAndDeleteSayWhatTheyRemove) {
    const EditorKeyState plain;
    EditorKeyAction a = editor_key(key::back, false, false, view(U"ab", 2), plain);
    // Back takes the character before the caret, position 1 for caret 2. Delete takes the one at
    // the caret, position 0 in the next check.
    EXPECT_EQ(a.removed_character, U'b');
    EXPECT_TRUE(a.pass_on);
    a = editor_key(key::del, false, false, view(U"ab", 0), plain);
    EXPECT_EQ(a.removed_character, U'a');
    // A selection goes whole, however it was made.
    EditorKeyState boundary;
    boundary.at_left_boundary = true;
    // Selected backwards from 8 to 3, positions 3 to 7 hold "PRINT". The selection replaces the
    // single character in the report, and the boundary mark set beforehand is cleared.
    a = editor_key(key::del, false, false, selected(U"10 PRINT", 8, 3), boundary);
    EXPECT_EQ(a.removed_selection, U"PRINT");
    EXPECT_FALSE(a.removed_character);
    EXPECT_TRUE(a.forget_selection);
    EXPECT_EQ(a.left_boundary, false);
    EXPECT_EQ(a.cues, std::vector<Q>{Q::key_click});
    // In braille the converter's lasting mode ends first.
    EditorKeyState braille;
    // braille_key stays false because Back is not a chord key. The mode alone is enough to ask for
    // the reset.
    braille.braille_active = true;
    EXPECT_TRUE(editor_key(key::back, false, false, view(U"ab", 2), braille).reset_braille);
    EXPECT_FALSE(editor_key(key::back, false, false, view(U"ab", 2), plain).reset_braille);
    // So it does at the Space key, which types its space through the control.
    EXPECT_TRUE(editor_key(key::space, false, false, view(U"ab", 2), braille).reset_braille);
    EXPECT_FALSE(editor_key(key::space, false, false, view(U"ab", 2), plain).reset_braille);
}

// Whether a key is echoed depends on the character it produced: 0 and the control codes 9, 13 and
// 127 give nothing, while "ř" is echoed even with key code 0. In braille the letter is held back
// and only Space comes through.
TEST(EditorTyped, WhichCharactersAreEchoed) {
    struct Case {
        int key;
        char32_t unicode;
        bool selection, braille;
        std::optional<EditorTyped> expected;
    };
    // The flag in the expected value repeats the selection column, so the echo also tells that a
    // selection was there when the character was typed.
    const Case cases[] = {
        {'A', U'a', false, false, EditorTyped{U'a', false}},
        {'A', U'A', true, false, EditorTyped{U'A', true}},
        {0, U'ř', false, false, EditorTyped{U'ř', false}},
        {key::space, U' ', false, true, EditorTyped{U' ', false}},  // Space in braille
        {'A', U'a', false, true, std::nullopt},   // a key outside the chords, in braille
        {key::enter, 13, false, false, std::nullopt},
        {key::del, 127, false, false, std::nullopt},
        {key::left, 0, false, false, std::nullopt},
        {key::tab, 9, false, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(editor_typed(c.key, c.unicode, c.selection, c.braille), c.expected) << c.key;
}

}  // namespace
}  // namespace vornix
