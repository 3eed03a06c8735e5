// Where the program's data files and the per-user files live.
#pragma once

#include <string>

namespace vornix {

// The per-user configuration folder, created with any missing parents when it does not
// exist: $VORNIX_CONFIG_DIR when set (tests use it so they never touch a user's settings),
// else $XDG_CONFIG_HOME when it is an absolute path (or ~/.config), joined with
// Kelmor/VornixBasicInterpreter.
// Throws std::runtime_error when no folder can be named or it cannot be created.
std::string get_base_config_dir();

// The folder of the program's data files: the folder of the running executable, unless
// set_app_dir has named another (tests and tools run from other folders).
std::string get_app_dir();
void set_app_dir(const std::string& dir);

// The program's folder joined with `relative_path` (a file or folder, possibly with
// subfolders). The path need not exist.
std::string get_app_path(const std::string& relative_path);

// The per-language data file `base_name`_`lang`.`extension` beside the program when it
// exists; else the Czech one (`base_name`_cs.`extension`) when that exists; else the
// language's own path, which does not exist. A `lang` that is not a safe code is never put
// into a path: the Czech path is used in its place. Never fails.
std::string get_language_file_path(const std::string& base_name, const std::string& lang,
                                   const std::string& extension = "json");

}  // namespace vornix
