// What the program editor speaks, read from its text: the character, word and line at the
// caret, the long-text rule, the selection speech and finding with case ignored.
#include <gtest/gtest.h>

#include "common/text.h"
#include "input/editor_text.h"

namespace vornix {
namespace {

using Kind = CaretCharacter::Kind;

TEST(EditorText, TheCharacterAtTheCaret) {
    struct Case {
        std::u32string text;
        long pos;
        CaretCharacter expected;
    };
    const Case cases[] = {
        {U"", 0, {Kind::edge}},
        {U"ab", 2, {Kind::edge}},                 // after the last character
        {U"ab\ncd", 2, {Kind::line_break}},
        {U"ab\ncd", 0, {Kind::character, U'a', false}},
        {U"ab\ncd", 1, {Kind::character, U'b', true}},   // the next one is the line break
        {U"ab\ncd", 4, {Kind::character, U'd', true}},   // the last of the text
        {U"ab", -1, {Kind::edge}},
    };
    for (const Case& c : cases) EXPECT_EQ(caret_character(c.text, c.pos), c.expected) << c.pos;
}

TEST(EditorText, TheWordAndTheLineAtTheCaret) {
    struct Case {
        std::u32string text;
        long pos;
        std::u32string word, line;
    };
    const std::u32string program = U"10 PRINT A$,B$\n20 END";
    const Case cases[] = {
        {program, 9, U"A$,B$", U"10 PRINT A$,B$"},   // the comma does not separate words
        {program, 8, U"PRINT", U"10 PRINT A$,B$"},   // just after a word: that word
        {program, 14, U"A$,B$", U"10 PRINT A$,B$"},  // on the line break
        {program, 15, U"20", U"20 END"},
        {U"a  b", 2, U"", U"a  b"},                  // between two spaces
        {U"", 0, U"", U""},
        {U"  x  \n", 6, U"", U""},
        {U"\tIF X THEN\r\n", 1, U"IF", U"IF X THEN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(u32_to_utf8(word_at(c.text, c.pos)), u32_to_utf8(c.word)) << c.pos;
        EXPECT_EQ(u32_to_utf8(logical_line_at(c.text, c.pos)), u32_to_utf8(c.line)) << c.pos;
    }
}

TEST(EditorText, LongTextsAreCountedFromOneHundredAndOneCharacters) {
    const std::u32string hundred(100, U'x');
    const std::u32string hundred_one(101, U'x');
    EXPECT_EQ(long_text_message(hundred, "Copied, %s", "Copied, %s characters."),
              "Copied, " + u32_to_utf8(hundred));
    EXPECT_EQ(long_text_message(hundred_one, "Copied, %s", "Copied, %s characters."),
              "Copied, 101 characters.");
    EXPECT_EQ(long_text_message(U"", "Selected %s", "Selected %s characters."), "Selected ");
}

std::string spoken(char32_t c) { return c == U'$' ? "dollar" : u32_to_utf8(c); }

TEST(EditorText, EachSelectionChangeSpeaksWhatTheKeyAddedOrTookAway) {
    const std::u32string text = U"A$ = 1\n" + std::u32string(120, U'z');
    struct Step {
        long from, to;
        std::string heard;
    };
    const Step steps[] = {
        {0, 1, "A selected."},
        {0, 2, "dollar selected."},           // one character: its spoken form
        {0, 1, "dollar not selected."},
        {0, 0, "A unselected."},
        {0, 0, ""},                           // nothing was selected
        {3, 7, "= 1\n selected."},
        {1, 7, "$  selected."},               // grown to the left: "$ "
        {1, 7, ""},                           // the same selection
        {1, 127, std::string(120, 'z') + " selected."},  // an extension is said in full
        {1, 5, "1\n" + std::string(120, 'z') + " not selected."},
    };
    SelectionSpeech speech;
    for (const Step& s : steps)
        EXPECT_EQ(speech.change(text, s.from, s.to, spoken), s.heard) << s.from << ".." << s.to;
    speech.forget();
    EXPECT_EQ(speech.change(text, 7, 108, spoken), "101 characters selected.");
    speech.forget();
    EXPECT_EQ(speech.change(text, 7, 107, spoken), std::string(100, 'z') + " selected.");
}

TEST(EditorText, FindIgnoresCaseAndWrapsAround) {
    const std::u32string text = U"10 PRINT 1\n20 print 2\n30 Print 3";
    struct Case {
        long cur;
        bool forward, from_current;
        std::optional<long> hit;
    };
    const Case cases[] = {
        {0, true, true, 3},
        {3, true, true, 3},        // Ctrl+F finds the occurrence the caret stands on
        {3, true, false, 14},      // F3 goes on to the next one
        {25, true, false, 3},      // wraps to the first
        {32, true, false, 3},      // from the very end
        {14, false, false, 3},     // Shift+F3 goes back
        {16, false, false, 3},     // inside an occurrence: the one before it
        {4, false, false, 25},     // wraps to the last
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_text(text, U"print", c.cur, c.forward, c.from_current), c.hit) << c.cur;
    EXPECT_EQ(find_text(text, U"GOTO", 0, true, true), std::nullopt);
    EXPECT_EQ(find_text(text, U"", 0, true, true), std::nullopt);
}

TEST(EditorText, FindKeepsPositionsAfterCharactersWhoseLowerCaseIsLonger) {
    // "İ" lower-cases to two characters; every hit after it must still land on its word.
    const std::u32string text = U"İİ REM\nX=1: rem İ\nREM";
    EXPECT_EQ(find_text(text, U"rem", 0, true, true), 3);
    EXPECT_EQ(find_text(text, U"rem", 3, true, false), 12);
    EXPECT_EQ(find_text(text, U"rem", 12, true, false), 18);
    EXPECT_EQ(find_text(text, U"ss", 0, true, true), std::nullopt);  // ß is not folded to ss
    EXPECT_EQ(find_text(U"Straße", U"STRASSE", 0, true, true), std::nullopt);
    EXPECT_EQ(find_text(U"ČAJ čaj", U"čAj", 1, true, false), 4);
}

}  // namespace
}  // namespace vornix
