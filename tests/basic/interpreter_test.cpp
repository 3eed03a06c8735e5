/*
 * Checks what interpreter state survives a full reset, a soft reset and the loading of a program,
 * and how the interpreter works with and without a host. The reset tests share one path:
 * dirty_everything puts values into an interpreter, one of the resets runs, and the result is
 * examined. After a full reset, state_of condenses the interpreter into a ResettableState that is
 * compared with that of an untouched one. After a soft reset the fields are checked singly,
 * because some are cleared and others must stay.
 */
#include "test_interpreter.h"

#include <gtest/gtest.h>

#include "eval_test_support.h"

namespace vornix {
namespace {

using test::tokens_of;

// Goes through the same text conversion as typed source, so a line without a number, such as
// "PRINT 4", can be passed in too.
std::vector<VornixBasicLine> lines_of(const std::string& text) {
    return text_to_lines(utf8_to_u32(text));
}

// Every state field that reset restores, as one comparable record.
struct ResettableState {
    // Containers enter the record by their element count and optional values by whether they hold
    // something, so their contents take no part in the comparison.
    size_t scalars, arrays, lines, functions, data, returns, contexts, fors, ports;
    int64_t line_idx, data_pointer;
    bool ram_valid, ram_dirty, has_ram_end, has_context, jump_from_next, has_resume, running,
        cont, interrupt, has_separator, has_rnd, has_latch, has_on_error;
    TerminationReason reason;
    int output_mode, col, row, pitch, sound_length, sound_shape;

