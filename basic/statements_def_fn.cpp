// DEF FNname(parameter) = expression: checks the shape of the definition and stores its
// body as tokens; the expression evaluator evaluates the body at each call.
#include <algorithm>
#include <memory>

#include "basic/errors.h"
#include "basic/prepared_expression.h"
#include "basic/statements_internal.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {
namespace {

bool only_letters(const std::u32string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char32_t c) { return is_alpha(c); });
}

bool is_ascii_capital(char32_t c) { return c >= U'A' && c <= U'Z'; }

// "FN" and one or two of the letters A to Z, nothing more.
bool is_function_name(const std::u32string& name) {
    if (name.size() < 3 || name.size() > 4 || name.compare(0, 2, U"FN") != 0) return false;
    return std::all_of(name.begin() + 2, name.end(), is_ascii_capital);
}

}  // namespace

void InterpreterCore::_handle_def_fn(const TokenLine& tokens) {
    TokenLine t = tokens;
    // DEF FN A(X) = ... is the same as DEF FNA(X) = ...
    if (t.size() >= 2 && t[0].is_text() && t[0].upper() == U"FN" && t[1].is_text() && only_letters(t[1].text())) {
        Token joined(U"FN" + t[1].text());
        t.erase(t.begin(), t.begin() + 2);
        t.insert(t.begin(), std::move(joined));
    }
    if (t.size() < 5 || !token_is(t[1], U"(") || !token_is(t[3], U")") || !token_is(t[4], U"="))
        throw ValueError(_("Invalid DEF FN syntax. Expected: DEF FN name(arg) = expression"));

    std::u32string fn_name = to_upper(t[0].to_text());
    if (!is_function_name(fn_name))
        throw ValueError(format_message(_("Invalid function name '%s'. Must be 'FN' followed by 1-2 letters."),
                                        {u32_to_utf8(fn_name)}));
    std::u32string param_name = t[2].is_text() ? t[2].text() : t[2].to_text();
    if (!t[2].is_text() || !only_letters(param_name) || param_name.size() > 2)
        throw ValueError(format_message(_("Invalid formal parameter name '%s'."), {u32_to_utf8(param_name)}));
    TokenLine expression_tokens(t.begin() + 5, t.end());
    if (expression_tokens.empty()) throw ValueError(_("Missing expression in function definition."));

    std::u32string key = normalize_var_name(param_name);
    std::shared_ptr<const PreparedExpression> prepared_body;
    if (auto prepared = PreparedExpression::for_function_body(expression_tokens, key))
        prepared_body = std::make_shared<const PreparedExpression>(std::move(*prepared));
    user_functions.insert_or_assign(fn_name,
                                    UserFunction{std::move(key), std::move(expression_tokens), std::move(prepared_body)});
}

}  // namespace vornix
