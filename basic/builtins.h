// The built-in functions, by the word their name is: a table of the functions called with an
// argument list, and the functions without one.
#pragma once

#include <vector>

#include "basic/token.h"
#include "basic/variables.h"
#include "basic/vornix_interpreter.h"

namespace vornix {

using BuiltinFunction = Value (*)(VornixInterpreter&, const std::vector<Value>&);

// The computation of a function with an argument list (is_listed_function); nullptr for the
// four that compute nothing and for any other word.
BuiltinFunction builtin_function(Word word);

// The value of a function without an argument list (is_argumentless_function).
Value argumentless_function(Word word, VornixInterpreter& interpreter);

}  // namespace vornix
