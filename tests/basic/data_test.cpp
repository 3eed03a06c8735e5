// DATA constants: splitting a DATA line into items, converting each item, collecting the
// program's DATA lines, and the same constants from a line read back from line bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "basic/code_page.h"
#include "basic/line_bytes.h"
#include "basic/program_line.h"
#include "basic/token_tables.h"
#include "test_interpreter.h"
#include "common/text.h"
#include "eval_test_support.h"
#include "tests/support/case_names.h"

namespace vornix {
namespace {

using test::num;
using test::same_value;
using test::show;
using test::txt;

const double INF = std::numeric_limits<double>::infinity();
const double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();

std::vector<VornixBasicLine> lines_of(const std::string& text) {
    return text_to_lines(utf8_to_u32(text));
}

// The tokens after DATA of a typed line "10 DATA <items>".
TokenLine items_of(const std::string& items) {
    TokenLine tokens = lines_of("10 DATA " + items).at(0).tokens;
    tokens.erase(tokens.begin());
    return tokens;
}

std::string show_all(const std::vector<Value>& values) {
    std::string out;
    for (const Value& v : values) out += (out.empty() ? "" : ", ") + show(v);
    return "[" + out + "]";
}

bool same_values(const std::vector<Value>& a, const std::vector<Value>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same_value(a[i], b[i])) return false;
    return true;
}

struct ConstantsCase {
    const char* items;  // typed after "10 DATA "
    std::vector<Value> expected;
};

class DataConstants : public ::testing::TestWithParam<ConstantsCase> {};

TEST_P(DataConstants, TypedItemsGiveTheseConstants) {
    TestInterpreter interp;
    std::vector<Value> got = interp._parse_data_constants(items_of(GetParam().items));
    EXPECT_TRUE(same_values(got, GetParam().expected))
        << "DATA " << GetParam().items << "\n got " << show_all(got) << "\n expected "
        << show_all(GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Items, DataConstants,
    ::testing::Values(
        // Numbers: a sign is a token of its own, an exponent is a number and a name.
        ConstantsCase{"1,2", {num(1), num(2)}},
        ConstantsCase{"-5", {num(-5)}},
        ConstantsCase{"+5", {num(5)}},
        ConstantsCase{"- 5", {num(-5)}},
        ConstantsCase{"1E3", {num(1000)}},
        ConstantsCase{"1.5E-7, -1.5E+7", {num(1.5e-7), num(-1.5e7)}},
        ConstantsCase{"-.5E+3", {num(-500)}},
        ConstantsCase{"1.0", {num(1)}},
        ConstantsCase{"1_000", {num(1000)}},
        ConstantsCase{"12345678901234567890123", {num(1.2345678901234568e22)}},
        ConstantsCase{"%FF", {num(255)}},
        ConstantsCase{"nan, -inf, Infinity", {num(NAN_VALUE), num(-INF), num(INF)}},
        // What is not a number stays text, joined without blanks.
        ConstantsCase{"1E", {txt("1E")}},
        ConstantsCase{"1__000", {txt("1__000")}},
        ConstantsCase{"1 2", {num(12)}},
        ConstantsCase{"HELLO WORLD", {txt("HELLOWORLD")}},
        ConstantsCase{"A$, b", {txt("A$"), txt("b")}},
        // Empty items are dropped wherever they stand.
        ConstantsCase{"1,,2", {num(1), num(2)}},
        ConstantsCase{",1,2", {num(1), num(2)}},
        ConstantsCase{"1,2,", {num(1), num(2)}},
        ConstantsCase{",", {}},
        ConstantsCase{"", {}},
        // Quoted items: commas and blanks inside stay, the quotes go.
        ConstantsCase{"\"A,B\"", {txt("A,B")}},
        ConstantsCase{"\"  x \"", {txt("  x ")}},
        ConstantsCase{"\"\"", {txt("")}},
        ConstantsCase{"\"", {txt("")}},
        ConstantsCase{"\"5\", 5", {txt("5"), num(5)}},
        ConstantsCase{"\"A\"B", {txt("\"A\"B")}},
        ConstantsCase{"\" ,A", {txt("\" ,A")}},
        ConstantsCase{"\"Žluťoučký kůň\", \"ÚPĚL\"", {txt("Žluťoučký kůň"), txt("ÚPĚL")}},
        // A ":" does not end the list: it and the rest of the line join the last item.
        ConstantsCase{"1,2: PRINT X", {num(1), txt("2:PRINTX")}},
        ConstantsCase{"1 : REM hi there", {txt("1:REMhi there")}},
        ConstantsCase{"1,\"A:B\",2", {num(1), txt("A:B"), num(2)}}),
    vornix::test_names::named_by([](const ConstantsCase& c) { return std::string(c.items); }));

// Items made of number tokens, which a decoded line or an edited token list can hold beside
// the typed forms: each gives the constant its written text reads as.
TEST(DataConstantsOfTokens, NumberTokensGiveTheValueOfTheirText) {
    const double TWO_TO_53 = 9007199254740992.0;
    const struct {
        TokenLine items;
        Value expected;
    } cases[] = {
        {{Token::real(0.1)}, num(0.1)},
        {{Token::real(-2.5e-300)}, num(-2.5e-300)},
        {{Token::real(-0.0)}, num(-0.0)},
        {{Token::real(INF)}, num(INF)},
        {{Token::real(-NAN_VALUE)}, num(NAN_VALUE)},
        {{Token::integer(BigInt(-42))}, num(-42)},
        {{Token::integer(BigInt(9007199254740993LL))}, num(TWO_TO_53)},
        {{U"-", Token::integer(BigInt(0))}, num(-0.0)},
        {{U"-", Token::real(1.25)}, num(-1.25)},
        {{U"-", Token::real(-1.25)}, txt("--1.25")},
        {{U"-", Token::real(-0.0)}, txt("--0.0")},
        {{U"-", Token::real(INF)}, num(-INF)},
        {{U" 5 "}, num(5)},
        {{U" \"a\" "}, txt("a")},
        {{U"PRINT"}, txt("PRINT")},
    };
    for (const auto& c : cases) {
        std::vector<Value> got = TestInterpreter::_parse_data_constants(c.items);
        EXPECT_TRUE(same_values(got, {c.expected}))
            << "got " << show_all(got) << " expected " << show(c.expected);
    }
}

TEST(DataCollection, LinesInNumberOrderAndOnlyThoseThatBeginWithData) {
    TestInterpreter interp;
    interp.load_program(lines_of("40 DATA 7\n"
                                 "20 data 3,4\n"
                                 "30 PRINT 1: DATA 5\n"
                                 "35 REM DATA 6\n"
                                 "10 DATA 1,\"two\"\n"
                                 "50 PRINT \"DATA 8\"\n"));
    EXPECT_TRUE(same_values(interp.data_values, {num(1), txt("two"), num(3), num(4), num(7)}))
        << show_all(interp.data_values);
    EXPECT_EQ(interp.data_pointer, 0);
}

TEST(DataCollection, LoadingReplacesTheListAndRewindsThePointer) {
    TestInterpreter interp;
    interp.load_program(lines_of("10 DATA 1,2,3"));
    interp.data_pointer = 2;
    interp.load_program(lines_of("10 DATA 9"));
    EXPECT_TRUE(same_values(interp.data_values, {num(9)})) << show_all(interp.data_values);
    EXPECT_EQ(interp.data_pointer, 0);

    interp.load_program({});
    EXPECT_TRUE(interp.data_values.empty());
}

TEST(DataCollection, CollectingAppendsToWhatTheListHolds) {
    // The callers empty the list first; the collection itself only appends.
    TestInterpreter interp;
    interp.program_lines.emplace(10, lines_of("10 DATA 2").at(0));
    interp.data_values = {num(1)};
    interp.data_pointer = 1;
    interp._preprocess_data_statements();
    EXPECT_TRUE(same_values(interp.data_values, {num(1), num(2)})) << show_all(interp.data_values);
    EXPECT_EQ(interp.data_pointer, 1);
}

// A DATA line written to line bytes (as the program image or as a file line) and decoded
// again gives the constants of the typed line.
class DataRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(DataRoundTrip, DecodedLineGivesTheTypedConstants) {
    TestInterpreter interp;
    TokenLine typed = lines_of(std::string("10 ") + GetParam()).at(0).tokens;
    auto constants_of = [&](const TokenLine& line) {
        EXPECT_FALSE(line.empty());
        if (line.empty()) return std::vector<Value>{};
        return interp._parse_data_constants(TokenLine(line.begin() + 1, line.end()));
    };
    std::vector<Value> expected = constants_of(typed);

    TokenLine from_image = _detokenize_line_bytes_to_tokens(_tokenize_line_tokens_to_bytes(typed));
    std::vector<LineBytesReport> reports;
    TokenLine from_file = decode_line_bytes_reporting(tokenize_line_tokens(typed), reports);
    EXPECT_TRUE(reports.empty());

    EXPECT_TRUE(same_values(constants_of(from_image), expected))
        << "image " << show_all(constants_of(from_image)) << " typed " << show_all(expected);
    EXPECT_TRUE(same_values(constants_of(from_file), expected))
        << "file " << show_all(constants_of(from_file)) << " typed " << show_all(expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DataRoundTrip,
    ::testing::Values("DATA -5, +5, 1.5E-7, -.5E+3, 1E3, 1_000", "DATA \"A,B\",,\"  x \", \"\"",
                      "DATA HELLO WORLD, A$, \"A\"B, x\"y\"", "DATA 1,2: PRINT X",
                      "DATA 1E3:DATA 5", "DATA 1,\"A:B\",2", "DATA nan, -inf, 007, .5, 1.0",
                      "DATA 12345678901234567890123, 10000000000000000.0, %FF",
                      "data 1,2", "DATA \"Žluťoučký kůň\", \"ÚPĚL\"", "DATA 1 : REM hi there",
                      "DATA , 1 ,"),
    vornix::test_names::named_by([](const char* line) { return std::string(line); }));

TEST(DataFromMachineBytes, UnquotedCzechLettersAreKept) {
    // The machine writes DATA items as code-page text, so letters a typed line would drop
    // arrive from a file unharmed.
    Bytes bytes{static_cast<unsigned char>(REVERSE_TOKENS.at(U"DATA"))};
    Bytes items = utf8_to_kamenicky(U" Žluťoučký kůň,ÚPĚL, -5");
    bytes.insert(bytes.end(), items.begin(), items.end());
    TokenLine tokens = _detokenize_line_bytes_to_tokens(bytes);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.front().upper(), U"DATA");

    TestInterpreter interp;
    interp.program_lines.emplace(10, VornixBasicLine(10, tokens, bytes));
    interp._preprocess_data_statements();
    EXPECT_TRUE(
        same_values(interp.data_values, {txt("Žluťoučký kůň"), txt("ÚPĚL"), num(-5)}))
        << show_all(interp.data_values);
}

}  // namespace
}  // namespace vornix
