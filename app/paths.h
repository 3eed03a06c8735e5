// Files beside the program, the per-language data files, the application's name, and the
// collation used to sort names of programs. get_base_config_dir (the per-user folder) is in
// common/paths.h.
#pragma once

#include <string>
#include <vector>

#include "common/paths.h"

namespace vornix {

// The folder of the program's data files: the folder of the running executable, unless
// set_app_dir has named another (tests and tools run from other folders).
std::string get_app_dir();
void set_app_dir(const std::string& dir);

// The program's folder joined with `relative_path` (a file or folder, possibly with
// subfolders). The path need not exist.
std::string get_app_path(const std::string& relative_path);

// True when `code` may be used as a part of a file name: one or more ASCII letters, digits,
// "_" and "-". Language codes come from the settings file and are never trusted further.
bool is_safe_language_code(const std::string& code);

// The per-language data file `base_name`_`lang`.`extension` beside the program when it
// exists; else the Czech one (`base_name`_cs.`extension`) when that exists; else the
// language's own path, which does not exist. A `lang` that is not a safe code is never put
// into a path: the Czech path is used in its place. Never fails.
std::string get_language_file_path(const std::string& base_name, const std::string& lang,
                                   const std::string& extension = "json");

// The application's name in the interface language in force (get_language); it does not
// pass through `_`.
std::string get_app_name();
// The same for a given language code.
std::string app_name_for_language(const std::string& lang);

// Chooses the collation for sorting names, once at start: the user's own locale (LC_ALL,
// else LC_COLLATE, else LANG) when it names a language, then Czech. The process locale is
// not changed. Returns whether a collation could be set up; the result is also kept and given
// by czech_locale_ok(). Safe to call again (it chooses again).
bool init_czech_locale_for_sort();
bool czech_locale_ok();
// The locale whose collation is in force ("" when none).
std::string collation_locale_name();

// A byte string whose plain byte order is the collation order of `utf8_text`: the collator's
// sort key when a collation is set up, else the text case-folded. Callable from any thread.
std::string collation_sort_key(const std::string& utf8_text);
// Sorts UTF-8 names by collation_sort_key.
void sort_names(std::vector<std::string>& names);

}  // namespace vornix
