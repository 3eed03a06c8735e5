// Control flow seen from the interpreter's fields: return and FOR records, the line
// splitter, the argument splitter, SYSTEM's farewell and NEW.
#include <chrono>
#include <thread>

#include "basic/errors.h"
#include "eval_test_support.h"
#include "execution_test_support.h"

namespace vornix::test {
namespace {

class ControlFlowTest : public ExecutionFixture {
protected:
    std::vector<int64_t> sorted() {
        std::vector<int64_t> numbers;
        for (const auto& [number, line] : in.program_lines) numbers.push_back(number);
        return numbers;
    }
};

// Takes a command without a line number; at(0) throws when the text yields no line.
TokenLine command_tokens(const std::string& text) { return text_to_lines(utf8_to_u32(text)).at(0).tokens; }

// Turns commands back into text for comparing. Spacing is that of the detokenizer, so A=1 comes
// back as "A = 1".
std::vector<std::string> texts_of(const std::vector<TokenLine>& commands) {
    std::vector<std::string> texts;
    for (const auto& command : commands) texts.push_back(u32_to_utf8(detokenize_line(command)));
    return texts;
}

TEST_F(ControlFlowTest, LinesAreCutIntoCommands) {
    // Empty commands between colons vanish, a colon inside quotes does not cut, and REM and IF
    // keep the rest of the line, since what follows THEN belongs to the branch.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"10 A=1: B=2 : : PRINT A", {"A = 1", "B = 2", "PRINT A"}},
        {"10 PRINT 1: REM A: B", {"PRINT 1", "REM A: B"}},
        {"10 A=1: IF A THEN B=2: C=3", {"A = 1", "IF A THEN B = 2:C = 3"}},
        {"10 PRINT \"a:b\": X=1", {"PRINT \"a:b\"", "X = 1"}},
        {"10 ::", {}},
    };
    for (const auto& [listing, expected] : cases) {
        SCOPED_TRACE(listing);
        auto lines = text_to_lines(utf8_to_u32(listing));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(texts_of(in._split_line_into_commands(lines[0].tokens)), expected);
    }
}

TEST_F(ControlFlowTest, GosubAsSecondOfThreeCommandsPushesTheThirdAsResumePoint) {
    load("30 A=1\n40 A=2: GOSUB 100: A=3\n100 RETURN");
    in.current_line_idx = 1;
    // One open FOR loop, so that the depth stored with the GOSUB differs from zero.
    in.for_loop_stack.push_back(ForRecord{});
    EXPECT_TRUE(in._execute_single_line_commands(in.program_lines.at(40), sorted()));
    ASSERT_EQ(in.return_stack.size(), 1u);
    const auto& record = std::get<LineReturnRecord>(in.return_stack.back());
    EXPECT_EQ(record.line_idx, 1);
    // Commands count from zero, so 2 is A=3, the one after the GOSUB.
    EXPECT_EQ(record.cmd_index, 2);
    EXPECT_EQ(record.for_depth, 1u);
    EXPECT_EQ(in.current_line_idx, 2);

    EXPECT_TRUE(in._handle_jump_command(command_tokens("RETURN"), sorted()));
    EXPECT_EQ(in.current_line_idx, 1);
    EXPECT_EQ(in.resume_from_cmd_index.load(), 2);
    // False means no jump was taken. Started from its first command, the line would run the GOSUB
    // again and return true.
    EXPECT_FALSE(in._execute_single_line_commands(in.program_lines.at(40), sorted()));
    EXPECT_EQ(std::get<double>(in.scalar_vars.at(U"A")), 3.0);
}

TEST_F(ControlFlowTest, GosubInsideABranchSavesTheAdvancedBranch) {
    EXPECT_EQ(run("10 IF 1 THEN GOSUB 100: PRINT 9\n20 END\n100 PRINT 100: RETURN"), " 100\n 9\n");
    load("10 IF 1 THEN GOSUB 100: PRINT 9\n100 RETURN");
    // The first call only opens the THEN branch; the GOSUB in it runs with the next call.
    EXPECT_TRUE(in._execute_single_line_commands(in.program_lines.at(10), sorted()));
    EXPECT_TRUE(in._execute_next_then_command(sorted()));
    ASSERT_EQ(in.return_stack.size(), 1u);
    const auto& saved = std::get<BranchContext>(in.return_stack.back());
    // The saved branch already points past the GOSUB, at PRINT 9; with index 0 RETURN would lead
    // to the GOSUB again.
    EXPECT_EQ(saved.next_index, 1);
    EXPECT_FALSE(in.then_context.has_value());
}

TEST_F(ControlFlowTest, OnSelectorIsTruncatedAndOutOfRangeDoesNothing) {
    load("10 A=1\n100 A=1\n200 A=1");
    const std::pair<const char*, int64_t> cases[] = {
        {"ON 1.9 GOTO 100, 200", 1}, {"ON 2 GOTO 100, 200", 2},
        {"ON 0 GOTO 100, 200", -1},  {"ON 3 GOTO 100, 200", -1}, {"ON -1 GOTO 100", -1},
    };
    for (const auto& [command, position] : cases) {
        SCOPED_TRACE(command);
        in.current_line_idx = 0;
        bool jumped = in._handle_jump_command(command_tokens(command), sorted(), 0);
        EXPECT_EQ(jumped, position >= 0);
        EXPECT_EQ(in.current_line_idx, position >= 0 ? position : 0);
    }
}

TEST_F(ControlFlowTest, NewClearsTheProgramAndEndsWithNew) {
    int cleared = 0;
    in.clear_program_callback = [&] { ++cleared; };
    EXPECT_EQ(run("10 A=5: NEW\n20 PRINT 2"), "");
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(in.program_lines.empty());
    EXPECT_TRUE(in.scalar_vars.empty());
    EXPECT_EQ(reports().back(), "end:new");
}

TEST_F(ControlFlowTest, SystemSpeaksItsFarewellThenAsksToQuit) {
    SpeechQueue speech;
    int quits = 0;
    in.tts_queue = &speech;
    in.quit_app_callback = [&] { ++quits; };
    // Plays the speech worker: it takes the request while run() below waits in SYSTEM, and
    // releases that wait by setting done.
    std::thread worker([&] {
        auto request = speech.get(std::chrono::seconds(5));
        ASSERT_TRUE(request);
        EXPECT_EQ(request->kind, SpeechKind::SPEAK_BLOCKING);
        EXPECT_EQ(request->text, std::optional<std::string>("Ahoj"));
        EXPECT_EQ(request->pitch_period, 56);
        EXPECT_EQ(quits, 0);  // the window closes only after the farewell
        request->done->set();
    });
    EXPECT_EQ(run("10 SYSTEM\n20 PRINT 2"), "");
    worker.join();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(reports().back(), "end:ended");
}

TEST_F(ControlFlowTest, SystemDoesNotWaitForEverForASilentSpeechWorker) {
    SpeechQueue speech;  // nobody serves it
    in.tts_queue = &speech;
    auto start = std::chrono::steady_clock::now();
    run("10 SYSTEM");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The lower bound shows that SYSTEM did wait for the farewell; the tenth of a second allows
    // for timer inaccuracy.
    EXPECT_GE(seconds, TestInterpreter::SYSTEM_FAREWELL_TIMEOUT_SECONDS - 0.1);
    // A guard against waiting for ever only, far above the time-out on any loaded machine.
    EXPECT_LT(seconds, TestInterpreter::SYSTEM_FAREWELL_TIMEOUT_SECONDS + 60.0);
    EXPECT_EQ(reports().back(), "end:ended");
}

TEST_F(ControlFlowTest, ArgumentsAreSplitAtADelimiterDroppingEmptyPieces) {
    // Each case gives the text, the delimiter and the expected pieces. Only the given delimiter
    // cuts, so the comma in "440, 4; 880" stays inside its piece when splitting at semicolons.
    const std::tuple<const char*, const char32_t*, std::vector<std::string>> cases[] = {
        {"1, , 2", U",", {"1", "2"}},
        {", 1 ,", U",", {"1"}},
        {"440, 4; 880", U";", {"440, 4", "880"}},
        {"", U",", {}},
    };
    for (const auto& [text, delimiter, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(texts_of(in._split_args_by_delimiter(test::tokens_of(text), delimiter)), expected);
    }
}

}  // namespace
// A runaway program ends with a MemoryError that names what overflowed, long before memory
// runs out.
TEST_F(ControlFlowTest, RunawayStacksAndTextsEndWithAMemoryError) {
    struct Case {
        const char* program;
        std::string report;
    };
    // The second program fills the return stack with saved branches instead of line records, under
    // the same bound. In the third, GOTO 10 starts the FOR anew on each pass and leaves another
    // record. In the last the text doubles: 24 doublings give 2^24 = 16777216 characters, exactly
    // the bound, and the 25th is refused.
    const Case cases[] = {
        {"10 GOSUB 10",
         "ERROR on line 10 (type: MemoryError): The GOSUB return stack is full: more than 1000000 GOSUBs "
         "without RETURN.\n"},
        {"10 IF 1 THEN GOSUB 10",
         "ERROR on line 10 (type: MemoryError): The GOSUB return stack is full: more than 1000000 GOSUBs "
         "without RETURN.\n"},
        {"10 FOR I = 1 TO 2: GOTO 10",
         "ERROR on line 10 (type: MemoryError): The FOR stack is full: more than 1000000 FOR loops without "
         "NEXT.\n"},
        {"10 A$ = \"X\"\n20 A$ = A$ + A$: GOTO 20",
         "ERROR on line 20 (type: MemoryError): The text is too long: a text holds at most 16777216 "
         "characters.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(run(c.program), c.report);
        // The run must also be reported as ended by an error, not only print the message.
        EXPECT_EQ(reports().back(), "end:error");
    }
    // A text of exactly the bound is still a text.
    EXPECT_EQ(run("10 A$ = \"X\"\n20 FOR I = 1 TO 24: A$ = A$ + A$: NEXT I\n30 PRINT LEN(A$)"), " 16777216\n");
}

}  // namespace vornix::test
