// Any text read as an expression and as the condition of IF: the reader and the evaluator
// must not crash, read outside the tokens or loop, and wherever the prepared steps answer,
// the evaluator must give the same value without raising (the steps never change anything,
// so both are computed from the same state).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "basic/errors.h"
#include "basic/interpreter_core.h"
#include "basic/prepared_expression.h"
#include "basic/program_line.h"
#include "common/text.h"

namespace {

using namespace vornix;

bool same_value(const Value& a, const Value& b) {
    if (is_string(a) != is_string(b)) return false;
    if (is_string(a)) return a == b;
    const double x = std::get<double>(a), y = std::get<double>(b);
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    return x == y && std::signbit(x) == std::signbit(y);
}

// An interpreter with a few variables, an array and DEF FN functions, as programs have them.
void set_up(InterpreterCore& in) {
    for (const char* line : {"A=2", "B$=\"HELLO\"", "DIM C(5)", "C(1)=7", "DEF FNA(X)=X*2+A", "DEF FNB(Y)=Y<3"})
        in.run_command(utf8_to_u32(line));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256) return 0;  // longer inputs read the same rules
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find_first_of("\r\n") != std::string::npos) return 0;  // one line
    // After PRINT, so that a leading number is never taken for a line number.
    const std::vector<VornixBasicLine> lines = utf8_text_to_lines("PRINT " + text);
    if (lines.empty() || lines[0].tokens.empty()) return 0;
    TokenLine tokens(lines[0].tokens.begin() + 1, lines[0].tokens.end());

    InterpreterCore in;
    set_up(in);
    const std::optional<PreparedExpression> steps = PreparedExpression::for_entry_point(tokens);
    Value prepared;
    const bool answered = steps && steps->compute_value(in, prepared);
    try {
        const Value value = in._eval_expr_from_tokens(tokens);
        if (answered && !same_value(value, prepared)) std::abort();
    } catch (const BasicError&) {
        if (answered) std::abort();
    }

    const std::optional<PreparedExpression> condition = PreparedExpression::for_condition(tokens);
    double truth = 0.0;
    const bool condition_answered = condition && condition->compute(in, truth);
    try {
        const bool value = in.eval_bool(tokens);
        if (condition_answered && value != (truth != 0.0)) std::abort();
    } catch (const BasicError&) {
        if (condition_answered) std::abort();
    }
    return 0;
}
