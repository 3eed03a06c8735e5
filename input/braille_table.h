// The braille table file beside the program, as read from disk, and the check that every
// chord key it names has a dot.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

namespace vornix {

// A JSON object with the members "key_to_dot_map" (key name to dot label), "wx_key_map"
// (decimal key code to key name), "modes" (mode name to a table of dot string to character;
// "LOWERCASE" required) and "prefixes" (dot string to action name). Other members are
// ignored.
struct BrailleTable {
    std::map<std::string, std::string> key_to_dot_map;
    std::map<int, std::string> wx_key_map;
    std::map<std::string, std::map<std::string, std::string>> modes;
    std::map<std::string, std::string> prefixes;
};

// The file is missing, is not valid JSON, lacks one of the four members or the LOWERCASE
// table, or names in "wx_key_map" a key that "key_to_dot_map" lacks (every chord with that
// key would fail). The braille handler reports these itself and goes on with no chord keys.
class BrailleTableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a braille table. Throws BrailleTableError for the failures above, and
// std::runtime_error for any other fault of the file (a key code that is not a decimal
// integer, a value of the wrong JSON type).
BrailleTable load_braille_table(const std::string& path);

// The same reading and checks on a table's text (the fuzz target reads through here).
BrailleTable parse_braille_table(const std::string& text);

}  // namespace vornix
