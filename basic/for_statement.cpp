// FOR v = a TO b [STEP s]: sets the loop variable and pushes the FOR record; the matching
// NEXT does the stepping and the jumping back.
#include "basic/errors.h"
#include "basic/execution_internal.h"
#include "basic/vornix_interpreter.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {

namespace {

double loop_bound(const Value& value) {
    if (is_string(value)) throw TypeError(_("Type mismatch in FOR statement: numbers expected."));
    return std::get<double>(value);
}

}  // namespace

void VornixInterpreter::_handle_for_loop(const TokenLine& tokens, const VornixBasicLine& line_obj,
                                         int64_t cmd_index, bool in_context) {
    const auto find = [&](auto predicate) {
        return static_cast<size_t>(std::find_if(tokens.begin(), tokens.end(), predicate) - tokens.begin());
    };
    const size_t equals = find([](const Token& t) { return t.is_text() && t.text() == U"="; });
    const size_t to = find([](const Token& t) { return t.is_text() && t.upper() == U"TO"; });
    const size_t step_at = find([](const Token& t) { return t.is_text() && t.upper() == U"STEP"; });
    if (equals == tokens.size() || to == tokens.size())
        throw ValueError(_("Invalid syntax in FOR statement."));

    // Pieces between two positions; an order that makes no sense gives an empty piece,
    // whose value is 0.
    const auto piece = [&](size_t from, size_t until) {
        if (from >= until || from >= tokens.size()) return std::span<const Token>{};
        return std::span<const Token>(tokens).subspan(from, std::min(until, tokens.size()) - from);
    };
    Value step_value = 1.0, start_value = 0.0, end_value = 0.0;
    try {
        const bool has_step = step_at != tokens.size();
        if (has_step) step_value = _eval_expr_from_span(piece(step_at + 1, tokens.size()));
        start_value = _eval_expr_from_span(piece(equals + 1, to));
        end_value = _eval_expr_from_span(piece(to + 1, has_step ? step_at : tokens.size()));
    } catch (const ValueError&) {
        throw ValueError(_("Invalid syntax in FOR statement."));
    } catch (const IndexError&) {
        throw ValueError(_("Invalid syntax in FOR statement."));
    }
    const double step = loop_bound(step_value);
    const double start = loop_bound(start_value);
    const double end = loop_bound(end_value);

    std::u32string name;
    for (size_t i = 1; i < equals; ++i) name += tokens[i].is_text() ? tokens[i].text() : tokens[i].to_text();
    name = strip(name);
    scalar_vars.insert_or_assign(normalize_var_name(name), start);

    const bool runs = (step >= 0 && start <= end) || (step < 0 && start >= end);
    for_loop_stack.push_back(ForRecord{name, current_line_idx.load(), line_obj.line_number, cmd_index, end,
                                       step, !runs, in_context});
}

}  // namespace vornix
