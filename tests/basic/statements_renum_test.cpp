// RENUM: new numbers, rewritten jump targets, and a program left untouched on any failure.
#include "basic/memory_map.h"
#include "statements_support.h"

namespace vornix::test {
namespace {

class Renum : public StatementFixture {};

TEST_F(Renum, RenumbersAndRewritesTheTargets) {
    struct Case {
        const char* program;
        const char* command;
        const char* expected;
    };
    const Case cases[] = {
        {"5 PRINT 1\n7 PRINT 2\n20 GOTO 7\n", "RENUM", "10 PRINT 1\n20 PRINT 2\n30 GOTO 20\n"},
        {"5 PRINT 1\n7 PRINT 2\n", "RENUM 100", "100 PRINT 1\n110 PRINT 2\n"},
        {"5 PRINT 1\n7 PRINT 2\n", "RENUM 1000, 5", "1000 PRINT 1\n1005 PRINT 2\n"},
        {"5 PRINT 1\n7 PRINT 2\n", "RENUM ,5", "5 PRINT 1\n15 PRINT 2\n"},
        {"5 PRINT 1\n7 PRINT 2\n", "RENUM \"20\"", "20 PRINT 1\n30 PRINT 2\n"},
        {"10 PRINT 1\n20 PRINT 2\n30 PRINT 3\n", "RENUM 100, -10", "80 PRINT 3\n90 PRINT 2\n100 PRINT 1\n"},
        // GOSUB to a missing line keeps its number; a fraction names the line of its whole part.
        {"1 GOSUB 999\n2 GOTO 1.0\n", "RENUM", "10 GOSUB 999\n20 GOTO 10\n"},
        // Lower-case keywords; THEN, ELSE, RUN and the ON lists, up to the next statement.
        {"1 goto 3\n2 IF A THEN 3 ELSE 1\n3 ON K GOSUB 1, 2, 3: PRINT 2\n4 ON ERROR GOTO 2\n5 RUN 4\n"
         "6 IF A THEN GOTO 5\n",
         "RENUM",
         "10 goto 30\n20 IF A THEN 30 ELSE 10\n30 ON K GOSUB 10, 20, 30:PRINT 2\n40 ON ERROR GOTO 20\n"
         "50 RUN 40\n60 IF A THEN GOTO 50\n"},
        // A computed target stays as written.
        {"1 GOTO N * 1\n", "RENUM", "10 GOTO N * 1\n"},
    };
    for (const Case& c : cases) {
        load(c.program);
        editor_updates_ = 0;
        direct(c.command);
        EXPECT_EQ(output_, "") << c.program << c.command;
        EXPECT_EQ(listing(), c.expected) << c.program << c.command;
        EXPECT_EQ(editor_updates_, 1);
        output_.clear();
    }
}

TEST_F(Renum, TheRenumberedProgramRunsAsBefore) {
    load("5 I = I + 1\n7 IF I < 3 THEN 5 ELSE 9\n9 PRINT I\n");
    direct("RENUM");
    EXPECT_EQ(listing(), "10 I = I + 1\n20 IF I < 3 THEN 10 ELSE 30\n30 PRINT I\n");
    interp_.current_line_idx = 0;
    interp_._run_execution_loop();
    EXPECT_EQ(output_, " 3\n");
}

TEST_F(Renum, FailuresChangeNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"RENUM 10, 0", "ERROR: RENUM: increment cannot be 0.\n"},
        {"RENUM \"A\"", "ERROR: RENUM: invalid parameters (numbers expected).\n"},
        {"RENUM 65530", "ERROR: RENUM: the new line numbers must lie between 0 and 65535.\n"},
        {"RENUM 5, -10", "ERROR: RENUM: the new line numbers must lie between 0 and 65535.\n"},
        {"RENUM -5", "ERROR: RENUM: the new line numbers must lie between 0 and 65535.\n"},
        {"RENUM 9223372036854775807, 9223372036854775807",
         "ERROR: RENUM: the new line numbers must lie between 0 and 65535.\n"},
    };
    const std::string program = "5 PRINT 1\n7 GOTO 5\n";
    for (const auto& [command, message] : cases) {
        load(program);
        output_.clear();
        editor_updates_ = 0;
        direct(command);
        EXPECT_EQ(output_, message) << command;
        EXPECT_EQ(listing(), program) << command;
        EXPECT_EQ(editor_updates_, 0) << command;
    }
}

// A program that just fits memory, whose renumbered targets need a byte more each: the
// image write fails and the old program stays in force together with its image.
TEST_F(Renum, AnImageThatNoLongerFitsLeavesTheOldProgramAndImage) {
    const std::string head = "1 GOTO 1\n2 GOTO 2\n3 REM ";
    load(head + std::string(60000, 'x') + "\n");
    ASSERT_TRUE(interp_._program_ram_end_exclusive);
    // The image may end at the top of memory exactly.
    const size_t padding = 60000 + static_cast<size_t>(65536 - *interp_._program_ram_end_exclusive);
    const std::string fitting = head + std::string(padding, 'x') + "\n";
    ASSERT_FALSE(fitting.empty());
    load(fitting);
    ASSERT_TRUE(interp_._program_ram_valid);
    const auto end = interp_._program_ram_end_exclusive;
    const std::string before = listing();

    direct("RENUM 1000");
    EXPECT_EQ(output_, "ERROR: Program is too large to fit into memory map at address 257.\n");
    EXPECT_EQ(listing(), before);
    EXPECT_TRUE(interp_._program_ram_valid);
    EXPECT_EQ(interp_._program_ram_end_exclusive, end);
    EXPECT_EQ(memory_.peek(257 + 4), 0x89);  // the first record's GOTO code is still in memory
}

TEST_F(Renum, AnEmptyProgramIsTakenFromTheEditorOrLeftAlone) {
    interp_.reset();
    direct("RENUM");
    EXPECT_EQ(output_, "");
    interp_.sync_program_from_editor_callback = [&] {
        interp_.reset();
        interp_.load_program(text_to_lines(U"3 PRINT 1\n4 GOTO 3"));
    };
    direct("RENUM");
    EXPECT_EQ(listing(), "10 PRINT 1\n20 GOTO 10\n");
}

}  // namespace
}  // namespace vornix::test
