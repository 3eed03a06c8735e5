// The program chooser's list without a window: the names of the programs in a folder and
// their order.
#pragma once

#include <string>
#include <vector>

namespace vornix {

// The order of names when no collation could be set up: the name decomposed (NFKD) with
// everything outside ASCII dropped and lower-cased, then U+0000, then the whole name
// lower-cased. Accents sort with their base letters (caj.bas, Čaj.bas, cesta.bas).
std::string fallback_sort_key(const std::string& utf8_name);

// The key the chooser sorts by: the collation's key (common/collation.h) while a collation
// is in force, the fallback key otherwise. Never the process locale.
std::string program_sort_key(const std::string& utf8_name);

// The names of the regular files directly inside `folder` whose lower-cased names end in
// ".bas" or ".txt", sorted by program_sort_key. A missing folder gives no names; any other
// failure throws std::runtime_error with the system's description.
std::vector<std::string> list_program_files(const std::string& folder);

}  // namespace vornix
