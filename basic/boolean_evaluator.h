// Conditions: comparison runs combined with OR, AND and NOT, for IF and for every
// expression that holds a comparison operator. Parses and evaluates in one pass; one
// evaluator serves one evaluation. The two sides of a comparison are ordinary expressions,
// evaluated through the interpreter's entry point.
#pragma once

#include <span>

#include "basic/token.h"
#include "basic/interpreter_core.h"

namespace vornix {

class BooleanEvaluator {
public:
    // `tokens` must outlive the evaluator. `parameter` is the parameter of the user
    // function whose body is evaluated, or nothing; it is handed to every comparison.
    BooleanEvaluator(std::span<const Token> tokens, InterpreterCore& interpreter_instance,
                     const FunctionParameter* parameter = nullptr);

    void next_token();
    // The whole condition; tokens left after it are not looked at.
    bool parse();
    bool parse_or_expression();
    bool parse_and_expression();
    bool parse_not_expression();
    bool parse_primary();

    const Token* current_token = nullptr;

private:
    bool current_is(Word word) const;

    std::span<const Token> tokens_;
    size_t position_ = 0;
    InterpreterCore& interpreter_;
    const FunctionParameter* parameter_;
};

}  // namespace vornix
