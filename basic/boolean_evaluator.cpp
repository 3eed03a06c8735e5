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

bool is_comparison_operator(const Token& token) {
    if (!token.is_text()) return false;
    const auto& t = token.text();
    return t == U"=" || t == U"<" || t == U">" || t == U"<=" || t == U">=" || t == U"<>";
}

template <typename T>
bool compare(const T& a, const T& b, const std::u32string& op) {
    if (op == U"=") return a == b;
    if (op == U"<>") return !(a == b);
    if (op == U"<") return a < b;
    if (op == U">") return a > b;
    if (op == U"<=") return a <= b;
    return a >= b;
}

std::u32string mixed_text(const Value& value) {
    if (is_string(value)) return std::get<std::u32string>(value);
    return whole_or_number_text(std::get<double>(value));
}

}  // namespace

BooleanEvaluator::BooleanEvaluator(std::span<const Token> tokens, VornixInterpreter& interpreter_instance,
                                   const VariableMap* local_vars)
    : tokens_(tokens), interpreter_(interpreter_instance), local_vars_(local_vars) {
    current_token = tokens_.empty() ? nullptr : &tokens_[0];
}

void BooleanEvaluator::next_token() {
    if (current_token == nullptr) return;
    ++position_;
    current_token = position_ < tokens_.size() ? &tokens_[position_] : nullptr;
}

bool BooleanEvaluator::current_is_word(const char32_t* word) const {
    return current_token != nullptr && current_token->is_text() && current_token->upper() == word;
}

bool BooleanEvaluator::current_is(const char32_t* text) const {
    return current_token != nullptr && current_token->is_text() && current_token->text() == text;
}

bool BooleanEvaluator::parse() { return parse_or_expression(); }

bool BooleanEvaluator::parse_or_expression() {
    bool result = parse_and_expression();
    while (current_is_word(U"OR")) {
        next_token();
        // The right side is always evaluated, so its function calls (RND) run every time.
        bool right = parse_and_expression();
        result = result || right;
    }
    return result;
}

bool BooleanEvaluator::parse_and_expression() {
    bool result = parse_not_expression();
    while (current_is_word(U"AND")) {
        next_token();
        bool right = parse_not_expression();
        result = result && right;
    }
    return result;
}

bool BooleanEvaluator::parse_not_expression() {
    if (current_is_word(U"NOT")) {
        next_token();
        VornixInterpreter::DepthGuard guard(interpreter_);
        return !parse_not_expression();
    }
    return parse_primary();
}

bool BooleanEvaluator::parse_primary() {
    // A run is always a stretch of the condition's own tokens, so it is taken as a view.
    const size_t start = position_;
    const auto taken = [&] { return tokens_.subspan(start, position_ - start); };
    int level = 0;
    if (current_is(U"(")) {
        next_token();
        int depth = 1;
        while (current_token != nullptr && depth > 0) {
            if (current_is(U"(")) ++depth;
            if (current_is(U")")) --depth;
            next_token();
        }
        if (current_token == nullptr || current_is_word(U"AND") || current_is_word(U"OR")) {
            // A group that runs to the end without its ")" has no inner condition to take.
            if (depth > 0) throw ValueError(_("Missing ')' in condition."));
            std::span<const Token> group = taken();
            VornixInterpreter::DepthGuard guard(interpreter_);
            BooleanEvaluator nested(group.subspan(1, group.size() - 2), interpreter_, local_vars_);
            return nested.parse();
        }
        // The group starts a comparison run, as in (A + 1) * 2 = 4.
    }
    while (current_token != nullptr) {
        if (current_is(U"(")) ++level;
        if (current_is(U")")) --level;
        if (level < 0) break;
        if (level == 0 && (current_is_word(U"AND") || current_is_word(U"OR"))) break;
        next_token();
    }
    std::span<const Token> run = taken();
    if (run.empty()) throw ValueError(_("Expected expression in condition."));
    return interpreter_._eval_simple_comparison(run, local_vars_);
}

bool VornixInterpreter::_eval_simple_comparison(std::span<const Token> tokens,
                                                const VariableMap* local_vars) {
    size_t op_index = tokens.size();
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (is_comparison_operator(tokens[i])) {
            op_index = i;
            break;
        }
    }
    if (op_index == tokens.size()) return value_truth(_eval_expr_from_span(tokens, local_vars));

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
    const std::u32string& op = tokens[op_index].text();
    Value a = _eval_expr_from_span(left, local_vars);
    Value b = _eval_expr_from_span(right, local_vars);

    if (is_string(a) && is_string(b))
        return compare(std::get<std::u32string>(a), std::get<std::u32string>(b), op);
    if (!is_string(a) && !is_string(b)) return compare(std::get<double>(a), std::get<double>(b), op);

    // A number and a text: as numbers when the text reads as one.
    const Value& text_side = is_string(a) ? a : b;
    if (auto number = try_read_number(std::get<std::u32string>(text_side))) {
        double x = is_string(a) ? *number : std::get<double>(a);
        double y = is_string(b) ? *number : std::get<double>(b);
        return compare(x, y, op);
    }
    if (op == U"=") return false;
    if (op == U"<>") return true;
    return compare(mixed_text(a), mixed_text(b), op);
}

bool VornixInterpreter::eval_bool(const TokenLine& condition_tokens) {
    try {
        BooleanEvaluator evaluator(condition_tokens, *this, nullptr);
        return evaluator.parse();
    } catch (const BasicShutdown&) {
        // Switching the machine off is no error of the condition: it ends the program.
        throw;
    } catch (const BasicError& error) {
        throw ValueError(format_message(_("Error in logical expression: %s"), {error.message()}));
    } catch (const std::bad_alloc&) {
        throw ValueError(format_message(_("Error in logical expression: %s"), {_("Out of memory.")}));
    }
}

}  // namespace vornix
