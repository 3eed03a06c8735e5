// Lines typed in interactive mode: program edits, direct commands, RUN and CONT handed to
// the window, direct GOTO and GOSUB starting the program, STOP's resume position kept.
#include "basic/errors.h"
#include "execution_test_support.h"

namespace vornix::test {
namespace {

// Lines are typed through run_command on the fixture's interpreter. Each test gets a new fixture,
// so stored lines, variables and callbacks do not carry over from one test to the next.
class DirectModeTest : public ExecutionFixture {
protected:
    // The numbers come out in the order program_lines is walked, so expecting {5, 10} after 10 was
    // typed first also checks that the program is kept in number order.
    std::vector<int64_t> line_numbers() {
        std::vector<int64_t> numbers;
        for (const auto& [number, line] : in.program_lines) numbers.push_back(number);
        return numbers;
    }
};

TEST_F(DirectModeTest, NumberedLinesAreStoredReplacedAndDeleted) {
    int editor_updates = 0;
    in.update_editor_callback = [&] { ++editor_updates; };
    in.run_command("10 PRINT 1");
    in.run_command("5 A=1");
    in.run_command("10 PRINT 2");
    EXPECT_EQ(line_numbers(), (std::vector<int64_t>{5, 10}));
    EXPECT_EQ(in.program_lines.at(10).to_text(), U"10 PRINT 2");
    in.run_command("10");
    in.run_command("20");  // no such line: nothing deleted, the editor is still refreshed
    EXPECT_EQ(line_numbers(), (std::vector<int64_t>{5}));
    // Three stored lines and two bare numbers make five refreshes, one for each edit whether it
    // adds, replaces, deletes or finds nothing.
    EXPECT_EQ(editor_updates, 5);
    EXPECT_EQ(take_output(), "");
    EXPECT_FALSE(in._is_running);
}

TEST_F(DirectModeTest, DirectCommandsRunWithTheProgramsVariables) {
    // NEXT has to jump back inside the typed line, which is not part of the stored program.
    in.run_command("FOR I=1 TO 3: PRINT I: NEXT I");
    EXPECT_EQ(take_output(), " 1\n 2\n 3\n");
    in.run_command("   ");
    // Both PRINTs belong to the taken branch. then_context must be empty once the line is done, or
    // the state of this IF would remain for the next typed line.
    in.run_command("IF 1 THEN PRINT 1: PRINT 2");
    EXPECT_EQ(take_output(), " 1\n 2\n");
    EXPECT_FALSE(in.then_context.has_value());
    EXPECT_FALSE(in._is_running);
}

TEST_F(DirectModeTest, ErrorsAreReportedWithTheirMessageAlone) {
    const std::pair<const char*, const char*> cases[] = {
        {"GOTO 999", "ERROR: Line 999 does not exist.\n"},
        {"GOSUB", "ERROR: GOSUB missing target line number.\n"},
        {"GOSUB 500", "ERROR: Line 500 for GOSUB does not exist.\n"},
        {"RETURN", "ERROR: RETURN without GOSUB.\n"},
        {"NEXT", "ERROR: NEXT without FOR.\n"},
        {"FOR I=1 TO 2: FOR J=1 TO 2: NEXT K", "ERROR: Variable mismatch in FOR-NEXT: expected NEXT J, found NEXT K\n"},
        {"ON 1 GOTO 998", "ERROR: Line 998 for ON/GOTO does not exist.\n"},
        {"ON 1.5 GOSUB 997.5", "ERROR: Line 997.5 for ON/GOSUB does not exist.\n"},
        {"ON X PRINT", "ERROR: Invalid ON syntax: missing GOTO or GOSUB.\n"},
        {"ON ERROR GOTO 500", "ERROR: Line 500 does not exist.\n"},
        {"IF X GOTO 100", "ERROR: Invalid IF syntax: missing 'THEN' keyword.\n"},
        {"IF 1 THEN 300", "ERROR: Target line 300 does not exist.\n"},
        {"LET X", "ERROR: Invalid syntax in assignment statement.\n"},
        {"= 5", "ERROR: list index out of range\n"},
        {"FOR I 1 TO 3", "ERROR: Invalid syntax in FOR statement.\n"},
        {"FOR I = 1, 3", "ERROR: Invalid syntax in FOR statement.\n"},
        {"B() = 1", "ERROR: The array must have at least one dimension.\n"},
        {"FROB 1", "ERROR: Unknown command or syntax error: 'FROB'\n"},
    };
    in.run_command("10 PRINT 10");
    for (const auto& [typed, expected] : cases) {
        SCOPED_TRACE(typed);
        in.run_command(typed);
        EXPECT_EQ(take_output(), expected);
        EXPECT_FALSE(in._is_running);
    }
}

TEST_F(DirectModeTest, RunAndContAreHandedToTheWindow) {
    std::vector<std::optional<int64_t>> runs;
    int continues = 0;
    in.run_program_callback = [&](std::optional<int64_t> start) { runs.push_back(start); };
    in.continue_program_callback = [&] { ++continues; };
    in.run_command("RUN 50");
    in.run_command("RUN");
    in.run_command("RUN 49.7");
    in.run_command("RUN X");
    EXPECT_EQ(runs, (std::vector<std::optional<int64_t>>{50, std::nullopt, 49}));
    EXPECT_EQ(take_output(), "Invalid line number.\n");

    in.run_command("CONT");
    EXPECT_EQ(take_output(), "Can't continue.\n");
    in.run_command("STOP");
    EXPECT_TRUE(in.cont_is_possible);
    in.run_command("CONT");
    EXPECT_EQ(continues, 1);
    EXPECT_TRUE(in._is_running);  // the window's run thread takes the flag over
    // The callback here only counts, so the test itself has to lower the flag before END is typed.
    in._is_running = false;
    in.run_command("END");
    EXPECT_FALSE(in.cont_is_possible);
}

TEST_F(DirectModeTest, DirectGotoStartsTheProgramOnlyWhenItIsTheLinesCommand) {
    load("10 PRINT 10\n100 PRINT 100");
    in.run_command("PRINT 1: GOTO 100");
    EXPECT_EQ(take_output(), " 1\n");
    EXPECT_TRUE(reports().empty());

    // Without the window's callback the program runs here, to its end.
    in.run_command("GOTO 100");
    EXPECT_EQ(take_output(), " 100\n");
    EXPECT_EQ(reports(), (std::vector<std::string>{"start", "end:ended"}));

    int starts = 0;
    in.start_from_current_pos_callback = [&] { ++starts; };
    in.run_command("GOSUB 10");
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(in.current_line_idx, 0);
    EXPECT_TRUE(in._is_running);
}

TEST_F(DirectModeTest, ContAfterStopContinuesAfterTheStopDespiteTypedLines) {
    in.continue_program_callback = [&] { in.resume_execution(); };
    EXPECT_EQ(run("10 I=5: STOP: PRINT \"after\"; I\n20 PRINT \"next line\""), "");
    in.run_command("PRINT I");
    in.run_command("FOR K=1 TO 2: NEXT K");
    EXPECT_EQ(take_output(), " 5\n");
    in.run_command("CONT");
    EXPECT_EQ(take_output(), "after 5\nnext line\n");
}

TEST_F(DirectModeTest, StopAsLastCommandContinuesWithTheNextLine) {
    in.continue_program_callback = [&] { in.resume_execution(); };
    EXPECT_EQ(run("10 PRINT 1: STOP\n20 PRINT 2"), " 1\n");
    in.run_command("CONT");
    EXPECT_EQ(take_output(), " 2\n");
}

TEST_F(DirectModeTest, ARunStartedByTypedRunKeepsItsOwnStopPosition) {
    // A window that runs the program before RUN's call returns, as the console driver does.
    in.run_program_callback = [&](std::optional<int64_t>) {
        in.current_line_idx = 0;
        // The whole run, including its STOP, happens while run_command("RUN") is still active.
        // Putting an earlier position back when RUN returns would lose the place CONT needs.
        in._run_execution_loop();
    };
    in.continue_program_callback = [&] { in.resume_execution(); };
    in.run_command("10 FOR I=1 TO 3");
    in.run_command("20 PRINT I: IF I=2 THEN STOP");
    in.run_command("30 NEXT I");
    in.run_command("RUN");
    EXPECT_EQ(take_output(), " 1\n 2\n");
    in.run_command("CONT");
    EXPECT_EQ(take_output(), " 3\n");
}

TEST_F(DirectModeTest, PowerStrobePassesToTheCaller) {
    // Reading port 184 raises BasicShutdown, which must leave run_command as an exception instead
    // of turning into an ERROR line.
    EXPECT_THROW(in.run_command("A=INP(184)"), BasicShutdown);
    EXPECT_FALSE(in._is_running);
}

}  // namespace
}  // namespace vornix::test
