// The places the prepared statements remember between steps: the slot of a scalar or an
// array in its map, and the position of a jump target. Each must be looked up afresh once
// what it points into has changed (CLEAR, NEW, RUN, a DEF FN, another program).
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "basic/execution_internal.h"
#include "basic/variables.h"
#include "execution_test_support.h"

namespace vornix::test {
namespace {

// Every way of removing an entry gives the map a generation no map has had; adding one
// keeps it, since nodes never move.
TEST(KeyedMapTest, RemovingEntriesChangesTheGeneration) {
    VariableMap map{{U"A", 1.0}, {U"B", 2.0}};
    VariableMap other{{U"C", 3.0}};
    std::vector<uint64_t> seen{map.generation(), other.generation()};
    const auto changed = [&](const VariableMap& m) {
        bool fresh = std::find(seen.begin(), seen.end(), m.generation()) == seen.end();
        seen.push_back(m.generation());
        return fresh;
    };
    const uint64_t before_insert = map.generation();
    map.emplace(U"Z", 0.0);
    map.insert_or_assign(U"A", 5.0);
    for (int i = 0; i < 100; ++i) map.emplace(std::u32string(1, U'a' + i % 26) + std::u32string(1, U'0' + i / 26), 0.0);
    EXPECT_EQ(map.generation(), before_insert);  // rehashing keeps every node where it was

    map.erase(U"Z");
    EXPECT_TRUE(changed(map));
    map.erase(map.find(U"B"));
    EXPECT_TRUE(changed(map));
    map.extract(U"A");
    EXPECT_TRUE(changed(map));
    map.swap(other);
    EXPECT_TRUE(changed(map));
    EXPECT_TRUE(changed(other));
    map = other;
    EXPECT_TRUE(changed(map));
    map = VariableMap{{U"Q", 1.0}};
    EXPECT_TRUE(changed(map));
    VariableMap copy(map);
    EXPECT_TRUE(changed(copy));
    map.clear();
    EXPECT_TRUE(changed(map));
}

TEST(KeyedMapTest, ASlotFollowsItsVariableThroughRemovalAndAcrossMaps) {
    VariableMap first{{U"K", 1.0}};
    VariableMap second{{U"K", 2.0}};
    const ScalarSlot slot(U"K");
    ASSERT_NE(slot.find(first), nullptr);
    EXPECT_EQ(*slot.find(first), Value(1.0));
    EXPECT_EQ(*slot.find(second), Value(2.0));

    first.erase(U"K");
    EXPECT_EQ(slot.find(first), nullptr);
    first.emplace(U"K", 3.0);  // a new node in a new place
    EXPECT_EQ(*slot.find(first), Value(3.0));

    first.clear();
    slot.assign_number(first, 4.0);
    EXPECT_EQ(first.at(U"K"), Value(4.0));
    first.at(U"K") = std::u32string(U"text");  // a text is replaced, not written through
    slot.assign_number(first, 5.0);
    EXPECT_EQ(first.at(U"K"), Value(5.0));
}

// A remembered position is checked before it is used: a stale one only costs the search.
TEST(LinePositionHintTest, AStaleHintNeverGivesAWrongLine) {
    const std::vector<int64_t> lines{10, 20, 30, 40};
    struct Case {
        int64_t hint;
        int64_t line;
        std::optional<int64_t> position;
        int64_t hint_after;
    };
    const Case cases[] = {
        {-1, 30, 2, 2}, {2, 30, 2, 2}, {0, 30, 2, 2}, {9, 40, 3, 3}, {1, 35, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int64_t hint = c.hint;
        EXPECT_EQ(line_position(lines, c.line, hint), c.position);
        EXPECT_EQ(hint, c.hint_after);
    }
    // The same hint with a list in which the program has moved its lines.
    int64_t hint = -1;
    ASSERT_EQ(line_position(lines, 30, hint), 2);
    const std::vector<int64_t> renumbered{5, 10, 20, 30, 40};
    EXPECT_EQ(line_position(renumbered, 30, hint), 3);
}

class PreparedCacheTest : public ExecutionFixture {};

// The same prepared lines run before and after CLEAR: every remembered variable and array is
// gone, so reads start again from nothing and writes make new variables.
TEST_F(PreparedCacheTest, ClearDuringARunForgetsTheRememberedVariables) {
    struct Case {
        const char* name;
        const char* listing;
        const char* output;
    };
    const Case cases[] = {
        // A variable read by a prepared expression.
        {"expression", "10 K=5\n20 A=K+1\n30 PRINT A\n40 READ D\n50 IF D=1 THEN CLEAR: GOTO 20\n60 DATA 1,2",
         " 6\n 1\n"},
        // The target of a prepared assignment, then read through the general evaluator.
        {"assignment", "10 K=7\n20 PRINT K;\" \";B\n30 READ D\n40 IF D=1 THEN CLEAR: B=B+1: GOTO 10\n50 DATA 1,2",
         " 7  0\n 7  1\n"},
        // The condition of an IF.
        {"condition", "10 K=3\n20 IF K=3 THEN PRINT \"SET\" ELSE PRINT \"GONE\"\n30 READ D\n"
                      "40 IF D=1 THEN CLEAR: GOTO 20\n50 DATA 1,2",
         "SET\nGONE\n"},
        // The loop variable of NEXT, named and bare.
        {"next", "10 FOR I=1 TO 4\n20 PRINT I;\n30 IF I=2 THEN CLEAR: I=3\n40 NEXT I\n50 PRINT \"/\";I",
         " 1 2 4/ 5\n"},
        {"bare next", "10 FOR I=1 TO 4\n20 PRINT I;\n30 IF I=2 THEN CLEAR: I=3\n40 NEXT\n50 PRINT \"/\";I",
         " 1 2 4/ 5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.listing), c.output);
    }
}

// An array element assignment remembers its array; after CLEAR the same line makes a new
// array with the bounds of first use, so an index the DIM allowed is now out of range.
TEST_F(PreparedCacheTest, ClearDuringARunForgetsTheRememberedArray) {
    const std::string output =
        run("10 DIM M(50)\n20 M(20)=1\n30 PRINT M(20)\n40 READ D\n50 IF D=1 THEN CLEAR: GOTO 20\n60 DATA 1,2");
    EXPECT_EQ(output.substr(0, 3), " 1\n");
    EXPECT_NE(output.find("Index 20 is out of range for the last dimension (0-10)."), std::string::npos) << output;
    // The same for an element the general evaluator reads (a text array's), which it
    // remembers by its token.
    const std::string read = run(
            "10 DIM N$(50)\n20 N$(20)=\"X\"\n30 PRINT N$(20)+\"!\"\n40 READ D\n50 IF D=1 THEN CLEAR: GOTO 30\n"
            "60 DATA 1,2");
    EXPECT_EQ(read.substr(0, 3), "X!\n");
    EXPECT_NE(read.find("Index 20 is out of range for dimension 0 (0-10)."), std::string::npos) << read;
}

// A name read by a prepared expression that a DEF FN makes a function on the way: the
// second time round line 20 calls the function (and fails, for want of its argument).
TEST_F(PreparedCacheTest, DefFnTurningANameIntoAFunctionIsSeen) {
    EXPECT_EQ(run("10 FN=1\n20 B=FNA+1\n30 PRINT B\n40 READ D\n50 IF D=1 THEN DEF FNA(X)=X*10: GOTO 20\n"
                  "60 DATA 1,2"),
              " 2\nERROR on line 20 (type: ValueError): Expected '(' after function call 'FNA'.\n");
}

// A line typed while the run waits at its pause moves the lines behind it; the program
// prepared before is dropped, and GOSUB and RETURN land on their lines as numbered.
TEST_F(PreparedCacheTest, ATypedLineDuringAPauseMovesTheJumpTargets) {
    Event pause;
    InterpreterOptions o = options();
    o.pause_event = &pause;
    TestInterpreter paused(std::move(o));
    paused.pacing_enabled = false;
    paused.load_program(text_to_lines(U"10 GOSUB 40\n20 PRINT \"BACK\"\n30 END\n40 PRINT \"SUB\"\n50 RETURN"));
    paused.is_running = true;
    std::thread run_thread([&] { paused._run_execution_loop(); });
    while (reports().empty()) std::this_thread::yield();
    paused.run_command("15 PRINT \"FIFTEEN\"");
    paused.run_command("45 IF 1 THEN 50");
    pause.set();
    run_thread.join();
    EXPECT_EQ(take_output(), "SUB\nFIFTEEN\nBACK\n");
    EXPECT_EQ(reports().back(), "end:ended");
}

}  // namespace
}  // namespace vornix::test
