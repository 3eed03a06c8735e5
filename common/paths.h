// Where the per-user files live.
#pragma once

#include <string>

namespace vornix {

// The per-user configuration folder, created with any missing parents when it does not
// exist: $VORNIX_CONFIG_DIR when set (tests use it so they never touch a user's settings),
// else $XDG_CONFIG_HOME when it is an absolute path (or ~/.config), joined with
// Kelmor/VornixBasicInterpreter.
// Throws std::runtime_error when no folder can be named or it cannot be created.
std::string get_base_config_dir();

}  // namespace vornix
