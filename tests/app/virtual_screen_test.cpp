// The virtual screen's copy of the output area, its readings and its cursor moves.
#include "app/virtual_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "input/key_codes.h"

namespace vornix {
namespace {

// A spoken answer carries text and a clear edge flag.
ScreenResponse said(const std::string& text) { return {text, false}; }
// An edge has no text and a set flag. Since whole responses are compared, a move that hits the
// edge and still reads something fails the test.
const ScreenResponse kEdge{std::nullopt, true};
const ScreenResponse kSilent{};

// The conversion to UTF-32 makes one column one code point, so the column numbers in the tests
// count characters, not bytes. The cursor is left alone: a test places it itself or starts from a
// new screen's row 0, column 0.
VirtualScreen screen_of(const std::string& output) {
    VirtualScreen screen;
    screen.sync_from_output(utf8_to_u32(output));
    return screen;
}

const PronunciationMap kNoMap;

TEST(VirtualScreenCopy, TakesTheFirst24LinesCutAt80Columns) {
    std::string output;
    for (int i = 0; i < 26; ++i) output += "line " + std::to_string(i) + "\n";
    output = std::string(85, 'x') + "\n" + output;
    VirtualScreen screen = screen_of(output);
    EXPECT_EQ(screen.row_text(0), std::u32string(80, U'x'));
    EXPECT_EQ(screen.trimmed_row(1), U"line 0");
    EXPECT_EQ(screen.trimmed_row(23), U"line 22");
    // Rows keep their full width, short ones padded; trimmed_row() drops that padding.
    for (int row = 0; row < VirtualScreen::kRows; ++row) EXPECT_EQ(screen.row_text(row).size(), 80u);

    // A refresh empties the rows that the text no longer reaches; the cursor stays.
    screen.set_cursor(5, 70);
    screen.sync_from_output(U"ab\n\ncd");
    EXPECT_EQ(screen.trimmed_row(0), U"ab");
    EXPECT_EQ(screen.trimmed_row(1), U"");
    EXPECT_EQ(screen.trimmed_row(2), U"cd");
    EXPECT_EQ(screen.trimmed_row(3), U"");
    EXPECT_EQ(screen.row(), 5);
    EXPECT_EQ(screen.col(), 70);
}

TEST(VirtualScreenCopy, EntryPlacesTheCursorBehindTheLastText) {
    struct Case {
        const char* output;
        int row, col;
    };
    // The case table keeps only a pointer into this string, so the string must outlive it.
    const std::string full_row(80, 'y');
    // Trailing blanks and blank rows don't count as text: "second  " gives column 6. A full row
    // gives 80, one past its last cell, 79.
    const std::vector<Case> cases = {
        {"", 0, 0},
        {"   \n  ", 0, 0},
        {"first\nsecond  \n\n", 1, 6},
        {full_row.c_str(), 0, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        VirtualScreen screen = screen_of(c.output);
        // Starting away from the origin makes the 0, 0 cases prove that the cursor is really
        // moved.
        screen.set_cursor(9, 9);
        screen.place_cursor_for_entry();
        EXPECT_EQ(screen.row(), c.row);
        EXPECT_EQ(screen.col(), c.col);
    }
}

TEST(VirtualScreenReading, LineWordAndCharacter) {
    const PronunciationMap map = {{" ", "mezera"}, {"?", "otazník"}};
    VirtualScreen screen = screen_of("  indented line?\n\nX A BC");
    struct Case {
        int row, col;
        ScreenResponse line, word, character;
    };
    // In row 0 "indented" fills columns 2 to 9 and "line?" 11 to 15. The blank at 10 directly
    // follows a word and reads as that word, while 17 has a blank before it and reads as "space".
    // Column 80 has no cell, yet the line can still be read from there.
    const std::vector<Case> cases = {
        {0, 0, said("  indented line?"), said("space"), said("mezera")},
        {0, 2, said("  indented line?"), said("indented"), said("i")},
        {0, 10, said("  indented line?"), said("indented"), said("mezera")},  // the blank behind a word
        {0, 15, said("  indented line?"), said("line?"), said("otazník")},
        {0, 17, said("  indented line?"), said("space"), said("mezera")},
        {1, 4, said("Blank"), said("Blank"), said("Blank")},
        {2, 5, said("X A BC"), said("BC"), said("C")},
        {2, 79, said("X A BC"), said("space"), said("mezera")},
        {2, 80, said("X A BC"), kSilent, kSilent},          // behind the last column
        {24, 0, said("Blank"), kSilent, kSilent},           // outside the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " col " << c.col);
        screen.set_cursor(c.row, c.col);
        EXPECT_EQ(screen.speak_current_line(), c.line);
        EXPECT_EQ(screen.speak_current_word(), c.word);
        EXPECT_EQ(screen.speak_current_char(map), c.character);
    }
    // Without an entry for the blank, a blank in a row with text sounds as nothing.
    screen.set_cursor(2, 1);
    EXPECT_EQ(screen.speak_current_char(kNoMap), kSilent);
}

TEST(VirtualScreenReading, PositionCountsFromOne) {
    VirtualScreen screen = screen_of(std::string(80, 'z'));
    screen.place_cursor_for_entry();
    EXPECT_EQ(screen.report_cursor_position(), said("line 1, column 81"));
    screen.set_cursor(23, 0);
    EXPECT_EQ(screen.report_cursor_position(), said("line 24, column 1"));
}

// Keys pressed one after another and what each lets the user hear, from a starting cursor.
struct KeyStep {
    int key;
    bool ctrl;
    ScreenResponse heard;
    int row, col;  // the cursor afterwards
};

// The steps share one screen, so each one starts where the one before left the cursor. A key that
// hits an edge still counts as served.
void run_keys(VirtualScreen& screen, const std::vector<KeyStep>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        const VirtualScreen::KeyResult result = screen.key(steps[i].key, steps[i].ctrl, kNoMap);
        EXPECT_EQ(result.action, ScreenKeyAction::served);
        EXPECT_EQ(result.response, steps[i].heard);
        EXPECT_EQ(screen.row(), steps[i].row);
        EXPECT_EQ(screen.col(), steps[i].col);
    }
}

TEST(VirtualScreenMoves, WordsForwardAndBack) {
    VirtualScreen screen = screen_of("X A BC");
    // The words start at columns 0, 2 and 4. Past the last word, the forward move goes to column
    // 79 before the next press reports the edge.
    run_keys(screen, {{key::right, true, said("A"), 0, 2},
                      {key::right, true, said("BC"), 0, 4},
                      {key::right, true, said("space"), 0, 79},
                      {key::right, true, kEdge, 0, 79},
                      {key::left, true, said("BC"), 0, 4},
                      {key::left, true, said("X"), 0, 0},  // the one-letter A is passed over
                      {key::left, true, kEdge, 0, 0}});
    screen.set_cursor(0, 2);
    run_keys(screen, {{key::left, true, said("X"), 0, 0}});
    // From behind a full row after a refresh: back to the start of its last word.
    screen.sync_from_output(U"one two");
    // Column 80 lies behind the last cell, so the search back has to cross the row's blanks before
    // it reaches "two" at column 4.
    screen.set_cursor(0, 80);
    run_keys(screen, {{key::left, true, said("two"), 0, 4}});
}

TEST(VirtualScreenMoves, CharactersRowsAndEdges) {
    VirtualScreen screen =
        screen_of(std::string(40, 'a') + "\n" + std::string(10, 'b') + "\n" + std::string(80, 'c'));
    screen.set_cursor(0, 35);
    // Moving down from column 35 to a row of 10 characters pulls the cursor back to 10, just
    // behind the text. End can reach column 80, but the right key stops at 79.
    run_keys(screen, {{key::down, false, said(std::string(10, 'b')), 1, 10},
                      {key::up, false, said(std::string(40, 'a')), 0, 10},  // not raised again
                      {key::up, false, kEdge, 0, 10},
                      {key::home, false, said("a"), 0, 0},
                      {key::left, false, kEdge, 0, 0},
                      {key::right, false, said("a"), 0, 1},
                      {key::end, false, said("end of line"), 0, 40},
                      {key::end, true, said(std::string(80, 'c')), 2, 80},
                      {key::right, false, kEdge, 2, 80},
                      {key::left, false, said("c"), 2, 79},
                      {key::right, false, kEdge, 2, 79},
                      {key::home, true, said(std::string(40, 'a')), 0, 0}});
    screen.set_cursor(23, 0);
    run_keys(screen, {{key::down, false, kEdge, 23, 0}, {key::up, false, said("Blank"), 22, 0}});
}

TEST(VirtualScreenMoves, EndKeysOnBlankRowsAndABlankScreen) {
    VirtualScreen screen = screen_of("ab   \n");
    // End stops behind the last non-blank character, here column 2, and on a blank row at column
    // 0. With ctrl it goes back up to the last row that has text.
    run_keys(screen, {{key::end, false, said("end of line"), 0, 2},
                      {key::down, false, said("Blank"), 1, 0},
                      {key::end, false, said("end of line"), 1, 0},
                      {key::end, true, said("ab"), 0, 2}});
    // With no text anywhere, ctrl and end go to the bottom row, whereas place_cursor_for_entry()
    // picks row 0.
    VirtualScreen empty;
    run_keys(empty, {{key::end, true, said("Blank"), 23, 0}});
}

TEST(VirtualScreenKeys, WhatIsNotAReadingOrAMove) {
    struct Case {
        int key;
        bool ctrl;
        ScreenKeyAction action;
    };
    const std::vector<Case> cases = {
        {key::escape, false, ScreenKeyAction::leave},
        {key::escape, true, ScreenKeyAction::leave},
        {key::control, false, ScreenKeyAction::interrupt_speech},
        {'B', true, ScreenKeyAction::invalid},
        {'A', false, ScreenKeyAction::invalid},
        {key::enter, false, ScreenKeyAction::invalid},
        {key::function_key(1), false, ScreenKeyAction::invalid},
        {key::function_key(2), true, ScreenKeyAction::served},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        VirtualScreen screen = screen_of("text");
        screen.set_cursor(0, 1);
        const VirtualScreen::KeyResult result = screen.key(c.key, c.ctrl, kNoMap);
        EXPECT_EQ(result.action, c.action);
        // The served key does answer, but its text is not compared here.
        if (c.action != ScreenKeyAction::served) EXPECT_EQ(result.response, kSilent);
        // The column holds for the served key too, so that key reads without moving.
        EXPECT_EQ(screen.col(), 1);
    }
}

}  // namespace
}  // namespace vornix
