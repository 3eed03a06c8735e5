// LET target = expression and the same without LET: a scalar, or one element of an array
// that is created with bounds of 10 on its first use.
#include "basic/errors.h"
#include "basic/execution_internal.h"
#include "basic/expression_evaluator.h"
#include "basic/vornix_interpreter.h"
#include "common/i18n.h"

namespace vornix {

PreparedAssignment prepare_assignment(std::span<const Token> tokens) {
    PreparedAssignment prepared;
    auto equals = std::find_if(tokens.begin(), tokens.end(),
                               [](const Token& t) { return t.is_text() && t.text() == U"="; });
    if (equals == tokens.end()) return prepared;
    prepared.has_equals = true;
    prepared.target.assign(tokens.begin(), equals);
    prepared.expression.assign(equals + 1, tokens.end());
    if (!prepared.target.empty()) {
        prepared.scalar_key = normalize_var_name(prepared.target.front());
        prepared.is_scalar = !(prepared.target.size() > 1 && prepared.target[1].is_text() &&
                               prepared.target[1].text() == U"(");
    }
    return prepared;
}

void VornixInterpreter::_handle_assignment(std::span<const Token> tokens) {
    PreparedAssignment assignment = prepare_assignment(tokens);
    if (!assignment.has_equals) throw ValueError(_("Invalid syntax in assignment statement."));
    _store_assignment(assignment, _eval_expr_from_tokens(assignment.expression));
}

void VornixInterpreter::_store_assignment(const PreparedAssignment& assignment, Value value) {
    // The value is computed first, so an empty target fails only after the evaluation.
    if (assignment.target.empty()) throw IndexError("list index out of range");
    if (assignment.is_scalar) {
        scalar_vars.insert_or_assign(assignment.scalar_key, std::move(value));
        return;
    }
    const TokenLine& target = assignment.target;
    TokenLine inside;
    if (target.size() > 3) inside.assign(target.begin() + 2, target.end() - 1);
    std::vector<int64_t> indices;
    for (const TokenLine& piece : _split_by_comma_outside_parens(inside))
        indices.push_back(read_integer(_eval_expr_from_tokens(piece)).saturated_int64());
    auto array = array_vars.find(assignment.scalar_key);
    if (array == array_vars.end()) {
        const Token& name = target.front();
        bool string_array = name.is_text() && !name.text().empty() && name.text().back() == U'$';
        array = array_vars
                    .emplace(assignment.scalar_key,
                             BasicArray(std::vector<int64_t>(indices.size(), 10), string_array))
                    .first;
    }
    array->second.set_value(indices, std::move(value));
}

}  // namespace vornix
