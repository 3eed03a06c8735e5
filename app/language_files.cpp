#include "app/language_files.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <filesystem>
#include <system_error>

#include "common/atomic_file.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/json_read.h"
#include "common/paths.h"
#include "common/text.h"

namespace vornix {
namespace {

using Json = nlohmann::json;

void post(const LanguageFileNotifier& notify, const std::string& message) {
    if (notify) notify(message);
}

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

}  // namespace

std::string spoken_char(const PronunciationMap& map, char32_t c) {
    std::string key = u32_to_utf8(std::u32string(1, c));
    auto it = map.find(key);
    return it != map.end() ? it->second : key;
}

PronunciationMap load_pronunciation_map(const std::string& lang,
                                        const LanguageFileNotifier& notify) {
    const std::string path = get_language_file_path("pronunciation", lang);
    PronunciationMap map;
    try {
        Json parsed = parse_json<Json>(read_file(path));
        if (!parsed.is_object()) throw std::runtime_error("the table is not a JSON object");
        for (const auto& [key, value] : parsed.items()) {
            if (value.is_string()) map[key] = value.get<std::string>();
        }
    } catch (const std::exception& error) {
        post(notify, format_named(_("WARNING: Cannot load pronunciation file (%(path)s): %(error)s"),
                                  {{"path", path}, {"error", json_error_text(error)}}));
        map.clear();
    }
    return map;
}

LanguageFiles reload_language_files(const std::string& lang, const LanguageFileNotifier& notify,
                                    const BrailleHandlerBuilder& build_braille_handler) {
    LanguageFiles files;
    files.pronunciation_map = load_pronunciation_map(lang, notify);
    files.braille_table_path = get_language_file_path("braille", lang);
    if (build_braille_handler) {
        try {
            build_braille_handler(files.braille_table_path);
            files.braille_handler_built = true;
        } catch (const std::exception& error) {
            post(notify, format_named(_("WARNING: Cannot load braille file (%(path)s): %(error)s"),
                                      {{"path", files.braille_table_path},
                                       {"error", json_error_text(error)}}));
        }
    }
    return files;
}

BrailleTable load_braille_table(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        throw BrailleTableError(path + ": No such file or directory");
    }
    Json parsed;
    try {
        parsed = parse_json<Json>(read_file(path));
    } catch (const Json::parse_error& error) {
        throw BrailleTableError(json_error_text(error));
    } catch (const std::runtime_error& error) {
        throw BrailleTableError(error.what());
    }
    if (!parsed.is_object()) throw std::runtime_error("braille table: not a JSON object");
    for (const char* member : {"key_to_dot_map", "wx_key_map", "modes", "prefixes"}) {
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
        int code = 0;
        const char* first = code_text.data();
        const char* last = first + code_text.size();
        if (!code_text.empty() && *first == '+') ++first;
        auto [end, error] = std::from_chars(first, last, code);
        if (code_text.empty() || error != std::errc() || end != last) {
            throw std::runtime_error("braille table: key code \"" + code_text +
                                     "\" is not a decimal integer");
        }
        table.wx_key_map[code] = name;
    }
    for (const auto& [mode, entries] : modes.items()) {
        table.modes[mode] = text_table(entries, "modes");
    }
    table.prefixes = text_table(parsed["prefixes"], "prefixes");
    return table;
}

}  // namespace vornix
