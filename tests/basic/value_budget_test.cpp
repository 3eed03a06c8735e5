// One budget for all the values a program holds: each array, text and stack is bounded on
// its own, and their sum is bounded too, so a runaway program ends with "Out of memory" on
// the line that asked instead of taking the system's memory (and the window with it).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "basic/prepared_expression.h"

#include "execution_test_support.h"

namespace vornix::test {
namespace {

// A sanitizer's runtime holds memory of its own (AddressSanitizer's shadow and quarantine of
// freed blocks, ThreadSanitizer's shadow several times the program's size).
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kRuntimeMargin = size_t{768} << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr size_t kRuntimeMargin = size_t{768} << 20;
#else
constexpr size_t kRuntimeMargin = 0;
#endif
#else
constexpr size_t kRuntimeMargin = 0;
#endif
#if defined(__SANITIZE_THREAD__)
constexpr bool kShadowed = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kShadowed = true;
#else
constexpr bool kShadowed = false;
#endif
#else
constexpr bool kShadowed = false;
#endif
constexpr bool kSanitized = kShadowed || kRuntimeMargin > 0;

class ValueBudgetTest : public ExecutionFixture {};

// The program that doubles a text to 8 M characters and stores it in 100 001 elements would
// take 3 TB; it ends on its line 20, and the process never grows far beyond the budget. It
// runs in a child process, whose peak resident size is measured, and which is also given
// an address space limit, so that a missing budget cannot take the machine's memory.
TEST_F(ValueBudgetTest, ARunawayProgramEndsWithOutOfMemoryWithinTheBudget) {
    const char* program =
        "10 DIM A$(100000)\n15 B$=\"X\"\n16 FOR K=1 TO 23: B$=B$+B$: NEXT K\n20 FOR I=0 TO 100000: A$(I)=B$: NEXT I\n"
        "30 PRINT \"NOT REACHED\"";
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipe_fds[0]);
        if (!kSanitized) {
            rlimit limit{size_t{4} << 30, size_t{4} << 30};
            setrlimit(RLIMIT_AS, &limit);
        }
        const std::string output = run(program);
        (void)!write(pipe_fds[1], output.data(), output.size());
        _exit(0);
    }
    close(pipe_fds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(output, "ERROR on line 20 (type: MemoryError): Out of memory.\n");
    // Beyond the budget: the text being stored and its copy, the test's own process, and a
    // sanitizer's runtime.
    const size_t margin = (size_t{160} << 20) + kRuntimeMargin;
    const size_t peak = static_cast<size_t>(usage.ru_maxrss) * 1024;
    if (!kShadowed) EXPECT_LT(peak, TestInterpreter::VALUE_MEMORY_BUDGET + margin) << peak / (1 << 20) << " MiB";
}

// With a budget of 4 MiB, each kind of value reaches it on the line that asks, the value
// asked for is not taken, and what was held is given back by CLEAR and by the next run.
TEST_F(ValueBudgetTest, EachKindOfValueCountsAndIsGivenBack) {
    struct Case {
        const char* program;
        const char* output;
    };
    const Case cases[] = {
        {"10 DIM A(100000)\n20 DIM B(500000)", "ERROR on line 20 (type: MemoryError): Out of memory.\n"},
        {"10 DIM A$(100000)\n20 DIM B$(100000)", "ERROR on line 20 (type: MemoryError): Out of memory.\n"},
        {"10 A$=\"X\"\n20 FOR I=1 TO 20: A$=A$+A$: NEXT I\n30 PRINT LEN(A$)",
         "ERROR on line 20 (type: MemoryError): Out of memory.\n"},
        {"10 A$=\"XXXXXXXXXXXXXXXX\"\n20 FOR I=1 TO 14: A$=A$+A$: NEXT I\n"
         "30 FOR I=0 TO 10: B$(I)=A$: NEXT I\n40 PRINT \"NO\"",
         "ERROR on line 30 (type: MemoryError): Out of memory.\n"},
        {"10 A$=\"XXXXXXXXXXXXXXXX\"\n20 FOR I=1 TO 15: A$=A$+A$: NEXT I\n"
         "30 B$=A$: C$=A$+A$: D$=C$: E$=C$+A$\n40 PRINT \"NO\"",
         "ERROR on line 30 (type: MemoryError): Out of memory.\n"},
        {"10 DIM A(480000), B$(1000)\n20 FOR I=0 TO 1000: READ B$(I): RESTORE: NEXT I\n30 PRINT \"NO\"\n40 DATA "
         "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
         "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
         "ERROR on line 20 (type: MemoryError): Out of memory.\n"},
        {"10 GOSUB 10", "ERROR on line 10 (type: MemoryError): Out of memory.\n"},
        {"10 FOR I = 1 TO 2: GOTO 10", "ERROR on line 10 (type: MemoryError): Out of memory.\n"},
        {"10 FOR I = 1 TO 2\n20 GOTO 10", "ERROR on line 10 (type: MemoryError): Out of memory.\n"},
        {"10 IF 1 THEN GOSUB 10", "ERROR on line 10 (type: MemoryError): Out of memory.\n"},
        {"10 ON 1 GOSUB 10", "ERROR on line 10 (type: MemoryError): Out of memory.\n"},
    };
    in.value_memory_budget = size_t{4} << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(run(c.program), c.output);
        EXPECT_LE(in.held_value_bytes(), in.value_memory_budget);
        in._soft_reset();
        EXPECT_LT(in.held_value_bytes(), size_t{64} << 10);
        // Given back: the next run may take all of it again.
        EXPECT_EQ(run("10 DIM A(400000)\n20 PRINT \"OK\""), "OK\n");
        in.run_command("CLEAR");
        EXPECT_LT(in.held_value_bytes(), size_t{64} << 10);
    }
}

