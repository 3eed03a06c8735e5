/*
 * Holds the BASIC keyword tables to fixed words, codes and sizes, and checks that they agree with
 * one another. The code table and its reverse must undo each other, and the category sets must
 * share no word. The Token class looks words up in a table of its own, so its answers are compared
 * with these tables in both letter cases. A keyword added to one table therefore usually means
 * changing others, and the sizes here.
 */
#include "basic/token_tables.h"

#include <gtest/gtest.h>

#include <set>

#include "basic/token.h"
#include "common/text.h"

namespace vornix {
namespace {

// For ASCII literals only; the test word with an accented letter goes through utf8_to_u32 instead.
std::u32string W(const char* s) { return ascii_u32(s); }

TEST(StandardTokens, CodesAndKeywordsMatchTheMachine) {
    const std::pair<int, const char*> cases[] = {
        {128, "END"}, {143, "REM"}, {150, "PRINT"}, {182, "ERROR"}, {183, "ELSE"},
        {191, ">"},   {192, "="},   {223, "%"},     {224, "PI"},    {235, "DATE$"},
    };
    for (auto [code, word] : cases) EXPECT_EQ(standard_token(code), W(word)) << code;
    // 127 and 236 lie just outside the codes, which run from 128 to 235, and must give an empty
    // result.
    EXPECT_FALSE(standard_token(127));
    EXPECT_FALSE(standard_token(236));

    // The set drops duplicates, so equal sizes show that no word has two codes, without which the
    // reverse table could not be exact.
    std::set<std::string> unique(STANDARD_TOKENS.begin(), STANDARD_TOKENS.end());
    EXPECT_EQ(STANDARD_TOKENS.size(), 108u);
    EXPECT_EQ(unique.size(), 108u);
    for (const char* w : STANDARD_TOKENS) EXPECT_EQ(to_upper(W(w)), W(w));
}

TEST(ReverseTokens, IsTheExactInverse) {
    EXPECT_EQ(REVERSE_TOKENS.size(), 108u);
    // With the sizes already equal, finding each code again through its word leaves no room for an
    // extra entry.
    for (int code = FIRST_TOKEN_CODE; code <= LAST_TOKEN_CODE; ++code)
        EXPECT_EQ(REVERSE_TOKENS.at(*standard_token(code)), code);
    EXPECT_EQ(REVERSE_TOKENS.at(W("PRINT")), 150);
    EXPECT_EQ(REVERSE_TOKENS.at(W("=")), 192);
    // These have no code of their own: the two-character comparisons are absent, and the lookup is
    // case-sensitive, so "print" is not found.
    for (const char* absent : {"?", "<=", ">=", "<>", "print", "RANDOMIZE", "LDE"})
        EXPECT_EQ(REVERSE_TOKENS.count(W(absent)), 0u) << absent;
}

TEST(TokenTypes, CategoriesHaveTheirSizesAndDoNotOverlap) {
    const WordSet* sets[] = {&_TOKEN_TYPES.COMMAND, &_TOKEN_TYPES.FUNCTION,
                             &_TOKEN_TYPES.OPERATOR, &_TOKEN_TYPES.CONSTANTS,
                             &_TOKEN_TYPES.KEYWORD_FUNCTION};
    const size_t sizes[] = {53, 40, 15, 2, 3};
    // The union is as large as the summed sizes, 53 + 40 + 15 + 2 + 3 = 113, only if no word is in
    // two categories.
    std::set<std::u32string> all;
    size_t total = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sets[i]->size(), sizes[i]) << i;
        all.insert(sets[i]->begin(), sets[i]->end());
        total += sets[i]->size();
    }
    EXPECT_EQ(all.size(), total);

