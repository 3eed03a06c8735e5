#include "basic/token_tables.h"

#include <gtest/gtest.h>

#include <set>

#include "common/text.h"

namespace vornix {
namespace {

std::u32string W(const char* s) { return ascii_u32(s); }

TEST(StandardTokens, CodesAndKeywordsMatchTheMachine) {
    const std::pair<int, const char*> cases[] = {
        {128, "END"}, {143, "REM"}, {150, "PRINT"}, {182, "ERROR"}, {183, "ELSE"},
        {191, ">"},   {192, "="},   {223, "%"},     {224, "PI"},    {235, "DATE$"},
    };
    for (auto [code, word] : cases) EXPECT_EQ(standard_token(code), W(word)) << code;
    EXPECT_FALSE(standard_token(127));
    EXPECT_FALSE(standard_token(236));

    std::set<std::string> unique(STANDARD_TOKENS.begin(), STANDARD_TOKENS.end());
    EXPECT_EQ(STANDARD_TOKENS.size(), 108u);
    EXPECT_EQ(unique.size(), 108u);
    for (const char* w : STANDARD_TOKENS) EXPECT_EQ(to_upper(W(w)), W(w));
}

TEST(ReverseTokens, IsTheExactInverse) {
    EXPECT_EQ(REVERSE_TOKENS.size(), 108u);
    for (int code = FIRST_TOKEN_CODE; code <= LAST_TOKEN_CODE; ++code)
        EXPECT_EQ(REVERSE_TOKENS.at(*standard_token(code)), code);
    EXPECT_EQ(REVERSE_TOKENS.at(W("PRINT")), 150);
    EXPECT_EQ(REVERSE_TOKENS.at(W("=")), 192);
    for (const char* absent : {"?", "<=", ">=", "<>", "print", "RANDOMIZE", "LDE"})
        EXPECT_EQ(REVERSE_TOKENS.count(W(absent)), 0u) << absent;
}

TEST(TokenTypes, CategoriesHaveTheirSizesAndDoNotOverlap) {
    const WordSet* sets[] = {&_TOKEN_TYPES.COMMAND, &_TOKEN_TYPES.FUNCTION,
                             &_TOKEN_TYPES.OPERATOR, &_TOKEN_TYPES.CONSTANTS,
                             &_TOKEN_TYPES.KEYWORD_FUNCTION};
    const size_t sizes[] = {53, 40, 15, 2, 3};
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
        bool in_one = all.count(W(w)) == 1;
        EXPECT_EQ(in_one, std::string(w) != "ERROR") << w;
    }
    EXPECT_TRUE(_TOKEN_TYPES.FUNCTION.count(W("LDE")));
    EXPECT_TRUE(_TOKEN_TYPES.COMMAND.count(W("?")));
    EXPECT_TRUE(_TOKEN_TYPES.OPERATOR.count(W("<>")));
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
