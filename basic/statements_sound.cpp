// PITCH, CLICK, BEEP and SOUND. CLICK, BEEP and SOUND put a request on the sound queue and
// block the interpreter's thread until the sound worker has finished it, so a program hears
// its sound to the end before it goes on. A pause or an interrupt takes effect after that.
// Without a sound queue they play nothing and do not wait.
#include <algorithm>
#include <limits>
#include <memory>

#include "basic/errors.h"
#include "basic/expression_evaluator.h"
#include "basic/statements_internal.h"
#include "common/format.h"
#include "common/i18n.h"

namespace vornix {
namespace {

void play_and_wait(InterpreterCore& in, SoundRequest request) {
    if (in.sound_queue == nullptr) return;
    auto done = std::make_shared<Event>();
    request.done = done;
    in.sound_queue->put(std::move(request));
    done->wait();
}

int int_value_of(InterpreterCore& in, const TokenLine& tokens) {
    return static_cast<int>(std::clamp<int64_t>(int64_value_of(in, tokens), std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

}  // namespace

void execute_pitch(InterpreterCore& in, const TokenLine& args) {
    if (args.empty()) throw ValueError(_("PITCH command requires an argument."));
    int64_t n = int64_value_of(in, args);
    if (n < 0 || n > 255) throw ValueError(_("PITCH value must be in range 0–255."));
    in.pitch_period = static_cast<int>(n);
}

void execute_click(InterpreterCore& in, const TokenLine& args) {
    try {
        if (args.empty()) throw ValueError(_("CLICK command requires a sound number."));
        int64_t n = int64_value_of(in, args);
        if (n < 0 || n > 19) throw ValueError(_("CLICK sound number must be between 0 and 19."));
        play_and_wait(in, SoundRequest::basic_click(static_cast<int>(n), in.pitch_period));
    } catch (const ValueError& e) {
        print_message(in, format_message(_("Invalid parameters in CLICK: %s"), {e.message()}));
    }
}

void execute_beep(InterpreterCore& in, const TokenLine& args) {
    if (!args.empty()) {
        print_message(in, _("Syntax error: BEEP takes no arguments."));
        return;
    }
    play_and_wait(in, SoundRequest::beep());
}

void execute_sound(InterpreterCore& in, const TokenLine& args) {
    try {
        std::vector<TokenLine> parts = in._split_args_by_delimiter(args, U";");
        if (parts.empty()) throw ValueError(_("SOUND command requires at least one frequency."));
        ToneParams tone;
        for (const TokenLine& part : in._split_args_by_delimiter(parts[0], U","))
            tone.frequencies.push_back(read_number(in._eval_expr_from_tokens(part)));
        // The length is kept before the shape is evaluated: a failing shape leaves it set.
        if (parts.size() > 1) in.sound_length = int_value_of(in, parts[1]);
        if (parts.size() > 2) in.sound_shape = int_value_of(in, parts[2]);
        tone.length = in.sound_length;
        tone.shape = in.sound_shape;
        play_and_wait(in, SoundRequest::sound(std::move(tone)));
    } catch (const ValueError& e) {
        print_message(in, format_message(_("Invalid parameters in SOUND: %s"), {e.message()}));
    } catch (const IndexError& e) {
        print_message(in, format_message(_("Invalid parameters in SOUND: %s"), {e.message()}));
    } catch (const TypeError& e) {
        print_message(in, format_message(_("Invalid parameters in SOUND: %s"), {e.message()}));
    }
}

}  // namespace vornix
