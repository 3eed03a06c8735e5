// The key echo's character kinds and word buffer, and the key buffer's text for KEY$.
#include <gtest/gtest.h>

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
