// The interpreter as the rest of the program sees it.
#pragma once

#include "basic/interpreter_core.h"

namespace vornix {

using VornixInterpreter = InterpreterCore;

}  // namespace vornix
