// The key echo's character kinds and word buffer, and the key buffer's text for KEY$.
#include <gtest/gtest.h>

#include <vector>

#include "input/key_echo.h"

namespace vornix {
namespace {

TEST(EchoSoundName, KindOfEachCharacter) {
    struct Case {
        char32_t c;
        const char* name;
    };
    const Case cases[] = {
        {U'a', "eletter"},  {U'ž', "eletter"},  {U'ß', "eletter"},  {U'я', "eletter"},
        {U'A', "ecapital"}, {U'Ž', "ecapital"}, {U'Я', "ecapital"},
        {U'7', "enumber"},  {U'²', "enumber"},  {U'٣', "enumber"},
        {U'+', "esign"},    {U' ', "esign"},    {U',', "esign"},    {U'$', "esign"},
        {U'中', "esign"},   // a letter without case
        {U'½', "esign"},    // numeric, but no digit
    };
    for (const Case& c : cases) EXPECT_EQ(echo_sound_name(c.c), c.name) << uint32_t(c.c);
}

TEST(WordBuffer, LettersAndDigitsCollectPunctuationEmptiesSpaceKeeps) {
    struct Case {
        std::u32string typed;
        std::u32string buffer;
    };
    const Case cases[] = {
        {U"ab1", U"ab1"},
        {U"ab,cd", U"cd"},   // the comma dropped "ab" silently
        {U"ab ", U"ab"},     // the word is ended by the caller, not by the space
        {U"žluť", U"žluť"},
        {U"x+", U""},
        {U"\t", U""},
    };
    for (const Case& c : cases) {
        std::u32string buffer;
        for (char32_t ch : c.typed) update_word_buffer(buffer, ch);
        EXPECT_EQ(buffer, c.buffer);
    }
}

// What typing a text is heard as, character by character, in each echo mode.
TEST(KeyEcho, TypedInTheFieldInEachMode) {
    using E = KeyEcho::Echo;
    const E say{true, "", U""};
    auto cue = [](const char* name, std::u32string word = U"") { return E{false, name, word}; };
    struct Case {
        KeyEchoMode mode;
        std::u32string typed;
        std::vector<E> heard;
    };
    const Case cases[] = {
        {KeyEchoMode::voice, U"a1 ", {say, say, say}},
        {KeyEchoMode::sound, U"aB ", {cue("eletter"), cue("ecapital"), cue("esign")}},
        {KeyEchoMode::words, U"ab1 ", {cue("eletter"), cue("eletter"), cue("enumber"),
                                       cue("esign", U"ab1")}},
        // Punctuation drops the word begun; the next space speaks only what followed it.
        {KeyEchoMode::words, U"ab,cd ", {cue("eletter"), cue("eletter"), cue("esign"),
                                         cue("eletter"), cue("eletter"), cue("esign", U"cd")}},
        // A space with no word before it speaks nothing.
        {KeyEchoMode::words, U"  x ", {cue("esign"), cue("esign"), cue("eletter"),
                                       cue("esign", U"x")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(mode_name(c.mode));
        KeyEcho echo;
        echo.set_mode(c.mode);
        std::vector<E> heard;
        for (char32_t ch : c.typed) heard.push_back(echo.typed_in_field(ch));
        EXPECT_EQ(heard, c.heard);
    }
}

// During a run a space ends the run's word and speaks it, whether it is typed as a character
// (INPUT, a braille space) or taken by the program as the Space key; a word begun during a
// run and one begun in a field never join.
TEST(KeyEcho, WordsOfARunAreSpokenAtTheirSpaceAndKeptApartFromTheFields) {
    KeyEcho echo;
    echo.set_mode(KeyEchoMode::words);
    std::vector<std::u32string> spoken;
    for (char32_t ch : std::u32string(U"HELLO WORLD ")) {
        const KeyEcho::Echo heard = echo.typed_during_run(ch);
        EXPECT_EQ(heard.cue, echo_sound_name(ch));
        if (!heard.word.empty()) spoken.push_back(heard.word);
    }
    EXPECT_EQ(spoken, (std::vector<std::u32string>{U"HELLO", U"WORLD"}));
    echo.typed_during_run(U'A');
    echo.typed_during_run(U'B');
    EXPECT_EQ(echo.space_during_run(), U"AB");
    EXPECT_EQ(echo.space_during_run(), U"");

    // The run's open word is not the field's, nor the field's the run's.
    echo.typed_during_run(U'Z');
    echo.typed_in_field(U'X');
    echo.typed_in_field(U'Y');
    EXPECT_EQ(echo.typed_in_field(U' ').word, U"XY");
    echo.typed_in_field(U'Q');
    echo.typed_during_run(U'R');
    EXPECT_EQ(echo.space_during_run(), U"R");
    // A word forgotten (a line sent) is not spoken at the next space.
    echo.typed_in_field(U'S');
    echo.forget_word();
    EXPECT_EQ(echo.typed_in_field(U' ').word, U"");
    // Outside word echo no word is spoken during a run either.
    echo.set_mode(KeyEchoMode::sound);
    echo.typed_during_run(U'T');
    EXPECT_EQ(echo.typed_during_run(U' ').word, U"");
    echo.typed_during_run(U'U');
    EXPECT_EQ(echo.space_during_run(), U"");
}

// A mode change keeps the word begun; in character echo the word does not grow, and a space
// still forgets it.
TEST(KeyEcho, WordSurvivesAModeChange) {
    KeyEcho echo;
    echo.set_mode(KeyEchoMode::words);
    echo.typed_in_field(U'a');
    echo.set_mode(KeyEchoMode::sound);
    echo.set_mode(KeyEchoMode::words);
    EXPECT_EQ(echo.typed_in_field(U' ').word, U"a");

    echo.typed_in_field(U'x');
    echo.set_mode(KeyEchoMode::voice);
    echo.typed_in_field(U'y');
    echo.typed_in_field(U' ');
    echo.set_mode(KeyEchoMode::words);
    EXPECT_EQ(echo.typed_in_field(U' ').word, U"");
}

TEST(KeyBufferText, CodesBecomeCharactersTextsStay) {
    EXPECT_EQ(key_buffer_text(13), U"\r");
    EXPECT_EQ(key_buffer_text(7), U"\a");
    EXPECT_EQ(key_buffer_text(0), std::u32string(1, U'\0'));
    EXPECT_EQ(key_buffer_text(191), U"\u00BF");
    EXPECT_EQ(key_buffer_text(255), U"\u00FF");
    EXPECT_EQ(key_buffer_text(256), U"");
    EXPECT_EQ(key_buffer_text(-1), U"");
    EXPECT_EQ(key_buffer_text(std::u32string(U"č")), U"č");
    EXPECT_EQ(key_buffer_text(std::u32string()), U"");
}

}  // namespace
}  // namespace vornix
