// What the statement files share: each statement group's entry, called by the dispatcher
// with the tokens after the statement word, and the conversions of an expression's value
// into the whole number a statement needs.
#pragma once

#include <cstdint>
#include <string>

#include "basic/token.h"
#include "basic/variables.h"
#include "basic/interpreter_core.h"
#include "basic/bigint.h"

namespace vornix {

// The integer value of an expression: a number truncated toward zero, a text holding a
// whole decimal number read as that number; ValueError for any other text (OverflowError
// for an infinite number). An empty token list counts as 0.
BigInt integer_value_of(InterpreterCore& interpreter, const TokenLine& tokens);
// The same clamped to the 64-bit range, for values that are then range-checked.
int64_t int64_value_of(InterpreterCore& interpreter, const TokenLine& tokens);

// The tokens from `first` (included) to `last` (excluded), clamped to the line.
TokenLine token_range(const TokenLine& tokens, size_t first, size_t last);
// Whether the token is a text equal to `text`.
bool token_is(const Token& token, const char32_t* text);
// The token's text as messages show it: a text unchanged, a number as its listing text.
std::string token_utf8(const Token& token);
// The message alone, as statements print their messages (shown as a line, normal pitch).
void print_message(InterpreterCore& interpreter, const std::string& text);
// An array element target "NAME ( indices )": stores the value, creating the array with one
// bound-10 dimension per index first when there is none (a string array for a name ending
// in "$"). With `as_number_unless_string_array` (INPUT) the value is read as a number first
// unless the array holds texts. READ and INPUT share it.
void store_array_element(InterpreterCore& interpreter, const TokenLine& group, Value value,
                         bool as_number_unless_string_array = false);

// The statement groups; `args` are the tokens after the statement word.
void execute_off(InterpreterCore& in, const TokenLine& args);
void execute_cursor(InterpreterCore& in, const TokenLine& args);
void execute_poke(InterpreterCore& in, const TokenLine& args);
void execute_out(InterpreterCore& in, const TokenLine& args);
void execute_restore(InterpreterCore& in, const TokenLine& args);
void execute_clear(InterpreterCore& in, const TokenLine& args);
void execute_randomize(InterpreterCore& in, const TokenLine& args);
void execute_erase(InterpreterCore& in, const TokenLine& args);

void execute_read(InterpreterCore& in, const TokenLine& args);
void execute_dim(InterpreterCore& in, const TokenLine& args);

void execute_pitch(InterpreterCore& in, const TokenLine& args);
void execute_click(InterpreterCore& in, const TokenLine& args);
void execute_beep(InterpreterCore& in, const TokenLine& args);
void execute_sound(InterpreterCore& in, const TokenLine& args);

void execute_input(InterpreterCore& in, const TokenLine& args);

void execute_renum(InterpreterCore& in, const TokenLine& args);

void execute_list(InterpreterCore& in, const TokenLine& args);
void execute_edit(InterpreterCore& in, const TokenLine& args);
void execute_mode(InterpreterCore& in, const TokenLine& args);
void execute_key(InterpreterCore& in, const TokenLine& args);

void execute_load(InterpreterCore& in, const TokenLine& args);
void execute_save(InterpreterCore& in, const TokenLine& args);
void execute_dir(InterpreterCore& in, const TokenLine& args);

}  // namespace vornix
