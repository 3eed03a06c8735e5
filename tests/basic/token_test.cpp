// Tokens made of a text the thread made a token of before take that token's spelling and
// meaning; the program's lines are shared, not copied, by the prepared form a run reads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "basic/execution_internal.h"
#include "basic/token.h"
#include "common/text.h"
#include "execution_test_support.h"

namespace vornix::test {
namespace {

// Everything a reader of a text token can ask of it.
std::string described(const Token& t) {
    std::string out = u32_to_utf8(t.text()) + "|" + u32_to_utf8(t.upper()) + "|" +
                      std::to_string(static_cast<int>(t.word())) + "|" + std::to_string(t.keyword_code()) + "|" +
                      (t.is_known_word() ? "known" : "-") + "|" + (t.is_padded() ? "padded" : "-") + "|";
    if (const double* number = t.read_number()) out += std::to_string(*number);
    return out;
}

struct Expected {
    const char32_t* text;
    const char* description;
};

const Expected kTexts[] = {
    {U"(", "(|(|7|0|known|-|"},
    {U"=", "=|=|10|192|known|-|"},
    {U":", ":|:|0|0|known|-|"},
    {U"a", "a|A|0|0|-|-|"},
    {U"5", "5|5|0|0|-|-|5.000000"},
    {U" ", " | |0|0|-|padded|"},
    {U"print", "print|PRINT|0|150|known|-|"},
    {U"PRINT", "PRINT|PRINT|0|150|known|-|"},
    {U"mid$", "mid$|MID$|38|221|known|-|"},
    {U"Inf", "Inf|INF|0|0|-|-|inf"},
    {U"žába$", "žába$|ŽÁBA$|0|0|-|-|"},
    {U"\"ano\"", "\"ano\"|\"ANO\"|0|0|-|-|"},
    {U" 1.5 ", " 1.5 | 1.5 |0|0|-|padded|1.500000"},
    {U"A LONGER TEXT THAN THE SHORT ONES", "A LONGER TEXT THAN THE SHORT ONES|A LONGER TEXT THAN THE SHORT ONES|0|0|-|-|"},
};

// Made once, again right after, again after thousands of other texts (more than the thread
// keeps), from a view and on another thread: always the same token.
TEST(TokenFromText, EveryWayOfMakingItGivesTheSameToken) {
    for (const auto& c : kTexts) {
        const std::u32string text = c.text;
        EXPECT_EQ(described(Token(text)), c.description);
        EXPECT_EQ(described(Token(std::u32string_view(text))), c.description);
    }
    for (int i = 0; i < 5000; ++i) Token(U"N" + ascii_u32(std::to_string(i)));
    for (const auto& c : kTexts) EXPECT_EQ(described(Token(c.text)), c.description) << "after many others";

    std::vector<std::string> on_thread;
    std::thread([&] {
        for (const auto& c : kTexts) on_thread.push_back(described(Token(c.text)));
    }).join();
    for (size_t i = 0; i < std::size(kTexts); ++i) EXPECT_EQ(on_thread[i], kTexts[i].description);
}

// Where the evaluator found a variable belongs to the token it looked up, never to another
// token of the same name made later.
TEST(TokenFromText, ATokenMadeLaterRemembersNoVariable) {
    int variable = 0;
    for (const char32_t* text : {U"AB", U"X", U"A LONGER NAME THAN THE SHORT ONES"}) {
        const Token first(text);
        first.remembered() = {7, &variable};
        const Token later(text);
        EXPECT_EQ(later.remembered().place, nullptr) << u32_to_utf8(text);
        EXPECT_EQ(later.remembered().generation, 0u) << u32_to_utf8(text);
        EXPECT_EQ(first.remembered().place, &variable);
    }
}

// An integer token gives back its exact value, text and nearest double on either side of
// the largest integer a double holds exactly, beyond 64 bits and at the signs.
TEST(IntegerToken, KeepsItsExactValueAtEveryMagnitude) {
    struct Case {
        const char* digits;
        bool negative;
        const char* text;
    };
    const Case cases[] = {
        {"0", false, "0"},
        {"7", true, "-7"},
        {"9007199254740992", false, "9007199254740992"},     // 2^53
        {"9007199254740992", true, "-9007199254740992"},
        {"9007199254740993", false, "9007199254740993"},     // 2^53 + 1, no double holds it
        {"9007199254740993", true, "-9007199254740993"},
        {"9223372036854775807", false, "9223372036854775807"},
        {"9223372036854775808", true, "-9223372036854775808"},
        {"9223372036854775808", false, "9223372036854775808"},
        {"123456789012345678901234567890", false, "123456789012345678901234567890"},
    };
    for (const auto& c : cases) {
        const BigInt value = *BigInt::from_digits(c.digits, 10, c.negative);
        const Token token = Token::integer(value);
        EXPECT_TRUE(token.is_integer()) << c.text;
        EXPECT_EQ(token.integer_value(), value) << c.text;
        EXPECT_EQ(u32_to_utf8(token.to_text()), c.text);
        std::u32string written = U"longer text than any number";
        token.write_text(written);
        EXPECT_EQ(u32_to_utf8(written), c.text);
        EXPECT_EQ(token.numeric_value(), value.to_double()) << c.text;
        EXPECT_EQ(token, Token::integer(value)) << c.text;
    }
    EXPECT_FALSE(Token::integer(BigInt(9007199254740992)) == Token::integer(*BigInt::from_digits("9007199254740993", 10)));
    EXPECT_EQ(Token::real(2.5).integer_value(), BigInt(0));
    EXPECT_EQ(Token(U"12").integer_value(), BigInt(0));
}

class ProgramHeldOnce : public ExecutionFixture {};

// The prepared program reads the program's own token lines; a line changed while a run
// holds the prepared program leaves the run's copy whole.
TEST_F(ProgramHeldOnce, ThePreparedProgramSharesTheLinesTokens) {
    load("10 PRINT \"A\";1\n20 A=2: GOTO 10\n");
    const auto prepared = in._prepared_program(true);
    ASSERT_EQ(prepared->lines.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const VornixBasicLine& line = std::next(in.program_lines.begin(), static_cast<std::ptrdiff_t>(i))->second;
        EXPECT_EQ(&prepared->lines[i].tokens.get(), &line.tokens.get());
        EXPECT_EQ(prepared->lines[i].line_number, line.line_number);
    }

    const TokenLine before = prepared->lines[0].tokens;
    in.program_lines.insert_or_assign(10, text_to_lines(U"10 END")[0]);
    EXPECT_EQ(prepared->lines[0].tokens, before);
    EXPECT_EQ(u32_to_utf8(prepared->lines[0].to_text()), "10 PRINT \"A\"; 1");
}

}  // namespace
}  // namespace vornix::test
