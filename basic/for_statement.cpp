// FOR v = a TO b [STEP s]: sets the loop variable and pushes the FOR record; the matching
// NEXT does the stepping and the jumping back.
#include "basic/errors.h"
#include "basic/execution_internal.h"
#include "basic/interpreter_core.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {

namespace {

// Raises TypeError rather than ValueError, and is called outside the try block in _execute_for, so
// a text bound keeps this message instead of becoming the syntax error.
double loop_bound(const Value& value) {
    if (is_string(value)) throw TypeError(_("Type mismatch in FOR statement: numbers expected."));
    return std::get<double>(value);
}

}  // namespace

// Cuts the statement at the first "=", TO and STEP; a position equal to tokens.size() means the
// word is absent. With FOR I = 1 TO 10 STEP 2 the positions are 2, 4 and 6, so start is token 3,
// end is token 5 and step is token 7. Without "=" or TO it returns early with `valid` unset, and
// the error is raised only when the statement is executed.
PreparedFor prepare_for(const TokenLine& tokens) {
    PreparedFor parts;
    const auto find = [&](auto predicate) {
        return static_cast<size_t>(std::find_if(tokens.begin(), tokens.end(), predicate) - tokens.begin());
    };
    const size_t equals = find([](const Token& t) { return t.is_text() && t.text() == U"="; });
    const size_t to = find([](const Token& t) { return t.is_text() && t.upper() == U"TO"; });
    const size_t step_at = find([](const Token& t) { return t.is_text() && t.upper() == U"STEP"; });
    if (equals == tokens.size() || to == tokens.size()) return parts;
    parts.valid = true;

    // Pieces between two positions; an order that makes no sense gives an empty piece,
    // whose value is 0.
    const auto piece = [&](size_t from, size_t until) {
        if (from >= until || from >= tokens.size()) return TokenLine{};
        return TokenLine(tokens.begin() + static_cast<std::ptrdiff_t>(from),
                         tokens.begin() + static_cast<std::ptrdiff_t>(std::min(until, tokens.size())));
    };
    parts.has_step = step_at != tokens.size();
    if (parts.has_step) parts.step = piece(step_at + 1, tokens.size());
    parts.start = piece(equals + 1, to);
    parts.end = piece(to + 1, parts.has_step ? step_at : tokens.size());
    parts.fast_step = PreparedExpression::for_entry_point(parts.step);
    parts.fast_start = PreparedExpression::for_entry_point(parts.start);
    parts.fast_end = PreparedExpression::for_entry_point(parts.end);

    // Starts at 1 to skip the statement word and joins whatever stands before "=", so a name split
    // over several tokens becomes one. The joined spelling is kept for the FOR record, while the
    // slot uses its normalized form.
    std::u32string name;
    for (size_t i = 1; i < equals; ++i) name += tokens[i].is_text() ? tokens[i].text() : tokens[i].to_text();
    parts.variable_name = strip(name);
    parts.variable = ScalarSlot(normalize_var_name(parts.variable_name));
    return parts;
}

void InterpreterCore::_handle_for_loop(const TokenLine& tokens, const VornixBasicLine& line_obj,
                                         int64_t cmd_index, bool in_context) {
    _execute_for(prepare_for(tokens), line_obj, cmd_index, in_context);
}

void InterpreterCore::_execute_for(const PreparedFor& parts, const VornixBasicLine& line_obj, int64_t cmd_index,
                                     bool in_context) {
    if (!parts.valid) throw ValueError(_("Invalid syntax in FOR statement."));
    Value step_value = 1.0, start_value = 0.0, end_value = 0.0;
    try {
        if (parts.has_step) step_value = evaluate_prepared(*this, parts.fast_step, parts.step);
        start_value = evaluate_prepared(*this, parts.fast_start, parts.start);
        end_value = evaluate_prepared(*this, parts.fast_end, parts.end);
    } catch (const ValueError&) {
        throw ValueError(_("Invalid syntax in FOR statement."));
    } catch (const IndexError&) {
        throw ValueError(_("Invalid syntax in FOR statement."));
    }
    const double step = loop_bound(step_value);
    const double start = loop_bound(start_value);
    const double end = loop_bound(end_value);

    parts.variable.assign(scalar_vars, start);

    // The record is pushed even when the start is already past the end; its `!runs` flag carries
    // that, as nothing here skips the body.
    const bool runs = loop_goes_on(start, step, end);
    _ensure_for_stack_room();
    for_loop_stack.push_back(ForRecord{parts.variable_name,
                                       current_line_idx.load(std::memory_order_relaxed),
                                       line_obj.line_number, cmd_index, end, step, !runs,
                                       in_context, parts.variable});
}

}  // namespace vornix
