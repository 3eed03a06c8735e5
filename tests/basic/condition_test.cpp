#include <gtest/gtest.h>

#include "basic/expression_evaluator.h"
#include "basic/random.h"
#include "eval_test_support.h"

namespace vornix {
namespace {

using test::error_of;
using test::same_value;
using test::tokens_of;

class Condition : public test::EvalPathFixture {};
INSTANTIATE_TEST_SUITE_P(BothPaths, Condition, ::testing::Values(test::EvalPath::Prepared, test::EvalPath::General),
                         test::eval_path_name);

struct CondCase {
    const char* condition;
    bool expected;
};

TEST_P(Condition, ConnectivesGroupAndNegate) {
    interp_.scalar_vars[U"A"] = 1.0;
    interp_.scalar_vars[U"B"] = 5.0;
    interp_.scalar_vars[U"C"] = 0.0;
    const CondCase cases[] = {
        // AND binds tighter than OR.
        {"A = 1 OR B = 2 AND C = 3", true},
        {"(A = 1 OR B = 2) AND C = 3", false},
        {"A = 2 OR B = 5 AND C = 0", true},
        {"NOT A = 1", false},
        {"NOT NOT A = 1", true},
        {"NOT A = 2 AND B = 5", true},
        {"(A + 1) * 2 = 4", true},
        {"((A = 1))", true},
        {"(A = 1) AND (B = 5)", true},
        // The first "=" splits; the right side 1 = 2 is a condition worth 0.
        {"C = 1 = 2", true},
        {"A", true},
        {"C", false},
        {"a = 1 and b = 5", true},
    };
    for (const auto& c : cases) EXPECT_EQ(cond(c.condition), c.expected) << c.condition;
}

TEST_P(Condition, ComparesNumbersTextsAndMixedPairs) {
    interp_.scalar_vars[U"A$"] = std::u32string(U"abc");
    interp_.scalar_vars[U"T$"] = std::u32string(U"10");
    interp_.scalar_vars[U"Z$"] = std::u32string(U"0");
    interp_.scalar_vars[U"N"] = 0.001;
    const CondCase cases[] = {
        {"A$ = \"ABC\"", false},
        {"A$ = \"abc\"", true},
        {"\"10\" < \"9\"", true},
        {"\"AB\" < \"ABC\"", true},
        {"\"B\" > \"ABC\"", true},
        {"T$ < 9", false},        // the text 10 reads as the number 10
        {"9 < T$", true},
        {"5 = \"5\"", true},
        {"5 = \" 5.0 \"", true},
        {"5 = \"X\"", false},
        {"5 <> \"X\"", true},
        {"5 < \"X\"", true},      // the text 5 sorts before X
        {"2.5 > \"A\"", false},   // 2.5 sorts before A
        {"-12 < \"-2\"", true},   // read as numbers
        {"12 < \"1X\"", true},    // the texts 12 and 1X: "2" sorts before "X"
        {"2 > \"1X\"", true},
        {"NAN = NAN", false},
        {"NAN <> NAN", true},
        {"NAN < 1", false},
        {"INF > 10^300", true},
        {"1 <= 1", true},
        {"1 >= 2", false},
        {"N", true},
        {"Z$", true},             // a text that is not empty
        {"E$", false},
    };
    for (const auto& c : cases) EXPECT_EQ(cond(c.condition), c.expected) << c.condition;
}

TEST_P(Condition, ErrorsOfIfAreWrapped) {
    struct Case {
        const char* condition;
        const char* message;
    };
    const Case cases[] = {
        {"A =", "Error in logical expression: Missing operand in comparison: A ="},
        {"= 5", "Error in logical expression: Missing operand in comparison: = 5"},
        {"A = 1 AND", "Error in logical expression: Expected expression in condition."},
        {"", "Error in logical expression: Expected expression in condition."},
        {"()", "Error in logical expression: Expected expression in condition."},
        {"A = 1 OR OR B = 2", "Error in logical expression: Expected expression in condition."},
        {"1/0 = 1", "Error in logical expression: Division by zero."},
        {"(A = 1", "Error in logical expression: Missing ')' in condition."},
        {"(A = 1) + 1 = 2",
         "Error in logical expression: Expected ')', found 'None' after parenthesized expression."},
        // A ")" that closes nothing leaves the rest unread, which is an error, not dropped.
        {"A = 1 ) OR B = 2", "Error in logical expression: Unexpected ')' after the expression."},
        {"A = 2 ) OR B = 5", "Error in logical expression: Unexpected ')' after the expression."},
        // A side of a comparison is one expression: what it cannot read is named.
        {"A = 1 B", "Error in logical expression: Unexpected 'B' after the expression."},
        {"A = 1 NOT 5", "Error in logical expression: Unexpected 'NOT' after the expression."},
    };
    for (const auto& c : cases) {
        auto [kind, message] = error_of([&] { cond(c.condition); });
        EXPECT_EQ(kind, "ValueError") << c.condition;
        EXPECT_EQ(message, c.message) << c.condition;
    }
    // A type error of a side also becomes a ValueError of the condition.
    EXPECT_EQ(error_of([&] { cond("\"A\" + 1 = 2"); }).first, "ValueError");
}

TEST_P(Condition, ShutdownInsideAConditionIsNoError) {
    auto [kind, message] = error_of([&] { cond("INP(%B8) = 0"); });
    EXPECT_EQ(kind, "BasicShutdown");
    EXPECT_EQ(message, "System shutdown via power strobe port $B8.");
    // The entry point passes it on as well.
    EXPECT_EQ(error_of([&] { eval_tokens(tokens_of("INP(%BF) = 0")); }).first,
              "BasicShutdown");
}

TEST_P(Condition, ExpressionsWithComparisonsYieldOneOrZero) {
    interp_.scalar_vars[U"A"] = 2.0;
    interp_.scalar_vars[U"B"] = 2.0;
    EXPECT_TRUE(same_value(eval_tokens(tokens_of("A = B")), 1.0));
    EXPECT_TRUE(same_value(eval_tokens(tokens_of("A <> B")), 0.0));
    // A comparison nested anywhere hands the whole list to the condition evaluator, whose
    // first "=" splits inside the parentheses; the arithmetic retry stops at that "=".
    EXPECT_EQ(error_of([&] { eval_tokens(tokens_of("(A = B) + 1")); }).second,
              "Expected ')', found '=' after parenthesized expression.");
    // The function parameter is seen on both sides of a comparison in its body.
    interp_.scalar_vars[U"X"] = 100.0;
    interp_.user_functions[U"FNA"] = {U"X", tokens_of("X > 5")};
    EXPECT_TRUE(same_value(eval_tokens(tokens_of("FNA(10)")), 1.0));
    EXPECT_TRUE(same_value(eval_tokens(tokens_of("FNA(1)")), 0.0));
}

TEST_P(Condition, BothSidesOfAConnectiveAreAlwaysEvaluated) {
    random_seed(3);
    cond("RND(1) >= 0 OR RND(1) > 0.5");
    double after_two = *interp_.last_rnd_value;
    random_seed(3);
    eval_tokens(tokens_of("RND(1)"));
    double second = std::get<double>(eval_tokens(tokens_of("RND(1)")));
    EXPECT_EQ(after_two, second);
}

}  // namespace
}  // namespace vornix