    // The defaulted comparison goes through every member, so a field added to the struct is
    // compared without further code.
    bool operator==(const ResettableState&) const = default;
};

ResettableState state_of(const TestInterpreter& in) {
    // The values are matched to the members by position. Many neighbours have the same type, so
    // two swapped entries would still compile; a new field must go into the same place in both
    // lists.
    return {in.scalar_vars.size(), in.array_vars.size(), in.program_lines.size(),
            in.user_functions.size(), in.data_values.size(), in.return_stack.size(),
            in.then_context_stack.size(), in.for_loop_stack.size(), in.port_state.size(),
            in.current_line_idx.load(), in.data_pointer, in._program_ram_valid,
            in._program_ram_dirty, in._program_ram_end_exclusive.has_value(),
            in.then_context.has_value(), in.last_jump_from_next.load(),
            in.resume_from_cmd_index.load() != TestInterpreter::NO_RESUME_INDEX, in._is_running.load(),
            in.cont_is_possible.load(), in.external_interrupt.load(),
            in.pending_print_separator.has_value(), in.last_rnd_value.has_value(),
            in._rtc_latch.has_value(), in.on_error_goto_line.has_value(),
            in.termination_reason.load(), in.output_mode.load(), in.current_print_col,
            in.current_print_row, in.pitch_period.load(), in.sound_length, in.sound_shape};
}

// A field left here at its fresh value would let the reset test pass even if reset() never touched
// it, so a new resettable field needs a different value here.
void dirty_everything(TestInterpreter& in) {
    // Loading comes first because load_program empties data_values and puts data_pointer back to
    // 0, which would undo the lines below.
    in.load_program(lines_of("10 PRINT 1\n20 END"));
    in.scalar_vars[U"A"] = 1.0;
    in.array_vars.emplace(U"B", BasicArray({3}));
    in.user_functions[U"FNA"] = {U"X", tokens_of("X")};
    in.data_values = {1.0, std::u32string(U"x")};
    in.data_pointer = 1;
    in.return_stack.push_back(LineReturnRecord{1, 2, 0});
    in.then_context = BranchContext{std::make_shared<const BranchCommands>(BranchCommands{{tokens_of("X")}}),
                                    0, lines_of("10 X")[0].line_number};
    in.then_context_stack.push_back(*in.then_context);
    in.for_loop_stack.push_back(ForRecord{});
    in.port_state[5] = 1;
    in.current_line_idx = 1;
    in._program_ram_valid = true;
    in._program_ram_dirty = true;
    in._program_ram_end_exclusive = 300;
    in.last_jump_from_next = true;
    // Stands for a pending resume, since state_of compares this field with NO_RESUME_INDEX and not
    // with 0.
    in.resume_from_cmd_index = 2;
    in._is_running = true;
    in.cont_is_possible = true;
    in.external_interrupt = true;
    in.pending_print_separator = U';';
    in.last_rnd_value = 0.5;
    in._rtc_latch = std::array<int, 8>{};
    in.on_error_goto_line = 100;
    in.termination_reason = TerminationReason::Interrupted;
    in.output_mode = 1;
    in.current_print_col = 4;
    in.current_print_row = 2;
    in.pitch_period = 40;
    in.sound_length = 9;
    in.sound_shape = 2;
}

TEST(Interpreter, ResetGivesTheStateOfAFreshStart) {
    TestInterpreter fresh;
    TestInterpreter used;
    dirty_everything(used);
    // is_running and _is_running are two separate fields: the one set here survives reset(), while
    // the one set in dirty_everything is part of the compared state and is cleared.
    used.is_running = true;
    used.cursor_was_set = true;
    used.set_programs_folder("/tmp/progs");
    used.reset();
    EXPECT_TRUE(state_of(used) == state_of(fresh));
    // These survive a reset.
    EXPECT_TRUE(used.is_running);
    EXPECT_TRUE(used.cursor_was_set);
    EXPECT_EQ(used.programs_folder(), "/tmp/progs");
    // The reason of a fresh interpreter has no text at all, unlike the four reasons tested at the
    // end.
    EXPECT_EQ(termination_reason_text(fresh.termination_reason), std::nullopt);
    EXPECT_EQ(fresh.pitch_period, 56);
    EXPECT_EQ(fresh.sound_length, 4);
}

TEST(Interpreter, SoftResetKeepsProgramFunctionsDataAndSettings) {
    TestInterpreter in;
    // The expected values below are the ones set there: two DATA items, output mode 1, sound
    // length 9 and one port.
    dirty_everything(in);
    in._soft_reset();
    EXPECT_TRUE(in.scalar_vars.empty());
    EXPECT_TRUE(in.array_vars.empty());
    EXPECT_TRUE(in.return_stack.empty());
    EXPECT_TRUE(in.then_context_stack.empty());
    EXPECT_TRUE(in.for_loop_stack.empty());
    EXPECT_FALSE(in.then_context.has_value());
    EXPECT_EQ(in.data_pointer, 0);
    EXPECT_FALSE(in.cont_is_possible);
    // The pitch goes from 40 back to its starting value 56, while the sound length and shape set
    // beside it stay as they were.
    EXPECT_EQ(in.pitch_period, 56);
    EXPECT_EQ(in.current_print_col, 0);
    EXPECT_FALSE(in.last_rnd_value.has_value());
    EXPECT_FALSE(in.on_error_goto_line.has_value());
    // Kept.
    EXPECT_EQ(in.program_lines.size(), 2u);
    // The line index is kept although the return, loop and branch stacks are emptied.
    EXPECT_EQ(in.current_line_idx, 1);
    EXPECT_EQ(in.data_values.size(), 2u);
    EXPECT_EQ(in.output_mode, 1);
    EXPECT_EQ(in.sound_length, 9);
    EXPECT_EQ(in.sound_shape, 2);
    EXPECT_EQ(in.port_state.size(), 1u);
    EXPECT_TRUE(in._rtc_latch.has_value());
    EXPECT_TRUE(in.external_interrupt);
    EXPECT_EQ(in.termination_reason, TerminationReason::Interrupted);
    EXPECT_TRUE(in._is_running);
    EXPECT_TRUE(in._program_ram_valid);
    // A function defined before is still callable.
    EXPECT_TRUE(test::same_value(in._eval_expr_from_tokens(tokens_of("FNA(3)")), 3.0));
}

TEST(Interpreter, LoadProgramKeepsTheLaterOfTwoEqualNumbersAndTheVariables) {
    TestInterpreter in;
    in.scalar_vars[U"A"] = 7.0;
    in.data_values = {1.0};
    in.data_pointer = 1;
    // One text covers three rules: the lines are out of order, 10 occurs twice, and the last line
    // has no number. Two lines remain, with 10 first and holding PRINT 3, and the unnumbered one
    // is not stored.
    in.load_program(lines_of("20 PRINT 2\n10 PRINT 1\n10 PRINT 3\nPRINT 4"));
    ASSERT_EQ(in.program_lines.size(), 2u);
    EXPECT_EQ(in.program_lines.begin()->first, 10);
    EXPECT_EQ(in.program_lines.at(10).to_text(), U"10 PRINT 3");
    EXPECT_TRUE(test::same_value(in.scalar_vars.at(U"A"), 7.0));
    EXPECT_TRUE(in.data_values.empty());
    EXPECT_EQ(in.data_pointer, 0);

    // An empty list is a valid program and removes the lines loaded before.
    in.load_program({});
    EXPECT_TRUE(in.program_lines.empty());
    EXPECT_TRUE(in.data_values.empty());
}

TEST(Interpreter, ServicesAreKeptAndTheHostIsOptional) {
    int quits = 0;
    Event pause;
    InterpreterOptions options;
    options.pause_event = &pause;
    // The callback holds a reference to quits, which is declared before the interpreter and so
    // outlives it.
    options.quit_app_callback = [&quits] { ++quits; };
    TestInterpreter in(std::move(options));
    in.run_command("SYSTEM");
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(in.pause_event, &pause);
    EXPECT_EQ(in.tts_queue, nullptr);
    EXPECT_EQ(in.memory_map, nullptr);
    EXPECT_EQ(TestInterpreter::PROGRAM_RAM_BASE, 257);

    // Without a host: KEY$ is empty, INPUT's answers are empty texts, ERASE says that it has
    // nothing to clear with, and nothing of it reaches the host removed before.
    in.remove_host(&in);
    // A$ starts as "X", so finding it empty afterwards shows that INPUT stored its empty answer.
    // The "-" added to KEY$ makes K$ exactly "-" when KEY$ is empty.
    in.run_command("A$=\"X\": INPUT A$: K$=KEY$+\"-\": ERASE: SYSTEM");
    EXPECT_EQ(std::get<std::u32string>(in.scalar_vars.at(U"A$")), U"");
    EXPECT_EQ(std::get<std::u32string>(in.scalar_vars.at(U"K$")), U"-");
    // The second command line names SYSTEM again, yet the count stays at the 1 from the first.
    EXPECT_EQ(quits, 1);
}

TEST(Interpreter, TerminationReasonTexts) {
    EXPECT_EQ(termination_reason_text(TerminationReason::Ended), "ended");
    EXPECT_EQ(termination_reason_text(TerminationReason::Interrupted), "interrupted");
    EXPECT_EQ(termination_reason_text(TerminationReason::Error), "error");
    EXPECT_EQ(termination_reason_text(TerminationReason::New), "new");
}

}  // namespace
}  // namespace vornix
