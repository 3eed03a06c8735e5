// The arithmetic and text expression evaluator.
//
// ExpressionEvaluator is a recursive-descent parser that evaluates while it parses: each
// parse operation consumes tokens from the front and returns the value of what it consumed;
// no tree is built. One evaluator serves one evaluation; it is built only by
// InterpreterCore::_eval_expr_from_tokens, which hands it exactly the tokens of one
// expression: a token left after the complete expression is an error (expect_end), never
// silently dropped, since a program written for another dialect would run on with other
// numbers.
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

class ExpressionEvaluator {
public:
    // Holds the interpreter's own maps, not copies: a variable or array created on first use
    // stays in the interpreter's state. `parameter`, the parameter of the DEF FN function
    // whose body is evaluated, is found before the scalar of its key. `tokens` must outlive
    // the evaluator.
    ExpressionEvaluator(std::span<const Token> tokens, VariableMap& scalar_vars,
                        ArrayMap& array_vars,
                        MemoryMap* memory_map, InterpreterCore& interpreter,
                        const FunctionParameter* parameter = nullptr);

    void next_token();
    Value parse_expression();
    Value parse_term();
    Value parse_power();
    Value parse_factor();
    // What parse_expression does when its first term is `target`, a text, and the tokens
    // start at the operator after it: every term is evaluated (reading `target` unchanged)
    // and checked as the joining would check it, then the texts are appended to `target`.
    // An error leaves `target` unchanged.
    void append_terms(std::u32string& target);
    // Raises the error for tokens left after the complete expression, if any are.
    void expect_end() const;

    // The token under the cursor, or nothing when the list is used up.
    const Token* current_token = nullptr;

private:
    using NamedFunction = InterpreterCore::UserFunctionEntry;

    Value call_builtin(const Token& function);
    // One argument of a built-in function, evaluated or held where it is kept.
    void push_argument(BuiltinArguments& args);
    // The scalar variable under the cursor when it makes a whole term alone, read where it
    // is held (the cursor passes it); else nullptr, and the cursor stays.
    const Value* variable_term();
    // The DEF FN function a name token calls (FN A joins the next token), or null.
    const NamedFunction* user_function(const Token& token);
    Value call_user_function(const NamedFunction& function);
    Value array_element(const Token& token);
    // The scalar variable a token names where it is held (the function's parameter first),
    // created on its first use.
    const Value& variable_place(const Token& token);
    bool current_is(Word word) const;
    // Passes the ")" that ends a parenthesised expression; raises when another token stands there.
    void close_group();

    std::span<const Token> tokens_;
    size_t position_ = 0;
    VariableMap& scalar_vars_;
    ArrayMap& array_vars_;
    MemoryMap* memory_map_;
    InterpreterCore& interpreter_;
    const FunctionParameter* parameter_;
};

}  // namespace vornix
