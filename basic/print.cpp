// PRINT, ? and SAY: the items and separators of the statement, print zones, SPC and TAB, the
// printed form of numbers, and the print position that POS, XPOS and YPOS report. There is
// no line-width logic: the column counts on past 80 and the output area does the wrapping.
#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "basic/errors.h"
#include "basic/expression_evaluator.h"
#include "basic/interpreter_core.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {
namespace {

// One statement writes at most this many blanks of zones, SPC and TAB together: a count
// such as SPC(1E12) would otherwise exhaust memory instead of ending with an error.
constexpr int64_t MAX_PRINT_BLANKS = int64_t{1} << 24;

bool is_text(const Token& token, std::u32string_view text) {
    return token.is_text() && token.text() == text;
}

// A token that can begin or end a value: a number, a string literal, or any text that is
// not an operator, a parenthesis or a separator (names, functions, keywords).
bool is_value_token(const Token& token) {
    if (token.is_number()) return true;
    const std::u32string& text = token.text();
    if (!text.empty() && text.front() == U'"') return true;
    static const std::u32string_view NOT_VALUES[] = {
        U"+", U"-", U"*", U"/", U"^", U"=", U"<", U">", U"<=", U">=", U"<>",
        U"(", U")", U",", U";", U":"};
    return std::find(std::begin(NOT_VALUES), std::end(NOT_VALUES), text) == std::end(NOT_VALUES);
}

// The logical operators stand between values (AND, OR) or before one (NOT), so a value
// written next to them belongs to the same expression: PRINT A=1 AND B=2 is one condition,
// not three values.
bool is_logical_word(const Token& token, bool include_not) {
    if (!token.is_text()) return false;
    const std::u32string& upper = token.upper();
    return upper == U"AND" || upper == U"OR" || (include_not && upper == U"NOT");
}

bool can_end_value(const Token& token) {
    if (is_text(token, U")")) return true;
    // FN A(3): the name of the function follows the word.
    if (token.is_text() && token.upper() == U"FN") return false;
    return is_value_token(token) && !is_logical_word(token, true);
}

bool can_begin_value(const Token& token) {
    return is_value_token(token) && !is_logical_word(token, false);
}

// A number as PRINT writes it: a whole number in all its digits, any other as its number
// text; a blank in front of values of zero and above (negative zero included), none for
// negative values and not-a-number, and never a blank behind.
std::u32string printed_number(double value) {
    std::u32string digits = whole_or_number_text(value);
    if (value >= 0.0) return U" " + digits;
    return digits;
}

}  // namespace

std::vector<InterpreterCore::PrintArgument> InterpreterCore::_parse_print_args(
    const TokenLine& args) {
    std::vector<PrintArgument> result;
    TokenLine current;
    int level = 0;
    auto flush_item = [&] {
        if (!current.empty()) result.push_back({std::move(current), std::nullopt});
        current.clear();
    };
    for (const Token& token : args) {
        if (level == 0 && (is_text(token, U",") || is_text(token, U";"))) {
            flush_item();
            result.push_back({{}, token.text().front()});
            continue;
        }
        if (level == 0 && !current.empty() && can_end_value(current.back()) &&
            can_begin_value(token)) {
            flush_item();
            result.push_back({{}, U';'});
        }
        if (is_text(token, U"(")) ++level;
        else if (is_text(token, U")")) --level;
        current.push_back(token);
    }
    flush_item();
    if (level != 0) throw ValueError(_("Mismatched parentheses in PRINT statement."));
    return result;
}

void InterpreterCore::_execute_print_command(const TokenLine& args) {
    const int start_row = current_print_row;
    const int start_col = current_print_col;
    const bool place_at_cursor = cursor_was_set;

    std::vector<PrintArgument> elements = _parse_print_args(args);

    std::u32string output;
    auto advance_col = [this](int64_t count) {
        current_print_col = static_cast<int>(
            std::min<int64_t>(INT_MAX, int64_t{current_print_col} + count));
    };
    // A failed allocation ends the program with an error of its own, not the application.
    auto append = [&](auto&& write) {
        try {
            write();
        } catch (const std::bad_alloc&) {
            throw MemoryError(_("Out of memory."));
        } catch (const std::length_error&) {
            throw MemoryError(_("Out of memory."));
        }
    };
    int64_t blanks_written = 0;
    auto append_blanks = [&](int64_t count) {
        if (count > MAX_PRINT_BLANKS - blanks_written) throw MemoryError(_("Out of memory."));
        blanks_written += count;
        append([&] { output.append(static_cast<size_t>(count), U' '); });
        advance_col(count);
    };
    auto pad_to_next_zone = [&] { append_blanks(TAB_ZONE_WIDTH - current_print_col % TAB_ZONE_WIDTH); };

    if (pending_print_separator == U',') pad_to_next_zone();

    std::optional<char32_t> ending_separator;
    if (!elements.empty() && elements.back().separator) {
        ending_separator = elements.back().separator;
        elements.pop_back();
    }

    for (const PrintArgument& element : elements) {
        if (element.separator) {
            if (*element.separator == U',') pad_to_next_zone();
            continue;
        }
        const TokenLine& item = element.item;
        const Token& first = item.front();
        bool spc = first.is_text() && first.upper() == U"SPC";
        bool tab = first.is_text() && first.upper() == U"TAB";
        if ((spc || tab) && item.size() >= 2 && is_text(item[1], U"(")) {
            // The last token is taken for the closing parenthesis.
            TokenLine argument;
            if (item.size() > 3) argument.assign(item.begin() + 2, item.end() - 1);
            const std::string name = spc ? "SPC" : "TAB";
            int64_t n = 0;
            try {
                n = read_integer(_eval_expr_from_tokens(argument)).saturated_int64();
            } catch (const ValueError&) {
                throw ValueError(format_message(_("Invalid argument for %s."), {name}));
            } catch (const IndexError&) {
                throw ValueError(format_message(_("Invalid argument for %s."), {name}));
            }
            // TAB(1) is column 0; TAB below 1 acts as TAB(1) and never moves back.
            int64_t count = spc ? n : std::max<int64_t>(n, 1) - 1 - current_print_col;
            if (count > 0) append_blanks(count);
            continue;
        }
        Value value = _eval_expr_from_tokens(item);
        std::u32string text =
            is_string(value) ? std::get<std::u32string>(value) : printed_number(std::get<double>(value));
        append([&] { output += text; });
        advance_col(static_cast<int64_t>(text.size()));
    }

    const bool add_newline = !ending_separator.has_value();
    if (!output.empty() || add_newline) {
        OutputOptions options;
        options.add_newline = add_newline;
        options.pitch = pitch_period.load();
        if (place_at_cursor) {
            options.cursor_row = start_row;
            options.cursor_col = start_col;
        }
        host()->output(u32_to_utf8(output), options);
        if (place_at_cursor) cursor_was_set = false;
    }
    pending_print_separator = ending_separator;
    if (add_newline) {
        current_print_col = 0;
        if (current_print_row < INT_MAX) ++current_print_row;
    }
}

}  // namespace vornix