    // Every keyword with a code is in exactly one category, except ERROR.
    for (const char* w : STANDARD_TOKENS) {
        // A set counts a word at most once, so this shows membership alone; "exactly one" rests on
        // the overlap check above. ERROR has code 182 but is listed among the unsupported commands
        // instead.
        bool in_one = all.count(W(w)) == 1;
        EXPECT_EQ(in_one, std::string(w) != "ERROR") << w;
    }
    EXPECT_TRUE(_TOKEN_TYPES.FUNCTION.count(W("LDE")));
    EXPECT_TRUE(_TOKEN_TYPES.COMMAND.count(W("?")));
    EXPECT_TRUE(_TOKEN_TYPES.OPERATOR.count(W("<>")));
}

// A token knows the code and the category of its word from the tokens' own table of words,
// which must hold every word of these tables, in capitals and typed in small letters.
TEST(TokenWords, EveryWordOfTheTablesIsAKnownWordWithItsCode) {
    const WordSet* sets[] = {&_TOKEN_TYPES.COMMAND, &_TOKEN_TYPES.FUNCTION, &_TOKEN_TYPES.OPERATOR,
                             &_TOKEN_TYPES.CONSTANTS, &_TOKEN_TYPES.KEYWORD_FUNCTION,
                             &COMMAND_KEYWORDS, &UNSUPPORTED_COMMANDS, &UNSUPPORTED_FUNCTIONS};
    for (const WordSet* set : sets) {
        for (const std::u32string& word : *set) {
            EXPECT_TRUE(Token(word).is_known_word()) << u32_to_utf8(word);
            EXPECT_TRUE(Token(to_lower(word)).is_known_word()) << u32_to_utf8(word);
        }
    }
    for (const auto& [word, code] : REVERSE_TOKENS) {
        EXPECT_EQ(Token(word).keyword_code(), code) << u32_to_utf8(word);
        EXPECT_EQ(Token(to_lower(word)).keyword_code(), code) << u32_to_utf8(word);
    }
    // Code 0 means none. "<=" and "?" are in this list but not in the next, because they are known
    // words without a code. Quotes or a leading space make a different text, so no keyword is
    // found inside it.
    for (const char* other : {"A", "PRINTX", "FNA", "B$", "\"PRINT\"", " PRINT", "<=", "?"})
        EXPECT_EQ(Token(W(other)).keyword_code(), 0) << other;
    for (const char* other : {"A", "PRINTX", "FNA", "B$", "\"PRINT\"", " PRINT", "ž"})
        EXPECT_FALSE(Token(utf8_to_u32(other)).is_known_word()) << other;
    // 150 is the code of PRINT, but as a number's value it must not be taken for a keyword code.
    EXPECT_EQ(Token::integer(BigInt(150)).keyword_code(), 0);
    EXPECT_FALSE(Token::real(1.5).is_known_word());
    // A word typed in small letters keeps its own text beside the shared capitals.
    const Token typed(W("print"));
    EXPECT_EQ(typed.text(), W("print"));
    EXPECT_EQ(typed.upper(), W("PRINT"));
    EXPECT_EQ(typed, Token(W("print")));
    // Equality compares the text as typed, so two spellings of one keyword differ although their
    // capitals and code are the same.
    EXPECT_FALSE(typed == Token(W("PRINT")));
}

TEST(StatementWordSets, HoldTheirWords) {
    EXPECT_EQ(COMMAND_KEYWORDS.size(), 42u);
    for (const char* w : {"TIME$", "DATE$", "?", "LET", "TO"})
        EXPECT_TRUE(COMMAND_KEYWORDS.count(W(w))) << w;
    for (const char* w : {"CALL", "CURSOR", "DEF", "EXIT", "FORMAT", "FREE", "LIST", "LLIST",
                          "LPRINT", "RENUM", "SAY", "SETFORMAT", "SYSTEM"})
        EXPECT_FALSE(COMMAND_KEYWORDS.count(W(w))) << w;
    EXPECT_EQ(UNSUPPORTED_COMMANDS.size(), 8u);
    EXPECT_TRUE(UNSUPPORTED_COMMANDS.count(W("ERROR")));
    EXPECT_TRUE(UNSUPPORTED_FUNCTIONS.empty());
}

}  // namespace
}  // namespace vornix
