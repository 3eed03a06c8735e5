// What the execution files share and nobody else needs: the statement words the dispatch
// tells apart, the per-line preparation the run loop keeps between steps, and the
// conversions of a value or token into a line number.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "basic/prepared_expression.h"
#include "basic/program_line.h"
#include "basic/token.h"
#include "basic/variables.h"
#include "common/bigint.h"

namespace vornix {

class VornixInterpreter;

// The statement a command is, from the upper-cased text of its first token.
enum class CommandWord : unsigned char {
    If, For, Def, Gosub, Next, Goto, Return, End, Stop, On, Run, New, System, Let,
    Assignment,  // a word outside COMMAND_KEYWORDS with a "=" token among the command's
    Standard,    // everything else goes to _handle_standard_command
};

// The word of a command that holds at least one token.
CommandWord command_word(const TokenLine& command);
// The word as the line dispatch upper-cases it: a number gives its text.
std::u32string command_name(const Token& first);

// A string token that is empty or only white space.
bool is_blank_token(const Token& token);

// One side of an IF: nothing, a line to jump to, or commands to open as a branch.
struct PreparedBranch {
    std::optional<Token> jump_target;
    std::vector<TokenLine> commands;
};

// IF cond THEN a ELSE b taken apart once. `has_then` false means the IF fails with its
// syntax error each time it runs.
struct PreparedIf {
    bool has_then = false;
    TokenLine condition;
    std::optional<PreparedExpression> fast_condition;
    PreparedBranch when_true;
    PreparedBranch when_false;
};
PreparedIf prepare_if(const TokenLine& if_tokens);

// An assignment taken apart once: the target before the first "=", the expression after it.
struct PreparedAssignment {
    bool has_equals = false;
    TokenLine target;
    TokenLine expression;
    std::u32string scalar_key;  // set when the target is a plain scalar
    bool is_scalar = false;
    std::optional<PreparedExpression> fast_expression;
    // An array element's index expressions, cut at the commas outside parentheses.
    std::vector<TokenLine> index_pieces;
    std::vector<std::optional<PreparedExpression>> fast_indices;
};
PreparedAssignment prepare_assignment(std::span<const Token> tokens);

// One command of a program line with its blank tokens dropped.
struct PreparedCommand {
    CommandWord word = CommandWord::Standard;
    TokenLine tokens;
    std::shared_ptr<const PreparedIf> if_parts;                   // IF only
    std::shared_ptr<const PreparedAssignment> assignment;         // LET and assignments
};

// The program as the run loop executes it: the ascending line numbers and, at the same
// positions, a copy of each line with its commands already split. Built under state_mutex
// from program_lines, so the thread running BASIC never reads program_lines while another
// thread edits it; replaced as a whole when the program changes.
struct PreparedProgram {
    uint64_t generation = 0;
    std::vector<int64_t> sorted_line_numbers;
    std::vector<VornixBasicLine> lines;
    std::vector<std::vector<PreparedCommand>> commands;
};

// The commands of a token line (as _split_line_into_commands cuts them), prepared.
std::vector<TokenLine> split_line_into_commands(const TokenLine& tokens);
std::vector<PreparedCommand> prepare_commands(const std::vector<TokenLine>& split);

// The value of an expression: the prepared form when it answers, else the general evaluator
// over its tokens.
Value evaluate_prepared(VornixInterpreter& interpreter, const std::optional<PreparedExpression>& prepared,
                        const TokenLine& tokens);

// The position of a line number in the ascending list, or nothing when it is not a line.
std::optional<int64_t> line_position(const std::vector<int64_t>& sorted_line_numbers,
                                     const BigInt& line_number);
// Integer reading of a number token or a text token.
BigInt integer_of_token(const Token& token);
// Decimal digits of an integer reading, as messages show it.
std::string number_digits(const BigInt& value);

// Marks the calling thread as the one executing BASIC for as long as it lives (nested
// scopes of one thread count). On leaving, it drops the branch context that stop asked
// another thread to drop. release() ends the scope early, before a run is handed to
// another thread, so nothing is touched after the hand-over.
class ExecutionScope {
public:
    explicit ExecutionScope(VornixInterpreter& interpreter);
    ~ExecutionScope() { release(); }
    ExecutionScope(const ExecutionScope&) = delete;
    ExecutionScope& operator=(const ExecutionScope&) = delete;
    void release();

private:
    VornixInterpreter* interpreter_;
};

}  // namespace vornix
