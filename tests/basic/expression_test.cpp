/*
 * Checks what BASIC expressions evaluate to and which errors they raise, then the number, integer,
 * hex and slice conversions on their own. Each Expression test runs twice, once trying a prepared
 * expression first and once with the general evaluator alone, against the same expected results,
 * so the two paths cannot drift apart unnoticed. Text goes through tokens_of into eval, while
 * eval_tokens takes lists built by hand; error_of turns a raised BASIC error into its kind and
 * message. Variables, arrays and functions live in the fixture's interpreter and last for one
 * test, but the random generator is seeded through a free function, so tests that need a known
 * sequence seed it themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "basic/expression_evaluator.h"
#include "basic/random.h"
#include "eval_test_support.h"

namespace vornix {
namespace {

using test::error_of;
using test::num;
using test::same_value;
using test::show;
using test::txt;

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan_value = std::numeric_limits<double>::quiet_NaN();

// Has no members of its own: the eval used here is the one from EvalPathFixture, which hides
// EvalFixture's. Calling interp_._eval_expr_from_tokens directly in a test would skip the prepared
// path.
class Expression : public test::EvalPathFixture {};
// A new TEST_P of this suite gets both paths from here without further registration.
INSTANTIATE_TEST_SUITE_P(BothPaths, Expression, ::testing::Values(test::EvalPath::Prepared, test::EvalPath::General),
                         test::eval_path_name);

// The expected value also fixes the type: same_value never matches txt("5") with num(5), and it
// tells 0 from -0.
struct ValueCase {
    const char* expression;
    Value expected;
};

// Unary minus binds tighter than the power, so -2^2 is (-2)^2 = 4. Powers group from the right,
// 2^3^2 = 2^9 = 512, while division and subtraction group from the left, 8/2/2 = 2. The product of
// two square roots of 2 is compared with the same computation in C++ because rounding keeps it
// from being exactly 2. 2^-1075 lies below the smallest double and becomes 0 without an error.
TEST_P(Expression, OperatorsAndPrecedence) {
    const ValueCase cases[] = {
        {"-2^2", num(4)},     {"2^-2", num(0.25)},  {"2^3^2", num(512)},  {"8/2/2", num(2)},
        {"7-2-1", num(4)},    {"2*-3", num(-6)},    {"--5", num(5)},      {"1+2*3", num(7)},
        {"(1+2)*3", num(9)},  {"2^0.5*2^0.5", num(std::pow(2, 0.5) * std::pow(2, 0.5))},
        {"0^0", num(1)},      {"(-8)^2", num(64)},  {"(-8)^(-1)", num(-0.125)},
        {"2^-1075", num(0)},  {"\"A\"+\"B\"", txt("AB")},
        // The unary plus, at the start and after an operator or a parenthesis.
        {"+5", num(5)},       {"-(+3)", num(-3)},   {"2*+3", num(6)},     {"+-2", num(-2)},
        {"PI", num(std::numbers::pi)},
        {"INF", num(inf)},    {"Infinity", num(inf)}, {"nan", num(nan_value)},
        {"-INF", num(-inf)},
        {"eu", num(std::numbers::e)},
        {"%FF + 1", num(256)},
    };
    for (const auto& c : cases) {
        Value v = eval(c.expression);
        EXPECT_TRUE(same_value(v, c.expected)) << c.expression << " gave " << show(v);
    }
}

// Multiplication and addition follow floating-point rules: 1e308*10 and 1.7e308+1.7e308 both pass
// the largest double, about 1.8e308, and give infinity. A power of finite operands that overflows
// raises an error instead.
TEST_P(Expression, OverflowingArithmeticGivesInfinityButPowerFails) {
    TokenLine big = {Token::real(1e308), Token(U"*"), Token::integer(10)};
    EXPECT_TRUE(same_value(eval_tokens(big), num(inf)));
    TokenLine sum = {Token::real(1.7e308), Token(U"+"), Token::real(1.7e308)};
    EXPECT_TRUE(same_value(eval_tokens(sum), num(inf)));
    EXPECT_EQ(error_of([&] { eval("10^400"); }).first, "OverflowError");
    // An infinite base is no overflow.
    EXPECT_TRUE(same_value(eval("INF^2"), num(inf)));
}

struct ErrorCase {
    const char* expression;
    const char* kind;
    const char* message;  // nullptr: only the kind is checked
};

// Some rows fix which check comes first. "A"/0 reports the zero divisor and not the text operand,
// while "A"/2 is a type error; -0 counts as zero too. -8^0.5 is read as (-8)^0.5, hence the
// fractional power error. AND and OR are no operators of a plain expression, so 12 is complete and
// the word after it is left over. In NOT 5, NOT is itself taken as the complete expression and 5
// is left over.
TEST_P(Expression, OperatorErrors) {
    const ErrorCase cases[] = {
        {"\"A\"+1", "TypeError", nullptr},
        {"1+\"A\"", "TypeError", nullptr},
        {"\"A\"-\"B\"", "TypeError", nullptr},
        {"\"A\"*2", "TypeError", nullptr},
        {"-\"A\"", "TypeError", nullptr},
        {"\"A\"/0", "ZeroDivisionError", "Division by zero."},
        {"0/0", "ZeroDivisionError", "Division by zero."},
        {"1/-0", "ZeroDivisionError", "Division by zero."},
        {"\"A\"/2", "TypeError", nullptr},
        {"0^-1", "ZeroDivisionError", "0.0 cannot be raised to a negative power"},
        {"0^-INF", "ZeroDivisionError", "0.0 cannot be raised to a negative power"},
        {"(-8)^(1/3)", "ValueError", "A negative number cannot be raised to a fractional power."},
        {"-8^0.5", "ValueError", "A negative number cannot be raised to a fractional power."},
        {"\"A\"^2", "TypeError", nullptr},
        {"(1+2", "ValueError", "Expected ')', found 'None' after parenthesized expression."},
        {"(1+2 3", "ValueError", "Expected ')', found '3' after parenthesized expression."},
        {"1+", "ValueError", "Unexpected end of expression."},
        {"LEN \"ABC\"", "ValueError",
         "Function LEN requires parentheses and arguments (e.g., LEN(...))."},
        {"ABS(A=B)", "ValueError", "Expected ')' at the end of the argument list for function 'ABS'."},
        {"ABS(1", "ValueError", "Expected ')' at the end of the argument list for function 'ABS'."},
        {"A(1;2)", "ValueError", "Expected ',' or ')' in array index list."},
        {"B(1,", "ValueError", "Unexpected end of expression."},
        // A token left after the complete expression is an error naming it, never dropped.
        {"1 2", "ValueError", "Unexpected '2' after the expression."},
        {"5 )", "ValueError", "Unexpected ')' after the expression."},
        {"PI(2)", "ValueError", "Unexpected '(' after the expression."},
        {"A =", "ValueError", "Unexpected '=' after the expression."},
        {"12 AND 10", "ValueError", "Unexpected 'AND' after the expression."},
        {"12 OR 10", "ValueError", "Unexpected 'OR' after the expression."},
        {"NOT 5", "ValueError", "Unexpected '5' after the expression."},
        {"DEC(\"FF\",2)", "ValueError", "Unexpected ',' after the expression."},
        {"POS(1) 2", "ValueError", "Unexpected '2' after the expression."},
        {"POS(1", "ValueError", "Expected ')', found 'None' after parenthesized expression."},
    };
    for (const auto& c : cases) {
        // error_of gives "none" when nothing is raised, so an expression that unexpectedly
        // succeeds fails the comparison of kinds.
        auto [kind, message] = error_of([&] { eval(c.expression); });
        EXPECT_EQ(kind, c.kind) << c.expression << ": " << message;
        if (c.message) {
            EXPECT_EQ(message, c.message) << c.expression;
        }
    }
}

// Numbers are turned into text in two ways. LEN counts the form with a decimal point, so LEN(5) is
// 3 as for 5.0, and LEN(1/3) is 18: "0." and sixteen digits. STR$ writes whole numbers without the
// point and puts a blank before those that are not negative; not-a-number gets no blank. VAL
// ignores blanks and reads the longest numeric beginning, so "1e" gives 1 and "abc" gives 0, and
// it does not accept the word inf.
TEST_P(Expression, BuiltInFunctions) {
    // Counts in LEFT$, RIGHT$ and MID$ may be negative. LEFT$ with -2 drops the last two
    // characters (HEL), RIGHT$ with -2 drops the first two (LLO), and MID$ from 1 with length -1
    // ends one before the end (HELL). The two RIGHT$ rows with 10^30 differ only in parentheses:
    // -(10^30) is a huge negative count and leaves nothing, whereas -10^30 is (-10)^30, a huge
    // positive count that keeps the whole text.
    const ValueCase cases[] = {
        {"LEN(\"HELLO\")", num(5)},   {"len(\"abc\")", num(3)},   {"LEN(5)", num(3)},
        {"LEN(0.1)", num(3)},         {"LEN(1/3)", num(18)},      {"LEN(\"\")", num(0)},
        {"INT(-2.5)", num(-3)},       {"INT(2.9)", num(2)},       {"INT(-0.5)", num(-1)},
        {"LEFT$(\"HELLO\",2)", txt("HE")},   {"LEFT$(\"HELLO\",-2)", txt("HEL")},
        {"LEFT$(\"HELLO\",9)", txt("HELLO")}, {"LEFT$(\"HELLO\",0)", txt("")},
        {"RIGHT$(\"HELLO\",2)", txt("LO")},  {"RIGHT$(\"HELLO\",0)", txt("")},
        {"RIGHT$(\"HELLO\",-2)", txt("LLO")}, {"RIGHT$(\"HELLO\",9)", txt("HELLO")},
        {"MID$(\"HELLO\",2,3)", txt("ELL")}, {"MID$(\"HELLO\",1,-1)", txt("HELL")},
        {"MID$(\"HELLO\",9,2)", txt("")},    {"MID$(\"HELLO\",2.9,2)", txt("EL")},
        {"MID$(\"HELLO\",\"2\",2)", txt("EL")},
        {"LEFT$(\"HELLO\",2*10^30)", txt("HELLO")}, {"RIGHT$(\"HELLO\",-(10^30))", txt("")},
        {"RIGHT$(\"HELLO\",-10^30)", txt("HELLO")},
        {"ASC(\"A\")", num(65)},     {"ASC(\"\xC4\x8D\")", num(0x10D)},
        {"CHR$(65)", txt("A")},      {"CHR$(65.9)", txt("A")},   {"CHR$(200)", txt("\xC3\x88")},
        {"ABS(\"-3\")", num(3)},     {"ABS(-1,7)", num(1)},     {"ATN(1)", num(std::atan(1.0))},
        {"COS(0)", num(1)},          {"SIN(0)", num(0)},        {"TAN(0)", num(0)},
        {"DEG(PI)", num(180)},       {"RAD(180)", num(std::numbers::pi)},
        {"EXP(0)", num(1)},          {"EXP(INF)", num(inf)},    {"EXP(-1000)", num(0)},
        {"LOG(EU)", num(1)},         {"LDE(1000)", num(3)},     {"LOG(INF)", num(inf)},
        {"SGN(-7)", num(-1)},        {"SGN(0)", num(0)},        {"SGN(3)", num(1)},
        {"SGN(NAN)", num(0)},        {"SQR(16)", num(4)},       {"SQR(-0.0)", num(-0.0)},
        {"SQR(\" 9 \")", num(3)},
        {"DEC(\"FF\")", num(255)},   {"DEC(\"1f\")", num(31)},  {"DEC(\"0x1f\")", num(31)},
        {"DEC(\"-0X_f\")", num(-15)},
        {"HEX$(255)", txt("FF")},    {"HEX$(0)", txt("0")},     {"HEX$(2.9)", txt("2")},
        {"HEX$(-255)", txt("-FF")},  {"HEX$(A=B)", txt("1")},   {"HEX$(2^64)", txt("10000000000000000")},
        {"STR$(5)", txt(" 5")},      {"STR$(-5)", txt("-5")},   {"STR$(0.5)", txt(" 0.5")},
        {"STR$(2.5)", txt(" 2.5")},  {"STR$(-0.0)", txt(" 0")}, {"STR$(\"X\")", txt("X")},
        {"STR$(10^20)", txt(" 100000000000000000000")},      {"STR$(0.00001)", txt(" 1e-05")},
        {"STR$(INF)", txt(" inf")},  {"STR$(-INF)", txt("-inf")}, {"STR$(NAN)", txt("nan")},
        {"STR$(2^70)", txt(" 1180591620717411303424")},
        {"VAL(\"12abc\")", num(12)}, {"VAL(\" 1 2 \")", num(12)}, {"VAL(\"1e\")", num(1)},
        {"VAL(\"-.5x\")", num(-0.5)}, {"VAL(\"abc\")", num(0)},   {"VAL(\"inf\")", num(0)},
        {"VAL(5)", num(5)},          {"VAL(\"1 000\")", num(1000)}, {"VAL(\"2.5E+2x\")", num(250)},
        {"VAL(\"1e+\")", num(1)},    {"VAL(\"5.\")", num(5)},
        // Function names without a computation stand for the variable of their key.
        {"DVM(5)", num(0)},
    };
    for (const auto& c : cases) {
        Value v = eval(c.expression);
        EXPECT_TRUE(same_value(v, c.expected)) << c.expression << " gave " << show(v);
    }
    // Shows that DVM(5) read a scalar and not an array element: its key is the first two letters,
    // DV, and reading it created the variable.
    EXPECT_TRUE(interp_.scalar_vars.count(U"DV"));
}

// The rows with 10^30 hold values beyond 64 bits, which must be refused and not wrapped into the
// valid range. An infinite argument is an error where an integer is needed, although EXP(INF) is
// allowed; EXP(1000) fails because a finite argument overflowed.
TEST_P(Expression, FunctionRangeErrors) {
    // Arguments convert differently. A fractional number is cut, as in CHR$(65.9), but a text
    // count must be a whole number, so "1.5" fails. INT refuses any text, while ABS accepts one
    // that reads as a number. A missing argument ends in an IndexError, except in RND, which
    // checks its argument count and has its own message.
    const ErrorCase cases[] = {
        {"MID$(\"HELLO\",0,2)", "ValueError", "The start position for MID$ must be greater than 0."},
        {"MID$(\"HELLO\",-(10^30),2)", "ValueError", "The start position for MID$ must be greater than 0."},
        {"MID$(\"HELLO\",2)", "IndexError", "list index out of range"},
        {"LEFT$(\"HELLO\")", "IndexError", "list index out of range"},
        {"ABS()", "IndexError", "list index out of range"},
        {"ASC(\"\")", "ValueError", "The argument for ASC cannot be an empty string."},
        {"CHR$(256)", "ValueError", "The argument for CHR$ must be in the range 0-255."},
        {"CHR$(-1)", "ValueError", "The argument for CHR$ must be in the range 0-255."},
        {"CHR$(10^30)", "ValueError", "The argument for CHR$ must be in the range 0-255."},
        {"SQR(-1)", "ValueError", "The argument for SQR cannot be negative."},
        {"SQR(-INF)", "ValueError", "The argument for SQR cannot be negative."},
        {"LOG(0)", "ValueError", nullptr},
        {"LOG(-1)", "ValueError", nullptr},
        {"LDE(0)", "ValueError", nullptr},
        {"COS(INF)", "ValueError", nullptr},
        {"SIN(-INF)", "ValueError", nullptr},
        {"TAN(INF)", "ValueError", nullptr},
        {"EXP(1000)", "OverflowError", nullptr},
        {"INT(\"3\")", "TypeError", nullptr},
        {"INT(INF)", "OverflowError", nullptr},
        {"INT(NAN)", "ValueError", nullptr},
        {"ABS(\"abc\")", "ValueError", nullptr},
        {"LEFT$(\"HELLO\",\"1.5\")", "ValueError", nullptr},
        {"LEFT$(\"HELLO\",INF)", "OverflowError", nullptr},
        {"CHR$(NAN)", "ValueError", nullptr},
        {"DEC(10)", "ValueError", nullptr},
        {"DEC(\"G\")", "ValueError", nullptr},
        {"DEC(\"0x\")", "ValueError", nullptr},
        {"HEX$(INF)", "OverflowError", nullptr},
        {"RND()", "ValueError",
         "Function RND requires exactly 1 argument: RND(x) where x>0, x=0, or x<0."},
        {"RND(1,2)", "ValueError",
         "Function RND requires exactly 1 argument: RND(x) where x>0, x=0, or x<0."},
        {"RND(\"X\")", "ValueError", "The argument for function RND must be a number (e.g., RND(1))."},
        {"PEEK(70000)", "ValueError", "The address must be an integer in the range 0-65535."},
        {"PEEK(-1)", "ValueError", "The address must be an integer in the range 0-65535."},
        {"PEEK(10^30)", "ValueError", "The address must be an integer in the range 0-65535."},
    };
    for (const auto& c : cases) {
        auto [kind, message] = error_of([&] { eval(c.expression); });
        EXPECT_EQ(kind, c.kind) << c.expression << ": " << message;
        if (c.message) {
            EXPECT_EQ(message, c.message) << c.expression;
        }
    }
}

TEST_P(Expression, StringLiterals) {
    // The splitter lets an unclosed literal run to the end of the line: its whole text counts.
    EXPECT_TRUE(same_value(eval("\"HELLO"), txt("HELLO")));
    EXPECT_TRUE(same_value(eval("\"AB\" + \"HELLO"), txt("ABHELLO")));
    EXPECT_TRUE(same_value(eval("\"\""), txt("")));
    // The "=" inside the quotes must not be taken for a comparison or a leftover token.
    EXPECT_TRUE(same_value(eval("\"A=B\""), txt("A=B")));
    // A single closed literal stays a text; a single unclosed one that reads as a number is one.
    EXPECT_TRUE(same_value(eval("\"5\""), txt("5")));
    EXPECT_TRUE(same_value(eval("\"12"), num(12)));
}

// Covers lists of no token or one token. An empty list is 0 and not the "Unexpected end of
// expression." error that 1+ gives.
TEST_P(Expression, EntryPointShortcuts) {
    EXPECT_TRUE(same_value(eval_tokens({}), num(0)));
    EXPECT_TRUE(same_value(eval_tokens({Token::integer(5)}), num(5)));
    EXPECT_TRUE(same_value(eval_tokens({Token(U"  7 ")}), num(7)));
    EXPECT_TRUE(same_value(eval_tokens({Token(U"1E3")}), num(1000)));
    // The caller's list is not changed by the stripping.
    TokenLine spaced = {Token(U" 2 "), Token(U"+"), Token(U" 3")};
    EXPECT_TRUE(same_value(eval_tokens(spaced), num(5)));
    EXPECT_EQ(spaced[0].text(), U" 2 ");
    // 400 nines exceed the largest double, which has 309 digits. An integer token of that size
    // must raise an error, unlike the text 1e400, which try_read_number reads as infinity.
    auto huge = BigInt::from_digits(std::string(400, '9'), 10);
    EXPECT_EQ(error_of([&] { eval_tokens({Token::integer(*huge)}); }).first,
              "OverflowError");
}

// Reading is enough to create: a scalar starts as 0 or an empty text, and an array gets eleven
// elements per dimension, indexes 0 to 10.
TEST_P(Expression, VariablesAndArraysAreCreatedOnFirstUse) {
    EXPECT_TRUE(same_value(eval("X"), num(0)));
    EXPECT_TRUE(interp_.scalar_vars.count(U"X"));
    EXPECT_TRUE(same_value(eval("name$"), txt("")));
    // The key is the first two letters in upper case, plus the $ of a text variable. Names that
    // agree in those share one variable.
    EXPECT_TRUE(interp_.scalar_vars.count(U"NA$"));
    // Stored under CO and read back as COUNT, so the value 7 proves the shortened key is used for
    // lookup and 7 + 1 gives 8.
    interp_.scalar_vars[U"CO"] = 7.0;
    EXPECT_TRUE(same_value(eval("COUNT + 1"), num(8)));

    EXPECT_TRUE(same_value(eval("A(3)"), num(0)));
    ASSERT_TRUE(interp_.array_vars.count(U"A"));
    EXPECT_EQ(interp_.array_vars.at(U"A").dims, std::vector<int64_t>{11});
    EXPECT_TRUE(same_value(eval("A$(3)"), txt("")));
    EXPECT_TRUE(interp_.array_vars.at(U"A$").is_string);
    EXPECT_EQ(error_of([&] { eval("A(11)"); }).second,
              "Index 11 is out of range for dimension 0 (0-10).");
    EXPECT_EQ(error_of([&] { eval("Q()"); }).second, "The array must have at least one dimension.");
    // An index may be a text or a fraction. Both terms use the same two-dimensional array M, so
    // its size must still be 11 by 11 afterwards.
    EXPECT_TRUE(same_value(eval("M(1,2) + M(\"3\", 2.7)"), num(0)));
    EXPECT_EQ(interp_.array_vars.at(U"M").dims, (std::vector<int64_t>{11, 11}));
    // Written directly into the array, so the read below shows that the order of the indexes
    // agrees between the expression and the storage.
    interp_.array_vars.at(U"M").set_value({3, 2}, 4.5);
    EXPECT_TRUE(same_value(eval("M(3, 2)"), num(4.5)));
    // SPC and TAB are PRINT's; elsewhere SPC(3) is an element of the array SP.
    EXPECT_TRUE(same_value(eval("SPC(3)"), num(0)));
    EXPECT_TRUE(interp_.array_vars.count(U"SP"));
}

TEST_P(Expression, UserFunctions) {
    // Entries hold the parameter name and the body's tokens. Putting them in directly bypasses DEF
    // FN.
    interp_.user_functions[U"FNA"] = {U"X", test::tokens_of("X*X")};
    interp_.user_functions[U"FNB"] = {U"Y", test::tokens_of("Y + X")};
    // A body may be a comparison; it yields 1 or 0, as the calls with 10 and 1 check further down.
    interp_.user_functions[U"FNC"] = {U"X", test::tokens_of("X > 5")};
    // The global X has the same name as FNA's parameter. A call must hide it only while the body
    // runs, so it still has to be 100 after the calls.
    interp_.scalar_vars[U"X"] = 100.0;
    EXPECT_TRUE(same_value(eval("FNA(2)"), num(4)));
    EXPECT_TRUE(same_value(eval("fna(3)"), num(9)));
    EXPECT_TRUE(same_value(eval("FN A(2)"), num(4)));
    EXPECT_TRUE(same_value(interp_.scalar_vars.at(U"X"), num(100)));
    // The body of FNB sees its own parameter and the global X, not FNA's parameter.
    EXPECT_TRUE(same_value(eval("FNA(FNB(1))"), num(101 * 101)));
    // FND has a parameter X of 1 and passes it to FNB, whose body adds X again. That X must be the
    // global 100, giving 1 + 100 = 101; seeing the caller's parameter would give 2.
    interp_.user_functions[U"FND"] = {U"X", test::tokens_of("FNB(X)")};
    EXPECT_TRUE(same_value(eval("FND(1)"), num(101)));
    EXPECT_TRUE(same_value(eval("FNC(10)"), num(1)));
    EXPECT_TRUE(same_value(eval("FNC(1)"), num(0)));
    // An unknown FN name reads the array FN.
    EXPECT_TRUE(same_value(eval("FNZ(1)"), num(0)));
    // The array key is cut to two letters like any other, so FNZ lands in FN.
    EXPECT_TRUE(interp_.array_vars.count(U"FN"));
    EXPECT_EQ(error_of([&] { eval("FNA 2"); }).second, "Expected '(' after function call 'FNA'.");
    EXPECT_EQ(error_of([&] { eval("FNA(2"); }).second, "Expected ')' after argument for function 'FNA'.");
    // A "," before the ")" is no call, on either path, also of a function whose body is
    // prepared (as DEF FN makes it); for an array it ends the index list.
    interp_.run_command(U"DEF FNP(X)=X*X");
    EXPECT_TRUE(same_value(eval("FNP(3)"), num(9)));
    EXPECT_EQ(error_of([&] { eval("FNP(2,)"); }).second, "Expected ')' after argument for function 'FNP'.");
    // The faulty call must be reported before the "=" is looked at, although the text resembles an
    // assignment to an array element.
    EXPECT_EQ(error_of([&] { eval("FNP(2,)=4"); }).second, "Expected ')' after argument for function 'FNP'.");
    EXPECT_TRUE(same_value(eval("FNZ(2,)"), num(0)));
}

// An expression evaluated again is read once; what it reads must follow the functions
// defined, defined again and removed since.
TEST_P(Expression, AnExpressionEvaluatedAgainFollowsTheFunctionsDefinedSince) {
    const TokenLine call = test::tokens_of("FNQ(2) + FN Q(3)");
    // Not a function yet: FNQ(2) is the element of the array FNQ, FN Q(3) is no expression.
    EXPECT_EQ(error_of([&] { eval_tokens(call); }).second, "Unexpected 'Q' after the expression.");
    interp_.user_functions[U"FNQ"] = {U"X", test::tokens_of("X*10")};
    // 2*10 + 3*10 = 50, with both spellings, FNQ and FN Q, reaching the new function.
    EXPECT_TRUE(same_value(eval_tokens(call), num(50)));
    // Defined again (as after NEW and a new DEF FN): the new body is called.
    interp_.user_functions.clear();
    interp_.user_functions[U"FNQ"] = {U"X", test::tokens_of("X+100")};
    // (2+100) + (3+100) = 205. A kept reference to the old body would still give 50.
    EXPECT_TRUE(same_value(eval_tokens(call), num(205)));
    // Removed again: an array element once more.
    interp_.user_functions.clear();
    EXPECT_TRUE(same_value(eval("FNQ(2)"), num(0)));
    EXPECT_TRUE(interp_.array_vars.count(U"FN"));
    // The same token list is back to its first result, so nothing read while FNQ was a function
    // may survive its removal.
    EXPECT_EQ(error_of([&] { eval_tokens(call); }).second, "Unexpected 'Q' after the expression.");
}

// Evaluation recurses, so its depth has to be limited before the native stack runs out. 150 levels
// must work and 5000 must end in a RecursionError that the program can report.
TEST_P(Expression, DeepNestingIsARunTimeError) {
    std::string deep = std::string(150, '(') + "1" + std::string(150, ')');
    EXPECT_TRUE(same_value(eval(deep), num(1)));
    std::string too_deep = std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_EQ(error_of([&] { eval(too_deep); }).first, "RecursionError");
    // Each sign is a level of its own, so the limit must count unary operators as well as
    // parentheses.
    EXPECT_EQ(error_of([&] { eval(std::string(5000, '-') + "1"); }).first, "RecursionError");
    // Powers group from the right, so every "^1" nests inside the one before it even though no
    // parenthesis is written.
    std::string chain = "2";
    for (int i = 0; i < 5000; ++i) chain += "^1";
    EXPECT_EQ(error_of([&] { eval(chain); }).first, "RecursionError");
    std::string nested_abs;
    for (int i = 0; i < 5000; ++i) nested_abs += "ABS(";
    // The closing parentheses are missing on purpose of the test's reach: the depth limit is met
    // long before the end of the text, so the error must be RecursionError and not the missing
    // ")".
    EXPECT_EQ(error_of([&] { eval(nested_abs + "1"); }).first, "RecursionError");
    // FNR calls itself with no end condition. The expression is short, so only a depth counted
    // across function calls can stop it.
    interp_.user_functions[U"FNR"] = {U"X", test::tokens_of("FNR(X)+1")};
    EXPECT_EQ(error_of([&] { eval("FNR(1)"); }).first, "RecursionError");
    // The depth is released after the error: evaluation works again.
    EXPECT_TRUE(same_value(eval(deep), num(1)));
}

TEST_P(Expression, ArgumentlessFunctions) {
    // A fixed clock makes the texts predictable. Fields are padded with zeros and separated by
    // blanks, the date in the order day, month, year.
    interp_.local_clock = [] {
        LocalTime t;
        t.year = 2025, t.month = 4, t.day = 3, t.hour = 7, t.minute = 5, t.second = 9;
        return t;
    };
    EXPECT_TRUE(same_value(eval("TIME$"), txt("07 05 09")));
    EXPECT_TRUE(same_value(eval("DATE$"), txt("03 04 2025")));
    // Only the year is set. The expected 01 01 comes from the defaults of LocalTime, and 987
    // checks that the year is padded to four digits.
    interp_.local_clock = [] {
        LocalTime t;
        t.year = 987;
        return t;
    };
    EXPECT_TRUE(same_value(eval("DATE$"), txt("01 01 0987")));

    interp_.current_print_col = 3;
    interp_.current_print_row = 5;
    // POS and XPOS both give the column and YPOS the row: 3 + 3*10 + 5*100 = 533.
    EXPECT_TRUE(same_value(eval("POS + XPOS * 10 + YPOS * 100"), num(533)));

    EXPECT_TRUE(same_value(eval("KEY$"), txt("")));  // no key callback
    std::u32string pending = U"A";
    // Hands out the key once and leaves an empty text behind, so the second KEY$ finds nothing.
    // The lambda refers to the local variable and must not be called after this test body ends.
    interp_.key_callback = [&pending] { return std::exchange(pending, U""); };
    EXPECT_TRUE(same_value(eval("KEY$"), txt("A")));
    EXPECT_TRUE(same_value(eval("KEY$"), txt("")));
    // POS takes the dummy argument other dialects require, and ignores it.
    EXPECT_TRUE(same_value(eval("POS(7)"), num(3)));
    EXPECT_TRUE(same_value(eval("POS(0) + 1"), num(4)));
}

// PEEK reads the memory_ object that the fixture passed to the interpreter, so poke and PEEK see
// the same bytes. The $ forms give two hex digits, 10 as 0A.
TEST_P(Expression, PeekAndInp) {
    memory_.poke(100, 10);
    memory_.poke(101, 0);
    EXPECT_TRUE(same_value(eval("PEEK(100)"), num(10)));
    EXPECT_TRUE(same_value(eval("PEEK$(100)"), txt("0A")));
    EXPECT_TRUE(same_value(eval("PEEK$(101)"), txt("00")));
    EXPECT_TRUE(same_value(eval("PEEK(\"100\")"), num(10)));
    interp_._out_port(0x1234, 255);
    EXPECT_TRUE(same_value(eval("INP$(%1234)"), txt("FF")));
    // Port numbers keep their low 16 bits: %1234 + 65536 is 70196, which is port %1234 again, and
    // -1 below is port 65535. PEEK differs and refuses addresses outside 0 to 65535.
    EXPECT_TRUE(same_value(eval("INP(%1234 + 65536)"), num(255)));
    interp_._out_port(0xFFFF, 9);
    EXPECT_TRUE(same_value(eval("INP(-1)"), num(9)));
    // Nothing was written to port 5, so it reads as 0.
    EXPECT_TRUE(same_value(eval("INP$(5)"), txt("00")));
    EXPECT_EQ(error_of([&] { eval("INP(%B8)"); }).first, "BasicShutdown");

    // An interpreter created without a memory map must answer PEEK with a BASIC error and not
    // reach through a missing object.
    TestInterpreter without_memory;
    EXPECT_EQ(error_of([&] { without_memory._eval_expr_from_tokens(test::tokens_of("PEEK(1)")); })
                  .first,
              "ValueError");
}

TEST_P(Expression, RandomNumbers) {
    random_seed(42);
    double first = std::get<double>(eval("RND(1)"));
    double second = std::get<double>(eval("RND(1)"));
    EXPECT_NE(first, second);
    // RND(0) repeats the last number without drawing, which is why asking twice gives the same
    // value.
    EXPECT_TRUE(same_value(eval("RND(0)"), num(second)));
    EXPECT_TRUE(same_value(eval("RND(0)"), num(second)));
    // After a reset there is no last number to repeat, so RND(0) draws one and remembers it.
    interp_.reset();
    double fresh = std::get<double>(eval("RND(0)"));
    EXPECT_NE(fresh, second);
    EXPECT_TRUE(interp_.last_rnd_value && *interp_.last_rnd_value == fresh);
    double reseeded = std::get<double>(eval("RND(-1)"));
    EXPECT_TRUE(reseeded >= 0 && reseeded < 1);
    EXPECT_EQ(interp_.last_rnd_value, reseeded);
    // A text that reads as a number is accepted, unlike RND("X") among the range errors.
    double from_text = std::get<double>(eval("RND(\"5\")"));
    EXPECT_EQ(interp_.last_rnd_value, from_text);
    for (int i = 0; i < 10000; ++i) {
        double d = random_draw();
        ASSERT_TRUE(d >= 0.0 && d < 1.0);
    }
    // The sensor draws from the same generator: a reading between two RND calls changes them.
    random_seed(7);
    eval("RND(1)");
    double undisturbed = std::get<double>(eval("RND(1)"));
    // The same seed repeats the sequence up to the first RND(1), so a different second number can
    // only come from the TIC in between.
    random_seed(7);
    eval("RND(1)");
    eval("TIC");
    EXPECT_NE(std::get<double>(eval("RND(1)")), undisturbed);
}

// --- Conversions ---

TEST(NumberReading, AcceptsWhatTheMachineReads) {
    // An empty expected value means that the text must be refused.
    struct Case {
        const char32_t* text;
        std::optional<double> expected;
    };
    // Underscores may stand only between digits: 1_0.2_5 is 10.25, but 1_.5 and 1__0 are refused.
    // Blanks around the number, including Unicode ones, are dropped, but a blank inside is not.
    // Values out of range are no failure: 1e400 reads as infinity and 1e-400 as 0.
    const Case cases[] = {
        {U"5", 5.0},           {U" 5.0 ", 5.0},       {U"-.5", -0.5},       {U"+1e3", 1000.0},
        {U"1E-2", 0.01},       {U"1_000", 1000.0},    {U"1_0.2_5", 10.25},  {U"5.", 5.0},
        {U"inf", HUGE_VAL},    {U"-Infinity", -HUGE_VAL}, {U"NaN", nan_value}, {U"1e400", HUGE_VAL},
        {U"1e-400", 0.0},      {U"\u0663", 3.0},      {U"\u00A05\u2028", 5.0},
        {U"", std::nullopt},   {U"abc", std::nullopt}, {U"1__0", std::nullopt},
        {U"_1", std::nullopt}, {U"1_", std::nullopt},  {U".", std::nullopt},   {U"1e", std::nullopt},
        {U"1 2", std::nullopt}, {U"0x10", std::nullopt}, {U"infinite", std::nullopt},
        {U"--1", std::nullopt}, {U"1_.5", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = try_read_number(c.text);
        std::string label = u32_to_utf8(c.text);
        // Must be an ASSERT: if only one side had a value, the comparison below would read an
        // empty optional.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << label;
        if (got) {
            EXPECT_TRUE(same_value(*got, *c.expected)) << label << " gave " << *got;
        }
    }
}

// A number is cut towards zero, -2.9 to -2, whereas a text must already be a whole number, so
// "12.5" is refused. Results such as 10^20 go beyond 64 bits and must stay exact.
TEST(IntegerReading, ExactAndUnbounded) {
    EXPECT_EQ(read_integer(num(-2.9)).to_string(), "-2");
    EXPECT_EQ(read_integer(num(1e20)).to_string(), "100000000000000000000");
    EXPECT_EQ(read_integer(txt(" -007 ")).to_string(), "-7");
    EXPECT_EQ(read_integer(txt("1_000")).to_string(), "1000");
    EXPECT_EQ(read_integer(txt("123456789012345678901234567890")).to_string(),
              "123456789012345678901234567890");
    for (const char* bad : {"12.5", "", "abc", "1__0", "0x10", "+"})
        EXPECT_EQ(error_of([&] { read_integer(txt(bad)); }).first, "ValueError") << bad;
    EXPECT_EQ(error_of([&] { read_integer(num(inf)); }).first, "OverflowError");
    EXPECT_EQ(error_of([&] { read_integer(num(nan_value)); }).first, "ValueError");
}

TEST(HexConversions, ReadAndWrite) {
    EXPECT_EQ(read_hex(U"ff").to_string(), "255");
    EXPECT_EQ(read_hex(U" 0X_F_F ").to_string(), "255");
    EXPECT_EQ(read_hex(U"-1f").to_string(), "-31");
    EXPECT_EQ(read_hex(U"FFFFFFFFFFFFFFFFFFFF").to_string(), "1208925819614629174706175");
    // A prefix without digits and an underscore at either end or doubled are refused. An
    // underscore directly after the prefix is allowed, as 0X_F_F above shows.
    for (const char32_t* bad : {U"", U"0x", U"g", U"1__f", U"_1", U"0x1_"})
        EXPECT_EQ(error_of([&] { read_hex(bad); }).first, "ValueError") << u32_to_utf8(bad);
    EXPECT_EQ(hex_text(BigInt(0)), U"0");
    EXPECT_EQ(hex_text(BigInt(-255)), U"-FF");
    // The magnitude 2^63 does not fit a signed 64-bit integer, so writing this value by simply
    // negating it would overflow.
    EXPECT_EQ(hex_text(BigInt(std::numeric_limits<int64_t>::min())), U"-8000000000000000");
    // 1e300 needs 997 bits; at four bits a digit that rounds up to 250 digits.
    EXPECT_EQ(hex_text(BigInt::from_double(1e300)).size(), 250u);
    EXPECT_EQ(hex_text(*BigInt::from_digits("1208925819614629174706175", 10)), U"FFFFFFFFFFFFFFFFFFFF");
}

// Positions count from 0 and the end is not included. A negative position has the length added, so
// -2 in HELLO is 3 and gives LO. Positions still outside the text are moved to its edge, and a
// start at or after the end gives an empty text.
TEST(SliceRule, NegativePositionsCountFromTheEnd) {
    const std::u32string s = U"HELLO";
    EXPECT_EQ(slice_text(s, 1, 3), U"EL");
    EXPECT_EQ(slice_text(s, -2, std::nullopt), U"LO");
    EXPECT_EQ(slice_text(s, std::nullopt, -1), U"HELL");
    EXPECT_EQ(slice_text(s, -10, 10), U"HELLO");
    EXPECT_EQ(slice_text(s, 3, 2), U"");
    EXPECT_EQ(slice_text(U"", 0, 5), U"");
}

TEST(BigIntLowBits, WrapsLikeARegister) {
    // Negative values appear in two's complement, so -1 has all sixteen low bits set.
    EXPECT_EQ(BigInt(-1).low_bits() & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(BigInt(65536 + 0x90).low_bits() & 0xFFFF, 0x90u);
    // 2^64 + 5 and -(2^64) + 5 keep their low bits.
    EXPECT_EQ(BigInt::from_digits("18446744073709551621", 10)->low_bits(), 5u);
    // The third argument makes the number negative: -(2^64 - 5) is -(2^64) + 5, whose low 64 bits
    // are 5.
    EXPECT_EQ(BigInt::from_digits("18446744073709551611", 10, true)->low_bits(), 5u);
    // saturated_int64 stops at the largest value where low_bits would wrap.
    EXPECT_EQ(BigInt::from_digits("99999999999999999999", 10)->saturated_int64(),
              std::numeric_limits<int64_t>::max());
}

}  // namespace
}  // namespace vornix
