// FOR records as NEXT reads them, and FOR's syntax and type errors.
#include "basic/errors.h"
#include "execution_test_support.h"

namespace vornix::test {
namespace {

// An empty fixture, so these tests get their own suite name while the interpreter `in` and load()
// come from ExecutionFixture.
class ForStatementTest : public ExecutionFixture {};

TEST_F(ForStatementTest, RecordsTheLoopAsNextNeedsIt) {
    struct Case {
        const char* command;
        // The end and the step are read back from the record, but the start is read from the loop
        // variable, where FOR stores it.
        double start, end, step;
        bool skip;
    };
    // The third row counts down, so 10 is not past the end 1 and the loop runs. The last row has
    // STEP with nothing after it, which is accepted and recorded as step 0.
    const Case cases[] = {
        {"FOR I = 1 TO 3", 1, 3, 1, false},
        {"FOR I = 5 TO 1", 5, 1, 1, true},
        {"FOR I = 10 TO 1 STEP -3", 10, 1, -3, false},
        {"FOR I = 1 TO 1", 1, 1, 1, false},
        {"FOR I = 1 TO 5 STEP", 1, 5, 0, false},
    };
    load("10 A=1\n20 A=2");
    in.current_line_idx = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // With an empty stack for each case, size 1 and back() speak of the record that this case
        // pushed.
        in.for_loop_stack.clear();
        auto line = text_to_lines(utf8_to_u32(std::string("20 ") + c.command)).at(0);
        // The 2 and the false are passed straight in and must come back as cmd_part_index and
        // in_context.
        in._handle_for_loop(line.tokens, line, 2, false);
        ASSERT_EQ(in.for_loop_stack.size(), 1u);
        const ForRecord& r = in.for_loop_stack.back();
        EXPECT_EQ(r.variable_name, U"I");
        EXPECT_EQ(r.loop_start_line_idx, 1);
        EXPECT_EQ(r.for_line_number, std::optional<int64_t>(20));
        EXPECT_EQ(r.cmd_part_index, 2);
        EXPECT_EQ(r.end_value, c.end);
        EXPECT_EQ(r.step_value, c.step);
        EXPECT_EQ(r.skip_loop, c.skip);
        EXPECT_FALSE(r.in_context);
        EXPECT_EQ(std::get<double>(in.scalar_vars.at(U"I")), c.start);
    }
}

TEST_F(ForStatementTest, InsideABranchTheRecordHoldsThePositionInTheBranch) {
    load("10 IF 1 THEN A=1: FOR I = 1 TO 3: NEXT I");
    std::vector<int64_t> sorted{10};
    in._execute_single_line_commands(in.program_lines.at(10), sorted);
    in._execute_next_then_command(sorted);  // A=1
    in._execute_next_then_command(sorted);  // FOR
    ASSERT_EQ(in.for_loop_stack.size(), 1u);
    EXPECT_TRUE(in.for_loop_stack.back().in_context);
    // The position counts the commands of the branch from 0: A=1 is 0 and FOR is 1.
    EXPECT_EQ(in.for_loop_stack.back().cmd_part_index, 1);
}

TEST_F(ForStatementTest, MalformedLoopsFailBeforeAnythingIsSet) {
    const std::pair<const char*, const char*> cases[] = {
        {"FOR I = 1", "Invalid syntax in FOR statement."},
        {"FOR I 1 TO 3", "Invalid syntax in FOR statement."},
        {"FOR I = 1 TO \"x\"", "Type mismatch in FOR statement: numbers expected."},
    };
    for (const auto& [command, message] : cases) {
        SCOPED_TRACE(command);
        in.scalar_vars.clear();
        auto line = text_to_lines(utf8_to_u32(std::string("10 ") + command)).at(0);
        try {
            in._handle_for_loop(line.tokens, line, 0, false);
            // ADD_FAILURE does not leave the test, so the two state checks after the catch still
            // run for this case.
            ADD_FAILURE() << "no error";
        } catch (const BasicError& e) {
            EXPECT_EQ(e.message(), message);
        }
        EXPECT_TRUE(in.for_loop_stack.empty());
        EXPECT_TRUE(in.scalar_vars.empty());
    }
}

}  // namespace
}  // namespace vornix::test
