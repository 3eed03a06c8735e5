// INPUT [prompt ;] var [, var ...], or INPUT "prompt", var [, var ...]: hands the prompt and
// a description of the variables to the input callback, which blocks until the user has
// answered, then stores the answers.
#include <algorithm>

#include "basic/errors.h"
#include "basic/expression_evaluator.h"
#include "basic/statements_internal.h"
#include "common/i18n.h"

namespace vornix {
namespace {

bool is_string_literal(const Token& token) {
    return token.is_text() && !token.text().empty() && token.text().front() == U'"';
}

}  // namespace

void execute_input(InterpreterCore& in, const TokenLine& args) {
    // The first ";" separates the prompt, which may be any expression. A "," separates
    // only a string literal standing first: a literal is never a variable, and other
    // dialects write INPUT "RATE",R for a prompt.
    auto semicolon = std::find_if(args.begin(), args.end(), [](const Token& t) { return token_is(t, U";"); });
    TokenLine prompt_expr;
    TokenLine var_list = args;
    if (args.size() >= 2 && is_string_literal(args[0]) && token_is(args[1], U",")) {
        prompt_expr.assign(args.begin(), args.begin() + 1);
        var_list.assign(args.begin() + 2, args.end());
    } else if (semicolon != args.end()) {
        prompt_expr.assign(args.begin(), semicolon);
        var_list.assign(semicolon + 1, args.end());
    }
    if (var_list.empty()) throw ValueError(_("Missing variable name in INPUT."));
    std::vector<TokenLine> groups = in._split_by_comma_outside_parens(var_list);

    std::optional<Value> prompt;
    if (!prompt_expr.empty()) prompt = in._eval_expr_from_tokens(prompt_expr);

    std::vector<InputVariable> var_info_list;
    for (const TokenLine& group : groups) {
        std::u32string name = group.front().to_text();
        bool string_name = !name.empty() && name.back() == U'$';
        var_info_list.push_back(InputVariable{std::move(name), string_name});
    }

    std::vector<Value> answers;
    answers = in.host()->input(prompt, var_info_list);

    // A shorter answer list means the input was ended early: only the answered variables
    // change, and that is no error.
    for (size_t i = 0; i < groups.size() && i < answers.size(); ++i) {
        const TokenLine& group = groups[i];
        const Value& answer = answers[i];
        if (group.size() > 1 && token_is(group[1], U"(")) {
            store_array_element(in, group, answer, true);
        } else {
            const InputVariable& var = var_info_list[i];
            in.scalar_vars.insert_or_assign(normalize_var_name(var.name),
                                            var.is_string ? answer : Value(read_number(answer)));
        }
    }
}

}  // namespace vornix
