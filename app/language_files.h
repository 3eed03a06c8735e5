// The data files of the interface language beside the program: the pronunciation table
// (how single characters are spoken) and the braille table (which chords type which
// characters).
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace vornix {

// One character (UTF-8) to the text spoken for it.
using PronunciationMap = std::unordered_map<std::string, std::string>;

// The spoken form of a character: its entry in the map, else the character itself.
std::string spoken_char(const PronunciationMap& map, char32_t c);

// Shows and speaks a message (already translated and filled in); the main window passes a
// function that posts its `notify` to the GUI thread. Without one, warnings are dropped.
using LanguageFileNotifier = std::function<void(const std::string& message)>;

// Builds the braille handler from the table path; may throw, with a description in what().
using BrailleHandlerBuilder = std::function<void(const std::string& table_path)>;

// Reads the pronunciation table of `lang` (get_language_file_path("pronunciation", lang)).
// A file that is missing, unreadable or not a JSON object gives the warning
// "WARNING: Cannot load pronunciation file (%(path)s): %(error)s" and an empty map. Members
// whose value is not a text are left out.
PronunciationMap load_pronunciation_map(const std::string& lang,
                                        const LanguageFileNotifier& notify);

// What the main window keeps of its language files.
struct LanguageFiles {
    PronunciationMap pronunciation_map;
    std::string braille_table_path;
    bool braille_handler_built = false;
};

// Loads both files for `lang`: the pronunciation table, then the braille handler through
// `build_braille_handler` with the braille table's path (get_language_file_path("braille",
// lang)). An error thrown by the builder gives the warning
// "WARNING: Cannot load braille file (%(path)s): %(error)s". Never throws.
LanguageFiles reload_language_files(const std::string& lang, const LanguageFileNotifier& notify,
                                    const BrailleHandlerBuilder& build_braille_handler);

}  // namespace vornix
