/*
 * Reads a JSON text into a BrailleTable in stages: syntax, required members, conversion of the
 * values, and last the check of key names against dots. load_braille_table only fetches the text
 * and passes it to parse_braille_table. The exception type matters to callers, and the order of
 * the checks decides which type a file with several faults gives.
 */
#include "input/braille_table.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <filesystem>
#include <system_error>

#include "common/atomic_file.h"
#include "common/json_read.h"

namespace vornix {
namespace {

using Json = nlohmann::json;

// `member` serves only to name the faulty part in the error text.
std::map<std::string, std::string> text_table(const Json& object, const char* member) {
    if (!object.is_object()) {
        throw std::runtime_error(std::string("braille table: \"") + member +
                                 "\" is not a JSON object");
    }
    std::map<std::string, std::string> table;
    for (const auto& [key, value] : object.items()) {
        if (!value.is_string()) {
            throw std::runtime_error(std::string("braille table: a value in \"") + member +
                                     "\" is not a text");
        }
        table[key] = value.get<std::string>();
    }
    return table;
}

// std::from_chars accepts a minus sign but no plus sign, so one leading plus is stepped over:
// "+65" gives 65. "65a" fails because parsing stops before `last`, and a number too large for int
// fails through `error`.
int key_code_of(const std::string& code_text) {
    int code = 0;
    const char* first = code_text.data();
    const char* last = first + code_text.size();
    if (!code_text.empty() && *first == '+') ++first;
    auto [end, error] = std::from_chars(first, last, code);
    if (code_text.empty() || error != std::errc() || end != last) {
        throw std::runtime_error("braille table: key code \"" + code_text +
                                 "\" is not a decimal integer");
    }
    return code;
}

}  // namespace

BrailleTable parse_braille_table(const std::string& text) {
    Json parsed;
    try {
        parsed = parse_json<Json>(text);
    } catch (const Json::parse_error& error) {
        throw BrailleTableError(json_error_text(error));
    } catch (const JsonTooDeepError& error) {
        throw BrailleTableError(error.what());
    }
    if (!parsed.is_object()) throw std::runtime_error("braille table: not a JSON object");
    for (const char* member : {"key_to_dot_map", "wx_key_map", "modes", "prefixes"}) {
        // Checked before any indexing, since operator[] on a non-const Json would insert a null
        // for a missing member.
        if (!parsed.contains(member)) {
            throw BrailleTableError(std::string("missing member \"") + member + "\"");
        }
    }
    const Json& modes = parsed["modes"];
    if (!modes.is_object()) throw std::runtime_error("braille table: \"modes\" is not a JSON object");
    if (!modes.contains("LOWERCASE")) throw BrailleTableError("missing mode \"LOWERCASE\"");

    BrailleTable table;
    table.key_to_dot_map = text_table(parsed["key_to_dot_map"], "key_to_dot_map");
    for (const auto& [code_text, name] : text_table(parsed["wx_key_map"], "wx_key_map")) {
        // "+65" and "65" are different names for one code; the map visits "+65" first, so the name
        // under "65" is kept.
        table.wx_key_map[key_code_of(code_text)] = name;
    }
    for (const auto& [mode, entries] : modes.items()) {
        // Every mode is converted, even one the handler does not use, so a value of the wrong type
        // in any mode rejects the file.
        table.modes[mode] = text_table(entries, "modes");
    }
    table.prefixes = text_table(parsed["prefixes"], "prefixes");
    // A chord key without a dot would make every chord holding it fail while the user types.
    for (const auto& [code, name] : table.wx_key_map) {
        if (!table.key_to_dot_map.contains(name)) {
            throw BrailleTableError("key \"" + name + "\" (code " + std::to_string(code) +
                                    ") has no entry in \"key_to_dot_map\"");
        }
    }
    return table;
}

BrailleTable load_braille_table(const std::string& path) {
    std::error_code ec;
    // The overload with an error code reports a failed check through `ec` rather than throwing
    // filesystem_error.
    if (!std::filesystem::exists(path, ec)) {
        throw BrailleTableError(path + ": No such file or directory");
    }
    std::string text;
    try {
        text = read_file(path);
    } catch (const std::runtime_error& error) {
        // Rethrown as BrailleTableError so that a file that cannot be read is handled like a
        // missing one.
        throw BrailleTableError(error.what());
    }
    return parse_braille_table(text);
}

}  // namespace vornix
