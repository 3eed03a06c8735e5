/*
 * Evaluates conditions by recursive descent, computing the truth while it reads the tokens. OR
 * calls AND, AND calls NOT and NOT calls the primary level, so each binds tighter than its caller,
 * and they share one cursor that next_token moves. A primary is either a bracketed group, given to
 * a nested evaluator over its inner tokens, or a comparison run, which the interpreter splits at
 * its operator into two expressions. eval_bool drives a whole condition, rejects leftover tokens
 * and puts errors under one common message.
 */
#include "basic/boolean_evaluator.h"

#include <cmath>
#include <new>

#include "basic/errors.h"
#include "basic/expression_evaluator.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {
namespace {

// A value as one side of a comparison, read where it is held.
ComparedSide side_of(const Value& value) {
    if (const auto* text = std::get_if<std::u32string>(&value)) return {true, 0.0, *text};
    return {false, std::get<double>(value), {}};
}

}  // namespace

BooleanEvaluator::BooleanEvaluator(std::span<const Token> tokens, InterpreterCore& interpreter_instance,
                                   const FunctionParameter* parameter)
    : tokens_(tokens), interpreter_(interpreter_instance), parameter_(parameter) {
    // A null pointer is the one sign of no more tokens, for an empty condition as well as at the
    // end; parse_primary then finds an empty run and raises.
    current_token = tokens_.empty() ? nullptr : &tokens_[0];
}

void BooleanEvaluator::next_token() {
    // Stopping here keeps position_ at no more than the token count, so the views taken from it
    // stay inside tokens_.
    if (current_token == nullptr) return;
    ++position_;
    current_token = position_ < tokens_.size() ? &tokens_[position_] : nullptr;
}

bool BooleanEvaluator::current_is(Word word) const {
    return current_token != nullptr && current_token->is(word);
}

bool BooleanEvaluator::parse() { return parse_or_expression(); }

bool BooleanEvaluator::parse_or_expression() {
    bool result = parse_and_expression();
    while (current_is(Word::Or)) {
        next_token();
        // The right side is always evaluated, so its function calls (RND) run every time.
        bool right = parse_and_expression();
        result = result || right;
    }
    return result;
}

bool BooleanEvaluator::parse_and_expression() {
    bool result = parse_not_expression();
    while (current_is(Word::And)) {
        next_token();
        // Evaluated before && can skip it, so an error in the right operand is raised even when
        // the left one is false.
        bool right = parse_not_expression();
        result = result && right;
    }
    return result;
}

// NOT A = 1 AND B = 2 reads as (NOT (A = 1)) AND (B = 2), because the operand ends before the AND.
bool BooleanEvaluator::parse_not_expression() {
    if (current_is(Word::Not)) {
        next_token();
        InterpreterCore::DepthGuard guard(interpreter_);
        return !parse_not_expression();
    }
    return parse_primary();
}

bool BooleanEvaluator::parse_primary() {
    // A run is always a stretch of the condition's own tokens, so it is taken as a view.
    const size_t start = position_;
    const auto taken = [&] { return tokens_.subspan(start, position_ - start); };
    int level = 0;
    if (current_is(Word::Open)) {
        next_token();
        int depth = 1;
        while (current_token != nullptr && depth > 0) {
            if (current_is(Word::Open)) ++depth;
            if (current_is(Word::Close)) --depth;
            next_token();
        }
        // Only here is the bracket known to hold a condition. An unclosed group has used up the
        // tokens, so it reaches this branch too.
        if (current_token == nullptr || current_is(Word::And) || current_is(Word::Or)) {
            // A group that runs to the end without its ")" has no inner condition to take.
            if (depth > 0) throw ValueError(_("Missing ')' in condition."));
            std::span<const Token> group = taken();
            InterpreterCore::DepthGuard guard(interpreter_);
            // For (A = 1), five tokens, the inner view takes three from index 1. An empty pair
            // gives an empty view, and the nested parse raises the missing expression.
            BooleanEvaluator nested(group.subspan(1, group.size() - 2), interpreter_, parameter_);
            return nested.parse();
        }
        // The group starts a comparison run, as in (A + 1) * 2 = 4.
    }
    // Brackets passed above are balanced, so level starts at 0; an AND inside a later bracket does
    // not end the run.
    while (current_token != nullptr) {
        if (current_is(Word::Open)) ++level;
        if (current_is(Word::Close)) --level;
        if (level < 0) break;
        if (level == 0 && (current_is(Word::And) || current_is(Word::Or))) break;
        next_token();
    }
    std::span<const Token> run = taken();
    if (run.empty()) throw ValueError(_("Expected expression in condition."));
    return interpreter_._eval_simple_comparison(run, parameter_);
}

bool InterpreterCore::_eval_simple_comparison(std::span<const Token> tokens,
                                                const FunctionParameter* parameter) {
    // The size of the run marks that no operator was found. A = B = C is split at the first one,
    // leaving B = C on the right.
    size_t op_index = tokens.size();
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (is_comparison(tokens[i].word())) {
            op_index = i;
            break;
        }
    }
    if (op_index == tokens.size()) return value_truth(_eval_expr_from_span(tokens, parameter));

    std::span<const Token> left = tokens.subspan(0, op_index);
    std::span<const Token> right = tokens.subspan(op_index + 1);
    if (left.empty() || right.empty()) {
        std::string joined;
        for (size_t i = 0; i < tokens.size(); ++i) {
            if (i > 0) joined += ' ';
            joined += u32_to_utf8(tokens[i].to_text());
        }
        throw ValueError(format_named(_("Missing %(target)s in %(context)s: %(tokens)s"),
                                      {{"target", "operand"}, {"context", "comparison"},
                                       {"tokens", joined}}));
    }
    const Word op = tokens[op_index].word();
    // Both values stay in locals because the sides read them in place, and separate statements fix
    // the order: left, then right.
    Value a = _eval_expr_from_span(left, parameter);
    Value b = _eval_expr_from_span(right, parameter);
    return compare_sides(side_of(a), side_of(b), op);
}

bool InterpreterCore::eval_bool(const TokenLine& condition_tokens) {
    try {
        BooleanEvaluator evaluator(condition_tokens, *this, nullptr);
        const bool truth = evaluator.parse();
        // Only a ")" without its "(" stops the condition before its end.
        if (evaluator.current_token) throw_unexpected_after_expression(*evaluator.current_token);
        return truth;
    } catch (const BasicShutdown&) {
        // Switching the machine off is no error of the condition: it ends the program.
        throw;
    } catch (const BasicError& error) {
        throw ValueError(format_message(_("Error in logical expression: %s"), {error.message()}));
    } catch (const std::bad_alloc&) {
        // Running out of memory is a standard exception without a translated message, so it gets
        // its own handler and text.
        throw ValueError(format_message(_("Error in logical expression: %s"), {_("Out of memory.")}));
    }
}

}  // namespace vornix
