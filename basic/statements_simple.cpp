// The simple statements: OFF ERROR, CURSOR, POKE, OUT, RESTORE, CLEAR, RANDOMIZE, ERASE.
#include <algorithm>

#include "basic/errors.h"
#include "basic/expression_evaluator.h"
#include "basic/memory_map.h"
#include "basic/random.h"
#include "basic/statements_internal.h"
#include "common/format.h"
#include "common/i18n.h"

namespace vornix {

// Each function carries out one statement by checking its argument tokens, then changing
// interpreter state or passing the work to the memory map, a port or the host. CURSOR and POKE
// evaluate both operands before they change anything, while OUT sends each value before it
// evaluates the next. RESTORE, CLEAR, RANDOMIZE and ERASE ignore their arguments.
void execute_off(InterpreterCore& in, const TokenLine& args) {
    // Tokens after ERROR are ignored. An empty list falls through to the error below.
    if (!args.empty() && args.front().is_text() && args.front().upper() == U"ERROR") {
        in.on_error_goto_line.reset();
        return;
    }
    std::string joined;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += token_utf8(args[i]);
    }
    throw ValueError(format_message(_("Unknown command: OFF %s"), {joined}));
}

void execute_cursor(InterpreterCore& in, const TokenLine& args) {
    std::vector<TokenLine> parts = in._split_by_comma_outside_parens(args);
    if (parts.size() != 2) throw ValueError(_("CURSOR command requires two arguments: x, y."));
    // Evaluated outside the try block, so an error inside an expression keeps its own message;
    // only a failed conversion to a whole number is reworded.
    Value x = in._eval_expr_from_tokens(parts[0]);
    Value y = in._eval_expr_from_tokens(parts[1]);
    int64_t col = 0;
    int64_t row = 0;
    try {
        // Saturating first keeps huge values in order for the clamp: 1E30 becomes the largest
        // 64-bit integer and then column 79.
        col = read_integer(x).saturated_int64();
        row = read_integer(y).saturated_int64();
    } catch (const ValueError&) {
        throw ValueError(_("Invalid CURSOR arguments: numbers x, y expected."));
    } catch (const TypeError&) {
        throw ValueError(_("Invalid CURSOR arguments: numbers x, y expected."));
    } catch (const OverflowError&) {
        // An infinite coordinate is no number of a screen position either.
        throw ValueError(_("Invalid CURSOR arguments: numbers x, y expected."));
    }
    // Positions outside the 80 by 24 grid move to its edge instead of failing: CURSOR 100,-3 gives
    // column 79, row 0.
    in.current_print_col = static_cast<int>(std::clamp<int64_t>(col, 0, 79));
    in.current_print_row = static_cast<int>(std::clamp<int64_t>(row, 0, 23));
    in.cursor_was_set = true;
}

void execute_poke(InterpreterCore& in, const TokenLine& args) {
    // The first comma anywhere splits, also one inside parentheses, as on the machine.
    auto comma = std::find_if(args.begin(), args.end(), [](const Token& t) { return token_is(t, U","); });
    if (comma == args.end()) throw ValueError(_("Invalid POKE syntax: 'address, value' expected."));
    // An empty side counts as 0, so POKE 100, writes 0 to address 100.
    int64_t address = int64_value_of(in, TokenLine(args.begin(), comma));
    int64_t value = int64_value_of(in, TokenLine(comma + 1, args.end()));
    // Tested after both operands are evaluated, so their errors are reported first.
    if (in.memory_map == nullptr) throw ValueError(_("No emulated memory is available."));
    in.memory_map->poke(address, value);
    if (in._is_program_ram_address(address)) {
        // The program is rebuilt from the changed image; the image is not rewritten from the
        // program lines, so the bytes the program poked stay as poked.
        in._program_ram_dirty = true;
        // The prepared program is discarded only when the refresh reports a change of the lines.
        if (in._refresh_program_lines_from_memory_if_needed(true)) in._invalidate_prepared_program();
    }
}

void execute_out(InterpreterCore& in, const TokenLine& args) {
    std::vector<TokenLine> parts = in._split_by_comma_outside_parens(args);
    if (parts.size() < 2) throw ValueError(_("OUT command requires at least two arguments: OUT port, data."));
    // Only the low 16 bits count: port 65537 becomes 1.
    auto port = static_cast<double>(integer_value_of(in, parts[0]).low_bits() & 0xFFFF);
    for (size_t i = 1; i < parts.size(); ++i) {
        // Reduced to a byte, so 257 is sent as 1. OUT 10,1,2 sends two bytes to port 10, and the
        // first stays sent if evaluating the second fails.
        auto value = static_cast<double>(integer_value_of(in, parts[i]).low_bits() & 0xFF);
        in._out_port(port, value);
    }
}

// The next READ starts again at the first DATA value, whatever arguments were given.
void execute_restore(InterpreterCore& in, const TokenLine&) { in.data_pointer = 0; }

// With the arrays gone, DIM may declare the same names again. The DATA position and the error
// handler line are kept.
void execute_clear(InterpreterCore& in, const TokenLine&) {
    in.scalar_vars.clear();
    in.array_vars.clear();
    // The long spare storage counts towards the memory of the program's values, so it is released
    // with them.
    in.text_buffers.drop_long();
}

void execute_randomize(InterpreterCore& in, const TokenLine&) {
    random_reseed_from_system();
    print_message(in, _("Random number generator initialized."));
}

void execute_erase(InterpreterCore& in, const TokenLine&) {
    // The message below appears only when the host reports that it did not handle the request.
    if (in.host()->erase()) return;
    print_message(in, _("ERASE: (callback is not defined)"));
}

}  // namespace vornix
