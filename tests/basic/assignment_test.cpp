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

// A text given to a variable that holds one takes the old text's place, and the old text's
// storage serves the texts built later: no variable may end up sharing or losing characters,
// whether it is given itself, a piece of itself, or a text joined from it.
TEST_F(AssignmentTest, TextsGivenToTextVariablesKeepTheirOwnCharacters) {
    struct Case {
        const char* program;
        const char* output;
    };
    const Case cases[] = {
        {"10 A$ = \"HELLO\": A$ = A$: PRINT A$", "HELLO\n"},
        {"10 A$ = \"HELLO\": A$ = MID$(A$, 2, 3): PRINT A$", "ELL\n"},
        {"10 A$ = \"HELLO\": A$ = RIGHT$(A$, 2) + A$ + LEFT$(A$, 1): PRINT A$", "LOHELLOH\n"},
        {"10 A$ = \"HELLO\": B$ = \"XY\": B$ = A$ + B$: PRINT B$: B$ = B$ + B$: PRINT B$; A$",
         "HELLOXY\nHELLOXYHELLOXYHELLO\n"},
        {"10 E$ = \"\": C$ = \"OLD\": C$ = E$ + E$: PRINT \"[\"; C$; \"]\"; LEN(C$)", "[] 0\n"},
        {"10 C$ = \"OLD\": C$ = LEFT$(E$, 3) + RIGHT$(E$, 0) + MID$(E$, 1, 1): PRINT \"[\"; C$; \"]\"", "[]\n"},
        {"10 FOR I = 1 TO 3: D$ = STR$(I * 1000) + D$: NEXT I: PRINT D$: D$ = STR$(D$): PRINT D$",
         " 3000 2000 1000\n 3000 2000 1000\n"},
        // The texts of three variables built again and again from one another.
        {"10 FOR I = 1 TO 40: A$ = STR$(I) + \"A\": B$ = A$ + \"B\": C$ = B$ + A$ + C$: C$ = LEFT$(C$, 20): NEXT I\n"
         "20 PRINT A$; \"/\"; B$; \"/\"; C$",
         " 40A/ 40AB/ 40AB 40A 39AB 39A 3\n"},
        // A number given to a text variable, and a text to it again.
        {"10 A$ = \"LONGER TEXT\": A$ = LEN(A$): PRINT A$: A$ = STR$(A$) + \"!\": PRINT A$", " 11\n 11!\n"},
        {"10 A$ = \"HELLO\": A$ = MID$(A$, 2)",
         "ERROR on line 10 (type: IndexError): list index out of range\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(run(c.program), c.output);
    }
}

// A text that would pass the bound is refused with its message, and the variable keeps the
// text it held.
TEST_F(AssignmentTest, ATextBeyondTheBoundIsRefusedAndTheVariableKeepsItsText) {
    const std::string report =
        "ERROR on line 30 (type: MemoryError): The text is too long: a text holds at most 16777216 characters.\n";
    const char* joins[] = {"B$ = A$ + \"X\"", "B$ = LEFT$(A$, 1) + A$", "B$ = A$ + B$", "B$ = B$ + A$"};
    for (const char* join : joins) {
        SCOPED_TRACE(join);
        const std::string program = std::string("10 A$ = \"X\": FOR I = 1 TO 24: A$ = A$ + A$: NEXT I\n") +
                                    "20 B$ = \"KEPT\"\n30 " + join + "\n";
        EXPECT_EQ(run(program), report);
        EXPECT_EQ(std::get<std::u32string>(in.scalar_vars.at(U"B$")), U"KEPT");
        EXPECT_EQ(std::get<std::u32string>(in.scalar_vars.at(U"A$")).size(), TestInterpreter::MAX_TEXT_LENGTH);
    }
    EXPECT_EQ(run("10 A$ = \"X\": FOR I = 1 TO 24: A$ = A$ + A$: NEXT I\n20 B$ = LEFT$(A$, 16777215) + \"Y\"\n"
                  "30 PRINT LEN(B$); RIGHT$(B$, 2)"),
              " 16777216XY\n");
}

}  // namespace
}  // namespace vornix::test
