// READ moves DATA constants into variables and array elements; DIM declares arrays.
#include "basic/errors.h"
#include "basic/execution_internal.h"
#include "basic/statements_internal.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {
namespace {

// READ works in two steps: prepare_read turns the tokens into targets without touching the
// interpreter, then execute_prepared_read gives each target the DATA value at data_pointer, a
// position that lasts from one READ to the next. DIM checks each declaration, evaluates its bounds
// and enters the new array in array_vars. Both work from left to right, so targets filled or
// arrays created before an error stay.
bool is_string_name(const std::u32string& name) { return !name.empty() && name.back() == U'$'; }

}  // namespace

PreparedRead prepare_read(const TokenLine& args) {
    PreparedRead read;
    // The pieces are never empty.
    for (TokenLine& group : split_tokens(args, U",", true)) {
        PreparedRead::Target& target = read.targets.emplace_back();
        target.name = group.front().to_text();
        target.text = is_string_name(target.name);
        target.element = group.size() > 1 && token_is(group[1], U"(");
        // Only a plain variable gets a slot; an array element is resolved from its token group at
        // each execution, since its indices may have changed.
        if (!target.element) target.variable = ScalarSlot(normalize_var_name(target.name));
        // Moved last, because the name and the element test above still read the group.
        target.group = std::move(group);
    }
    return read;
}

void execute_prepared_read(InterpreterCore& in, const PreparedRead& read) {
    for (const PreparedRead::Target& target : read.targets) {
        // Tested for each target, so READ A,B with one value left assigns A before the error.
        if (in.data_pointer < 0 || in.data_pointer >= static_cast<int64_t>(in.data_values.size()))
            throw ValueError(_("Out of DATA"));
        const Value& value = in.data_values[static_cast<size_t>(in.data_pointer)];
        // Neither direction converts: a text constant is refused by a numeric variable even when
        // it holds digits.
        if (target.text && !is_string(value)) {
            throw TypeError(format_named(
                _("Type mismatch: attempted to read numeric %(value)s into string variable %(var_name)s"),
                {{"value", number_text(std::get<double>(value))}, {"var_name", u32_to_utf8(target.name)}}));
        }
        if (!target.text && is_string(value)) {
            throw TypeError(format_message(_("Type mismatch: attempted to read string into numeric variable %s"),
                                           {u32_to_utf8(target.name)}));
        }
        if (target.element) {
            store_array_element(in, target.group, value);
        } else {
            // Charged before the assignment, so a charge that throws leaves the variable's old
            // value.
            in.charge_values(value_heap_bytes(value));
            target.variable.assign(in.scalar_vars, value);
        }
        // Reached only after a successful store; a value that caused an error is the next one read
        // again.
        ++in.data_pointer;
    }
}

void execute_read(InterpreterCore& in, const TokenLine& args) { execute_prepared_read(in, prepare_read(args)); }

void execute_dim(InterpreterCore& in, const TokenLine& args) {
    int level = 0;
    const std::vector<TokenLine> declarations = split_tokens(args, U",", true, &level);
    // Checked before the loop, so DIM A(5),B(3 creates neither array.
    if (level != 0) throw ValueError(_("Invalid DIM syntax: Mismatched parentheses."));

    for (const TokenLine& decl : declarations) {
        // The shortest form that passes is NAME ( ), three tokens; A(5,3) has six.
        if (decl.size() < 3 || !token_is(decl[1], U"(") || !token_is(decl.back(), U")")) {
            std::string joined;
            for (const Token& token : decl) joined += token_utf8(token);
            throw ValueError(format_named(_("Invalid syntax in DIM declaration: %(tokens)s"), {{"tokens", joined}}));
        }
        const std::u32string name = decl.front().to_text();
        const std::u32string key = normalize_var_name(name);
        // The normalized key is compared, so DIM A(5),A(3) creates the first array and fails on
        // the second.
        if (in.array_vars.contains(key))
            throw ValueError(format_message(_("Array '%s' already dimensioned."), {u32_to_utf8(name)}));
        std::vector<int64_t> bounds;
        // Cuts off the name and the outer parentheses: for A(5,3) tokens 2 to 4 remain, giving the
        // bounds 5 and 3.
        for (const TokenLine& expr : in._split_by_comma_outside_parens(token_range(decl, 2, decl.size() - 1)))
            bounds.push_back(int64_value_of(in, expr));
        // The size is computed from the bounds and charged before the array itself is built.
        in.charge_values(BasicArray::bytes_for(bounds, is_string_name(name)));
        BasicArray array(bounds, is_string_name(name));
        in.array_vars.insert_or_assign(key, std::move(array));
    }
}

}  // namespace vornix