// A stack that grows is charged to the budget whichever way its FOR or GOSUB is taken (the
// quick steps or the general ones): both reach the budget at the same depth, far below the
// stack's own bound.
TEST_F(ValueBudgetTest, AGrowingStackIsChargedAlikeByQuickAndGeneralSteps) {
    const char* programs[] = {
        "10 ON ERROR GOTO 100\n20 D=D+1\n30 GOSUB 20\n100 PRINT D",
        "10 ON ERROR GOTO 100\n20 D=D+1\n30 IF D>0 THEN GOSUB 20\n100 PRINT D",
        "10 ON ERROR GOTO 100\n20 D=D+1\n30 ON 1 GOSUB 20\n100 PRINT D",
        "10 ON ERROR GOTO 100\n20 D=D+1\n30 FOR I=1 TO 2\n40 GOTO 20\n100 PRINT D",
        "10 ON ERROR GOTO 100\n20 D=D+1: FOR I=1 TO 2: GOTO 20\n100 PRINT D",
        "10 ON ERROR GOTO 100\n20 D=D+1: IF D>0 THEN FOR I=1 TO 2: GOTO 20\n100 PRINT D",
    };
    in.value_memory_budget = size_t{1} << 20;
    struct GeneralSteps {
        GeneralSteps() { set_general_steps_only(true); }
        ~GeneralSteps() { set_general_steps_only(false); }
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        const std::string quick = run(program);
        EXPECT_LE(in.held_value_bytes(), in.value_memory_budget);
        std::string general;
        {
            GeneralSteps only;
            general = run(program);
        }
        EXPECT_EQ(quick, general);
        const long depth = std::stol(quick);
        EXPECT_GT(depth, 1000);
        EXPECT_LT(depth, static_cast<long>(TestInterpreter::MAX_FOR_STACK));
    }
}

// The storage a long text leaves when its variable takes another is kept (one such block)
// for the next long text that fits in it; a short text never takes it.
TEST(TextBuffersTest, TheStorageOfALongTextGoesToTheNextLongText) {
    TextBuffers buffers;
    std::u32string old_text(100000, U'X');
    const char32_t* storage = old_text.data();
    buffers.give(std::move(old_text));
    EXPECT_GT(buffers.long_bytes(), 100000 * sizeof(char32_t));
    EXPECT_EQ(buffers.take(10).capacity(), std::u32string(buffers.take()).capacity());
    std::u32string next = buffers.take(100000);
    EXPECT_EQ(next.data(), storage);
    EXPECT_TRUE(next.empty());
    EXPECT_EQ(buffers.long_bytes(), 0u);

    // A short text that must grow long moves into the kept storage, its characters kept.
    buffers.give(std::move(next));
    std::u32string growing = U"AB";
    buffers.reserve(growing, 50000);
    EXPECT_EQ(growing.data(), storage);
    EXPECT_EQ(growing, U"AB");
    // Without kept storage it grows with room to spare.
    std::u32string other = U"CD";
    buffers.reserve(other, 40000);
    EXPECT_GE(other.capacity(), 50000u);
    buffers.give(std::move(other));
    buffers.drop_long();
    EXPECT_EQ(buffers.long_bytes(), 0u);
}

// What is kept for the next long text counts with the program's values, and CLEAR and the
// next run give it back; a budget that is reached takes it back before it refuses.
TEST_F(ValueBudgetTest, TheStorageKeptForALongTextIsCountedAndGivenBack) {
    const std::string hundred(100, 'X');
    const std::string program =
        "10 FOR K=1 TO 100: A$=A$+\"" + hundred + "\": NEXT K\n20 B$=A$+\"X\": A$=B$: B$=\"\"\n30 PRINT LEN(A$)";
    EXPECT_EQ(run(program), " 10001\n");
    ASSERT_GT(in.text_buffers.long_bytes(), 10000 * sizeof(char32_t));
    size_t texts = 0;
    for (const auto& [key, value] : in.scalar_vars)
        if (const auto* text = std::get_if<std::u32string>(&value)) texts += text_heap_bytes(*text);
    // Beside the texts and the kept storage only the (short) stacks.
    EXPECT_GE(in.held_value_bytes(), texts + in.text_buffers.long_bytes());
    EXPECT_LT(in.held_value_bytes(), texts + in.text_buffers.long_bytes() + 4096);
    in.run_command("CLEAR");
    EXPECT_EQ(in.text_buffers.long_bytes(), 0u);

    EXPECT_EQ(run(program), " 10001\n");
    in._soft_reset();
    EXPECT_EQ(in.text_buffers.long_bytes(), 0u);

    // Within a budget that holds A$ and B$ but not a third copy beside them.
    in.value_memory_budget = 3 * 10001 * sizeof(char32_t) + 16384;
    EXPECT_EQ(run(program), " 10001\n");
}

// The default budget lets every bound of a single value be reached on its own, with its own
// message.
TEST_F(ValueBudgetTest, TheDefaultBudgetHoldsTheLargestSingleValues) {
    EXPECT_EQ(run("10 DIM A(16777215)\n20 A(16777215)=1\n30 PRINT A(16777215)"), " 1\n");
    EXPECT_EQ(run("10 A$=\"X\"\n20 FOR I=1 TO 24: A$=A$+A$: NEXT I\n30 B$=A$\n40 PRINT LEN(B$)"), " 16777216\n");
}

}  // namespace
}  // namespace vornix::test
