// The arithmetic and text expression evaluator.
//
// The tokens of an expression are read once into a tree (basic/expression_tree.h), which
// ExpressionEvaluator evaluates. A token left after the complete expression is an error,
// never silently dropped, since a program written for another dialect would run on with
// other numbers.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basic/builtins.h"
#include "basic/token.h"
#include "basic/value_conversions.h"
#include "basic/variables.h"
#include "basic/interpreter_core.h"
#include "basic/bigint.h"
#include "basic/expression_tree.h"

namespace vornix {

class MemoryMap;

// Raises the ValueError for a token left over after a complete expression, naming it.
[[noreturn]] void throw_unexpected_after_expression(const Token& token);

// The copy stripped_tokens makes.
std::span<const Token> stripped_copy(std::span<const Token> tokens, TokenLine& storage);
// The tokens as the entry point reads them, each text token with white space around it
// stripped; `storage` holds them when a copy is needed, else they are `tokens` themselves.
inline std::span<const Token> stripped_tokens(std::span<const Token> tokens, TokenLine& storage) {
    // Program lines hold their tokens stripped nearly always; a copy is made only when some
    // text token has white space around it.
    for (const Token& t : tokens)
        if (t.is_padded()) return stripped_copy(tokens, storage);
    return tokens;
}

// The number a text with quotes in it reads as once they are dropped, or nothing.
std::optional<double> unquoted_number(std::u32string_view text);
// What the entry point makes of a list of one token without evaluating it as an expression:
// a number token's number, a text that reads as a number (also once its quotes are dropped,
// as in "12 without its closing quote), or nothing when it is evaluated as an expression.
// OverflowError for an integer beyond the doubles.
inline std::optional<double> lone_token_number(const Token& only) {
    if (const double* number = only.read_number()) return *number;
    if (only.is_integer()) return to_double_checked(only.integer_value());
    if (!only.is_text()) return std::nullopt;
    const std::u32string& text = only.text();
    // A closed literal is a text, even one that would read as a number without its quotes.
    if (text.empty() || (text.front() == U'"' && text.back() == U'"') || text.find(U'"') == std::u32string::npos)
        return std::nullopt;
    return unquoted_number(text);
}

// --- The evaluator ---

class ExpressionTree;

// Evaluates a tree read by ExpressionTree (the one evaluator of every expression the
// prepared form does not compute itself): each node in the order its tokens stand, each
// variable and array made on its first use in the interpreter's own maps, each fault raised
// where the tree holds it. `parameter`, the parameter of the DEF FN function whose body is
// evaluated, is found before the scalar of its key.
class ExpressionEvaluator {
public:
    ExpressionEvaluator(const ExpressionTree& tree, InterpreterCore& interpreter,
                        const FunctionParameter* parameter = nullptr)
        : tree_(tree), interpreter_(interpreter), parameter_(parameter) {}

    // The value of a node that stands for one.
    Value value(uint32_t node);
    // The truth of a node of a condition.
    bool truth(uint32_t node);
    // The root of ExpressionTree::appended_terms: every term is evaluated (reading `target`
    // unchanged) and checked as the joining would check it, then the texts are appended to
    // `target`. An error leaves `target` unchanged.
    void append_terms(std::u32string& target);

private:
    Value element(const ExpressionNode& node);
    Value call(const ExpressionNode& node);
    Value user_call(const ExpressionNode& node);
    // The scalar variable a token names where it is held (the function's parameter first),
    // created on its first use.
    const Value& variable_place(const Token& token);

    const ExpressionTree& tree_;
    InterpreterCore& interpreter_;
    const FunctionParameter* parameter_;
};

}  // namespace vornix
