// One INPUT statement answered line by line: prompts, answers, re-type and defaults.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "input/input_turns.h"

namespace vornix {
namespace {

// The conversation as the output area shows it: each turn's prompt, the typed line, and
// "Please re-type" after a refused line; then the answers ("-" for a default).
struct Conversation {
    // Holds the turns joined together. A prompt ends without a line break, so the typed line
    // follows it directly, as in "DATE3".
    std::string shown;
    std::vector<std::string> answers;
};

// Plays the typed lines through one InputTurns, as the program would, and collects what was shown
// and answered.
Conversation converse(std::optional<std::string> prompt, std::vector<bool> is_text,
                      const std::vector<std::string>& typed) {
    InputTurns turns(std::move(prompt), std::move(is_text));
    Conversation c;
    for (const std::string& line : typed) {
        // Checked before the prompt is fetched, so no further question appears once the last
        // variable is served. Lines left over are not used.
        if (turns.finished()) break;
        // The prompt must be read before the line is taken, because taking it changes the next
        // one: after "3" the prompt DATE becomes "Enter data".
        c.shown += turns.prompt() + InputTurns::echo(line);
        if (!turns.take_line(utf8_to_u32(line))) c.shown += InputTurns::retype_message() + "\n";
    }
    for (const auto& answer : turns.answers()) c.answers.push_back(answer ? u32_to_utf8(*answer) : "-");
    return c;
}

TEST(InputTurns, PromptsAnswersAndRetype) {
    struct Case {
        const char* name;
        std::optional<std::string> prompt;
        std::vector<bool> is_text;
        std::vector<std::string> typed;
        std::string shown;
        std::vector<std::string> answers;
    };
    // In "1,X,3" the 1 is kept, X is refused and the 3 is dropped with it. The next line "2,3"
    // then fills the second and third variables. In the defaults row "" serves the first variable
    // and "," the other two, so the third line is never asked for.
    const Case cases[] = {
        {"one line answers three numbers", "DATE", {false, false, false}, {"3,24,1979"},
         "DATE3,24,1979\n", {"3", "24", "1979"}},
        {"a line per variable, the prompt only once", "DATE", {false, false}, {"3", "24"},
         "DATE3\nEnter data24\n", {"3", "24"}},
        {"no prompt asks Enter data", std::nullopt, {false}, {"  7  "}, "Enter data7\n", {"7"}},
        {"an empty prompt shows nothing", std::string(), {true}, {"x"}, "x\n", {"x"}},
        {"a non-number is refused and asked again", "N", {false}, {"X", "5"},
         "NX\nPlease re-type\nN5\n", {"5"}},
        {"answers before the refused one stay", "N", {false, false, false}, {"1,X,3", "2,3"},
         "N1,X,3\nPlease re-type\nEnter data2,3\n", {"1", "2", "3"}},
        {"texts take anything, quotes and all", std::nullopt, {true, false}, {"\"a\" ,1e3"},
         "Enter data\"a\" ,1e3\n", {"\"a\"", "1e3"}},
        {"an empty line or piece keeps the default", std::nullopt, {false, true, false}, {"", ",", ""},
         "Enter data\nEnter data,\n", {"-", "-", "-"}},
        {"pieces beyond the last variable are dropped", std::nullopt, {false}, {"1,2,3"},
         "Enter data1,2,3\n", {"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Conversation got = converse(c.prompt, c.is_text, c.typed);
        EXPECT_EQ(got.shown, c.shown);
        EXPECT_EQ(got.answers, c.answers);
    }
}

TEST(InputTurns, FinishedOnlyWhenEveryVariableIsAnswered) {
    InputTurns turns(std::nullopt, {false, false});
    EXPECT_FALSE(turns.finished());
    EXPECT_TRUE(turns.take_line(U"1"));
    EXPECT_FALSE(turns.finished());
    // The refused line leaves the second variable open, and the 2 below answers it.
    EXPECT_FALSE(turns.take_line(U"A"));
    EXPECT_FALSE(turns.finished());
    EXPECT_TRUE(turns.take_line(U"2"));
    EXPECT_TRUE(turns.finished());
    // With no variables there is nothing to ask, so it is finished from the start.
    EXPECT_TRUE(InputTurns(std::nullopt, {}).finished());
}

}  // namespace
}  // namespace vornix
