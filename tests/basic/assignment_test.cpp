// Assignment as the variable maps hold it: no type test for scalars, arrays created on
// first use and kept when the element write fails.
#include "basic/errors.h"
#include "execution_test_support.h"

namespace vornix::test {
namespace {

class AssignmentTest : public ExecutionFixture {};

TEST_F(AssignmentTest, ScalarsTakeTheValueAsItCame) {
    in.run_command("A$ = 5");
    in.run_command("A = \"text\"");
    in.run_command("LET COUNT = 1");
    EXPECT_EQ(std::get<double>(in.scalar_vars.at(U"A$")), 5.0);
    EXPECT_EQ(std::get<std::u32string>(in.scalar_vars.at(U"A")), U"text");
    EXPECT_EQ(std::get<double>(in.scalar_vars.at(U"CO")), 1.0);
}

TEST_F(AssignmentTest, AnUndimensionedArrayIsCreatedWithBoundTenAndKeptOnFailure) {
    in.run_command("C(2, 4) = 1");
    EXPECT_EQ(in.array_vars.at(U"C").dims, (std::vector<int64_t>{11, 11}));
    in.run_command("B(11) = 1");
    EXPECT_EQ(take_output(), "ERROR: Index 11 is out of range for the last dimension (0-10).\n");
    ASSERT_TRUE(in.array_vars.contains(U"B"));
    EXPECT_EQ(in.array_vars.at(U"B").dims, (std::vector<int64_t>{11}));
    in.run_command("N$(1) = 5");
    EXPECT_EQ(take_output(), "ERROR: Cannot assign a number to a string array.\n");
    EXPECT_TRUE(in.array_vars.at(U"N$").is_string);
}

}  // namespace
}  // namespace vornix::test
