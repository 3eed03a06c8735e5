// The built-in functions, by the word their name is: a table of the functions called with an
// argument list, and the functions without one.
#pragma once

#include <optional>
#include <vector>

#include "basic/token.h"
#include "basic/variables.h"
#include "basic/vornix_interpreter.h"

namespace vornix {

using BuiltinFunction = Value (*)(VornixInterpreter&, const std::vector<Value>&);

// The computation of a function with an argument list (is_listed_function); nullptr for the
// four that compute nothing and for any other word.
BuiltinFunction builtin_function(Word word);

// The numeric functions of one argument that compute a number from a number alone, and
// their value for `x`; nothing where the function raises an error (which its table entry
// then reports) and for any other word.
bool is_plain_numeric_function(Word word);
std::optional<double> plain_numeric_function(Word word, double x);

// The value of a function without an argument list (is_argumentless_function).
Value argumentless_function(Word word, VornixInterpreter& interpreter);

}  // namespace vornix
