/*
 * Turns the two data files of a language into what the window keeps, and answers how a character
 * is spoken from the loaded table. Each file has its own try block, so a failure in one becomes a
 * translated warning and the other is still attempted. Nothing is remembered between calls:
 * results are returned by value, and the caller replaces its old table with the new one.
 */
#include "app/language_files.h"

#include <nlohmann/json.hpp>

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

}  // namespace

std::string spoken_char(const PronunciationMap& map, char32_t c) {
    // The key is a single code point, so a letter followed by a combining mark is looked up as two
    // separate characters.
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
        // A failure part-way through the copying leaves no half-filled table behind.
        map.clear();
    }
    return map;
}

LanguageFiles reload_language_files(const std::string& lang, const LanguageFileNotifier& notify,
                                    const BrailleHandlerBuilder& build_braille_handler) {
    LanguageFiles files;
    files.pronunciation_map = load_pronunciation_map(lang, notify);
    // Stored before the builder runs, so the path is known to the caller even when building fails.
    files.braille_table_path = get_language_file_path("braille", lang);
    if (build_braille_handler) {
        try {
            build_braille_handler(files.braille_table_path);
            // Reached only when the builder returns normally; a throw leaves the flag false.
            files.braille_handler_built = true;
        } catch (const std::exception& error) {
            post(notify, format_named(_("WARNING: Cannot load braille file (%(path)s): %(error)s"),
                                      {{"path", files.braille_table_path},
                                       {"error", json_error_text(error)}}));
        }
    }
    return files;
}

}  // namespace vornix
