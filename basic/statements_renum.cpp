// RENUM [start [, step]]: gives every program line a new number, evenly spaced from a start
// value, and rewrites the literal line numbers that other lines jump to, so that the program
// keeps jumping where it did before.
//
// Everything is checked and built before the program changes: the new numbers must fit the
// 16 bits that the program image and the tokenised file hold, and when the program image
// cannot take the renumbered program the old program, with its image, stays as it was.
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

#include "basic/errors.h"
#include "basic/statements_internal.h"
#include "common/format.h"
#include "common/i18n.h"

namespace vornix {
namespace {

constexpr int64_t HIGHEST_LINE_NUMBER = 65535;

using Remap = std::unordered_map<int64_t, int64_t>;

// `default_value` for an empty list, else the integer value of the expression.
int64_t _safe_int_from_tokens(InterpreterCore& in, const TokenLine& tok_list, int64_t default_value) {
    if (tok_list.empty()) return default_value;
    return int64_value_of(in, tok_list);
}

// A number token as the whole number it names, the new number when it is an old line's.
// A token that has no whole value (an infinite or undefined double) stays as it is.
Token remap_line_number_if_known(const Remap& new_numbers, const Token& val) {
    BigInt whole;
    if (val.is_integer()) {
        whole = val.integer_value();
    } else {
        double d = val.double_value();
        if (!std::isfinite(d)) return val;
        whole = BigInt::from_double(d);
    }
    if (whole.fits_int64()) {
        if (auto found = new_numbers.find(whole.as_int64()); found != new_numbers.end())
            return Token::integer(found->second);
    }
    return Token::integer(whole);
}

// The line's tokens with the line-number references replaced: the number right after THEN,
// ELSE, GOTO, GOSUB and RUN, and the numbers of the target list of ON ... GOTO/GOSUB, which
// ends at the ":" of a following statement. Computed targets stay as written.
TokenLine retokenize_with_remap(const Remap& new_numbers, const TokenLine& tokens) {
    auto tok_str = [&](size_t idx) -> std::u32string {
        if (idx >= tokens.size()) return {};
        const Token& t = tokens[idx];
        return t.is_text() ? t.upper() : t.to_text();
    };
    auto is_number_at = [&](size_t idx) { return idx < tokens.size() && tokens[idx].is_number(); };

    TokenLine out;
    out.reserve(tokens.size());
    size_t i = 0;
    while (i < tokens.size()) {
        std::u32string word = tok_str(i);
        if (word == U"IF") {
            out.push_back(tokens[i++]);
            while (i < tokens.size() && tok_str(i) != U"THEN") out.push_back(tokens[i++]);
            if (i < tokens.size()) {
                out.push_back(tokens[i++]);  // THEN
                if (is_number_at(i)) out.push_back(remap_line_number_if_known(new_numbers, tokens[i++]));
            }
        } else if (word == U"GOTO" || word == U"GOSUB" || word == U"ELSE" || word == U"RUN") {
            out.push_back(tokens[i++]);
            if (is_number_at(i)) out.push_back(remap_line_number_if_known(new_numbers, tokens[i++]));
        } else if (word == U"ON") {
            out.push_back(tokens[i++]);
            while (i < tokens.size() && tok_str(i) != U"GOTO" && tok_str(i) != U"GOSUB") out.push_back(tokens[i++]);
            if (i < tokens.size()) {
                out.push_back(tokens[i++]);  // GOTO or GOSUB
                while (i < tokens.size() && tok_str(i) != U":") {
                    out.push_back(tokens[i].is_number() ? remap_line_number_if_known(new_numbers, tokens[i])
                                                        : tokens[i]);
                    ++i;
                }
            }
        } else {
            out.push_back(tokens[i++]);
        }
    }
    return out;
}

}  // namespace

void execute_renum(InterpreterCore& in, const TokenLine& args) {
    int64_t start_val = 10;
    int64_t step_val = 10;

    if (in.program_lines.empty()) {
        try {
            in.host()->sync_program_from_editor();
        } catch (const BasicShutdown&) {
            throw;
        } catch (const std::exception&) {
            // A program that cannot be taken from the editor is simply not there.
        }
    }

    if (!args.empty()) {
        std::vector<TokenLine> parts = in._split_by_comma_outside_parens(args);
        try {
            if (!parts.empty()) start_val = _safe_int_from_tokens(in, parts[0], 10);
            if (parts.size() > 1) step_val = _safe_int_from_tokens(in, parts[1], 10);
        } catch (const ValueError&) {
            throw ValueError(_("RENUM: invalid parameters (numbers expected)."));
        } catch (const TypeError&) {
            throw ValueError(_("RENUM: invalid parameters (numbers expected)."));
        }
        if (step_val == 0) throw ValueError(_("RENUM: increment cannot be 0."));
    }

    {
        std::lock_guard lock(in.state_mutex);
        if (in.program_lines.empty()) return;

        // The first and the last new number bound the others; 128-bit arithmetic, because
        // start and step may be anything a 64-bit integer holds.
        const auto count = static_cast<__int128>(in.program_lines.size());
        const __int128 first = start_val;
        const __int128 last = first + (count - 1) * static_cast<__int128>(step_val);
        if (first < 0 || first > HIGHEST_LINE_NUMBER || last < 0 || last > HIGHEST_LINE_NUMBER)
            throw ValueError(format_message(_("RENUM: the new line numbers must lie between 0 and %s."),
                                            {std::to_string(HIGHEST_LINE_NUMBER)}));

        Remap new_numbers;
        int64_t k = 0;
        for (const auto& [old_number, line] : in.program_lines) new_numbers.emplace(old_number, start_val + k++ * step_val);

        std::map<int64_t, VornixBasicLine> new_program;
        for (const auto& [old_number, line] : in.program_lines) {
            int64_t number = new_numbers.at(old_number);
            new_program.insert_or_assign(number, VornixBasicLine(number, retokenize_with_remap(new_numbers, line.tokens)));
        }

        // The image write can still fail (the re-encoded lines may need more room than the
        // bytes they had); then the old program and its image stay in force.
        std::map<int64_t, VornixBasicLine> old_program = std::move(in.program_lines);
        const bool old_valid = in._program_ram_valid;
        const bool old_dirty = in._program_ram_dirty;
        const std::optional<int64_t> old_end = in._program_ram_end_exclusive;
        in.program_lines = std::move(new_program);
        try {
            in._sync_program_to_memory_map();
        } catch (...) {
            // A failed write leaves memory untouched, so the old image is still there.
            in.program_lines = std::move(old_program);
            in._program_ram_valid = old_valid;
            in._program_ram_dirty = old_dirty;
            in._program_ram_end_exclusive = old_end;
            throw;
        }
        in._invalidate_prepared_program();
    }

    // Outside the lock: the editor's callback hands its work to the GUI thread, which may
    // itself be waiting for the lock.
    in.host()->update_editor();
}

}  // namespace vornix
