// LET target = expression and the same without LET: a scalar, or one element of an array
// that is created with bounds of 10 on its first use.
#include <array>
#include <new>
#include <stdexcept>
#include <string_view>

#include "basic/errors.h"
#include "basic/execution_internal.h"
#include "basic/expression_evaluator.h"
#include "basic/interpreter_core.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {

namespace {

// The expression is the target variable, "+" and more, read as the general evaluator reads
// it: no comparison (which would make it a condition), no white space to strip, and a first
// token that can only be the variable.
bool appends_to(const PreparedAssignment& prepared) {
    const TokenLine& expression = prepared.expression;
    if (expression.size() < 3 || !expression[1].is_text() || expression[1].text() != U"+") return false;
    const Token& first = expression.front();
    if (!first.is_text() || first.text().empty() || !is_alpha(first.text().front()) ||
        std::string_view(get_token_type(first)) != "STRING_VAR" || normalize_var_name(first) != prepared.scalar_key)
        return false;
    for (const Token& token : expression) {
        if (!token.is_text() || token.text().empty()) continue;
        const std::u32string& text = token.text();
        if (is_space(text.front()) || is_space(text.back())) return false;
        if (text == U"=" || text == U"<" || text == U">" || text == U"<=" || text == U">=" || text == U"<>")
            return false;
    }
    return true;
}

// The assignment taken apart; with `fast_forms`, its expressions are prepared too, which
// pays only for an assignment executed again and again.
PreparedAssignment split_assignment(std::span<const Token> tokens, bool fast_forms) {
    PreparedAssignment prepared;
    auto equals = std::find_if(tokens.begin(), tokens.end(),
                               [](const Token& t) { return t.is_text() && t.text() == U"="; });
    if (equals == tokens.end()) return prepared;
    prepared.has_equals = true;
    prepared.target.assign(tokens.begin(), equals);
    prepared.expression.assign(equals + 1, tokens.end());
    if (!prepared.target.empty()) {
        prepared.scalar_key = normalize_var_name(prepared.target.front());
        prepared.scalar = ScalarSlot(prepared.scalar_key);
        prepared.array = ArraySlot(prepared.scalar_key);
        prepared.is_scalar = !(prepared.target.size() > 1 && prepared.target[1].is_text() &&
                               prepared.target[1].text() == U"(");
    }
    if (fast_forms) prepared.fast_expression = PreparedExpression::for_entry_point(prepared.expression);
    prepared.appends_to_target = prepared.is_scalar && prepared.target.size() == 1 && appends_to(prepared);
    if (!prepared.is_scalar && prepared.target.size() > 3) {
        // The tokens between "NAME (" and the last token, taken to be the ")".
        prepared.index_pieces =
            split_tokens(std::span<const Token>(prepared.target).subspan(2, prepared.target.size() - 3), U",", true);
        for (const TokenLine& piece : prepared.index_pieces)
            prepared.fast_indices.push_back(fast_forms ? PreparedExpression::for_entry_point(piece) : std::nullopt);
    }
    return prepared;
}

}  // namespace

PreparedAssignment prepare_assignment(std::span<const Token> tokens) { return split_assignment(tokens, true); }

void InterpreterCore::_handle_assignment(std::span<const Token> tokens) {
    // Executed once (a typed command, a command of an IF branch): the general evaluator
    // alone costs less than preparing the expressions first.
    _execute_assignment(split_assignment(tokens, false));
}

void InterpreterCore::_execute_assignment(const PreparedAssignment& assignment) {
    if (quick_assign(*this, assignment)) return;
    if (!assignment.has_equals) throw ValueError(_("Invalid syntax in assignment statement."));
    if (assignment.appends_to_target && _append_in_place(assignment)) return;
    _store_assignment(assignment, evaluate_prepared(*this, assignment.fast_expression, assignment.expression));
}

bool InterpreterCore::_append_in_place(const PreparedAssignment& assignment) {
    // A DEF FN function of that name, or a variable not made yet: the general way.
    if (general_steps_only() || find_user_function(assignment.expression.front().upper())) return false;
    Value* held = assignment.scalar.find(scalar_vars);
    auto* text = held ? std::get_if<std::u32string>(held) : nullptr;
    if (!text) return false;
    DepthGuard guard(*this);
    const size_t kept = text->size();
    const size_t held_before = text_heap_bytes(*text);
    try {
        const ExpressionTree terms =
                ExpressionTree::appended_terms(std::span<const Token>(assignment.expression).subspan(1), this);
        ExpressionEvaluator(terms, *this).append_terms(*text);
        // Counted once the text has grown (by at most the bound of one text); beyond the
        // budget the variable keeps the text it held.
        if (const size_t grown = text_heap_bytes(*text); grown > held_before) {
            try {
                charge_values(grown - held_before);
            } catch (const MemoryError&) {
                text->resize(kept);
                text->shrink_to_fit();
                throw;
            }
        }
    } catch (const std::bad_alloc&) {
        throw MemoryError(_("Out of memory."));
    } catch (const std::length_error&) {
        throw MemoryError(_("Out of memory."));
    }
    return true;
}

void InterpreterCore::_store_assignment(const PreparedAssignment& assignment, Value value) {
    // The value is computed first, so an empty target fails only after the evaluation.
    if (assignment.target.empty()) throw IndexError("list index out of range");
    charge_values(value_heap_bytes(value));
    if (assignment.is_scalar) {
        // A text given to a variable holding one takes the place of the old text, whose
        // storage the next text built reuses.
        if (auto* text = std::get_if<std::u32string>(&value))
            if (Value* place = assignment.scalar.find(scalar_vars))
                if (auto* held = std::get_if<std::u32string>(place)) {
                    held->swap(*text);
                    text_buffers.give(std::move(*text));
                    return;
                }
        assignment.scalar.assign(scalar_vars, std::move(value));
        return;
    }
    const TokenLine& target = assignment.target;
    // Most elements have one to three indices; those need no allocation.
    const size_t count = assignment.index_pieces.size();
    std::array<int64_t, 3> few_indices;
    std::vector<int64_t> many_indices(count > few_indices.size() ? count : 0);
    const std::span<int64_t> indices = count > few_indices.size() ? std::span<int64_t>(many_indices)
                                                                   : std::span<int64_t>(few_indices.data(), count);
    std::optional<WrittenIndex> written;
    for (size_t i = 0; i < count; ++i) {
        double number;
        if (assignment.fast_indices[i] && assignment.fast_indices[i]->compute(*this, number)) {
            indices[i] = integer_index(number);
            if (!written) written = written_index(i, indices[i], Value(number));
        } else {
            const Value index = _eval_expr_from_tokens(assignment.index_pieces[i]);
            indices[i] = integer_index(index);
            if (!written) written = written_index(i, indices[i], index);
        }
    }
    BasicArray* array = assignment.array.find(array_vars);
    if (!array) {
        const Token& name = target.front();
        bool string_array = name.is_text() && !name.text().empty() && name.text().back() == U'$';
        const std::vector<int64_t> bounds(count, 10);
        charge_values(BasicArray::bytes_for(bounds, string_array));
        array = &array_vars.emplace(assignment.scalar_key, BasicArray(bounds, string_array)).first->second;
    }
    if (written) array->check_written_index(indices, *written, true);
    array->set_value(indices, std::move(value));
}

}  // namespace vornix
