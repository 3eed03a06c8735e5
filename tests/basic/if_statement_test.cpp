// IF branches as line steps: one step per command and one to end the branch; nested
// branches stack; a branch that is a line number jumps and drops every branch.
#include "execution_test_support.h"

namespace vornix::test {
namespace {

class IfStatementTest : public ExecutionFixture {};

TEST_F(IfStatementTest, ABranchOfThreeCommandsTakesFourLineSteps) {
    load("10 IF 1 THEN A=1: B=2: C=3\n20 D=4");
    std::vector<int64_t> sorted{10, 20};
    EXPECT_TRUE(in._execute_single_line_commands(in.program_lines.at(10), sorted));
    ASSERT_TRUE(in.then_context.has_value());
    EXPECT_EQ(in.then_context->commands->size(), 3u);
    int steps = 0;
    while (in.then_context) {
        EXPECT_FALSE(in._execute_next_then_command(sorted));
        ++steps;
    }
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(in.scalar_vars.size(), 3u);
}

TEST_F(IfStatementTest, NestedBranchesStackAndTheOuterOneGoesOn) {
    load("10 IF 1 THEN IF 1 THEN A=1: B=2");
    std::vector<int64_t> sorted{10};
    in._execute_single_line_commands(in.program_lines.at(10), sorted);
    EXPECT_FALSE(in._execute_next_then_command(sorted));  // the inner IF opens its branch
    EXPECT_EQ(in.then_context_stack.size(), 1u);
    EXPECT_EQ(in.then_context->commands->size(), 2u);
    while (in.then_context) in._execute_next_then_command(sorted);
    EXPECT_TRUE(in.then_context_stack.empty());
}

TEST_F(IfStatementTest, ALineNumberBranchJumpsAndDropsEveryBranch) {
    load("10 IF 1 THEN IF 1 THEN 30 ELSE 20\n20 A=1\n30 A=2");
    std::vector<int64_t> sorted{10, 20, 30};
    in._execute_single_line_commands(in.program_lines.at(10), sorted);
    EXPECT_TRUE(in._execute_next_then_command(sorted));
    EXPECT_EQ(in.current_line_idx, 2);
    EXPECT_FALSE(in.then_context.has_value());
    EXPECT_TRUE(in.then_context_stack.empty());
}

}  // namespace
}  // namespace vornix::test

namespace vornix::test {
namespace {

// Each nested IF of a line looks for its ELSE through the rest of the line, so a typed line
// (which no program image bounds) of many nested IFs would take time growing with the
// square of its length: the nesting of one line is bounded, with its own error, in direct
// mode and in a program alike.
TEST_F(IfStatementTest, TheNestingOfIfsInOneLineIsBounded) {
    const auto nested = [](int count, const std::string& last) {
        std::string line;
        for (int i = 0; i < count; ++i) line += "IF 1 THEN ";
        return line + last;
    };
    const std::string too_deep = "IF statements nested too deeply (more than 4096 levels).";
    struct Case {
        int count;
        const char* last;
        std::string output;
    };
    const Case cases[] = {
        {4096, "PRINT 1", " 1\n"},
        {4096, "PRINT 1 ELSE PRINT 2", " 1\n"},
        {4097, "PRINT 1", "ERROR: " + too_deep + "\n"},
        {20000, "PRINT 1", "ERROR: " + too_deep + "\n"},
        {200000, "PRINT 1 ELSE PRINT 2", "ERROR: " + too_deep + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        in.run_command(nested(c.count, c.last));
        EXPECT_EQ(take_output(), c.output);
        EXPECT_FALSE(in.then_context.has_value());
        EXPECT_TRUE(in.then_context_stack.empty());
    }
    // ELSE closes a nested IF, so a chain of IF ... ELSE IF ... nests nothing.
    std::string chain;
    for (int i = 0; i < 2000; ++i) chain += "IF 0 THEN PRINT 0 ELSE ";
    in.run_command(chain + "PRINT 2");
    EXPECT_EQ(take_output(), " 2\n");
    EXPECT_EQ(run("10 " + nested(4097, "PRINT 1")),
              "ERROR on line 10 (type: RecursionError): " + too_deep + "\n");
}

}  // namespace
}  // namespace vornix::test
