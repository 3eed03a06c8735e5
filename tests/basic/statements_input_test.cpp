// INPUT: what the input callback is asked, and how its answers are stored.
#include "statements_support.h"

namespace vornix::test {
namespace {

class InputStatement : public StatementFixture {};

TEST_F(InputStatement, ThePromptAndTheVariablesGoToTheCallback) {
    // Each inner list answers one INPUT statement, with one value for each of its variables.
    answers_ = {{Value(U"Ann")}, {Value(U"12"), Value(U"hello")}, {Value(U"7")}};
    run_program("10 INPUT \"Name\"; N$\n20 INPUT A, B$\n30 X = 4: INPUT X * 2; Q\n40 PRINT N$; A; B$; Q\n");
    ASSERT_EQ(prompts_.size(), 3u);
    EXPECT_EQ(prompts_[0], std::optional<Value>(Value(U"Name")));
    EXPECT_EQ(prompts_[1], std::nullopt);
    // The prompt may be an expression: with X = 4 the callback gets the number 8, not its text. An
    // INPUT without a prompt passes no value at all.
    EXPECT_EQ(prompts_[2], std::optional<Value>(Value(8.0)));
    ASSERT_EQ(asked_[0].size(), 1u);
    EXPECT_EQ(asked_[0][0].name, U"N$");
    EXPECT_TRUE(asked_[0][0].is_string);
    ASSERT_EQ(asked_[1].size(), 2u);
    EXPECT_EQ(asked_[1][0].name, U"A");
    EXPECT_FALSE(asked_[1][0].is_string);
    EXPECT_EQ(asked_[1][1].name, U"B$");
    EXPECT_EQ(output_, "Ann 12hello 7\n");
    EXPECT_EQ(std::get<double>(interp_.scalar_vars.at(U"A")), 12.0);
}

TEST_F(InputStatement, ArrayElementsAndNumberAnswers) {
    // A numeric variable takes a number as it is, or a text that reads as one, blanks and exponent
    // included: " 2.5e1 " is stored as 25.
    answers_ = {{Value(0.0), Value(U" 2.5e1 "), Value(U"x")}};
    run_program("10 INPUT X(2), Y(1, 3), S$(4)\n");
    EXPECT_EQ(output_, "");
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0][0].name, U"X");
    const BasicArray& x = interp_.array_vars.at(U"X");
    // INPUT into an array that was never dimensioned creates it with 11 elements, indices 0 to 10.
    EXPECT_EQ(x.dims, std::vector<int64_t>{11});
    EXPECT_EQ(x.get_value({2}), Value(0.0));
    EXPECT_EQ(interp_.array_vars.at(U"Y").get_value({1, 3}), Value(25.0));
    EXPECT_EQ(interp_.array_vars.at(U"S$").get_value({4}), Value(U"x"));
}

TEST_F(InputStatement, AnInputEndedEarlyStoresOnlyWhatWasAnswered) {
    answers_ = {{Value(U"1")}};
    run_program("5 B = 5: C = 6\n10 INPUT A, B, C\n20 PRINT A; B; C\n");
    EXPECT_EQ(output_, " 1 5 6\n");
}

TEST_F(InputStatement, Failures) {
    answers_ = {{Value(U"1"), Value(U"abc"), Value(U"3")}};
    run_program("10 INPUT A, B, C\n");
    EXPECT_EQ(output_, "ERROR on line 10 (type: ValueError): Cannot convert 'abc' to a number.\n");
    // Answers are converted and stored one at a time, so A keeps its value when B fails, and C is
    // never reached.
    EXPECT_EQ(std::get<double>(interp_.scalar_vars.at(U"A")), 1.0);
    EXPECT_FALSE(interp_.scalar_vars.contains(U"C"));

    output_.clear();
    run_program("10 INPUT \"Age\";\n");
    EXPECT_EQ(output_, "ERROR on line 10 (type: ValueError): Missing variable name in INPUT.\n");

    // Without a callback every answer is the empty text, which no number reads as.
    interp_.input_callback = nullptr;
    output_.clear();
    run_program("10 INPUT A$\n20 PRINT \"[\"; A$; \"]\"\n30 INPUT N\n");
    EXPECT_EQ(output_, "[]\nERROR on line 30 (type: ValueError): Cannot convert '' to a number.\n");
}

}  // namespace
}  // namespace vornix::test
