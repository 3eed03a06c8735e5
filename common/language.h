// The interface language in force, by its code, and the application's name in it. The
// application selects the language (and its message catalogue) at start; everything else
// only reads the code.
#pragma once

#include <string>

namespace vornix {

// The code of the interface language in force; "cs" until the application selects one.
// Callable from any thread.
std::string get_language();
// Records the code of the language the application has selected.
void set_language_code(const std::string& lang_code);

// True when `code` may be used as a part of a file name: one or more ASCII letters, digits,
// "_" and "-". Language codes come from the settings file and are never trusted further.
bool is_safe_language_code(const std::string& code);

// The application's name in the interface language in force (get_language); it does not
// pass through `_`.
std::string get_app_name();
// The same for a given language code.
std::string app_name_for_language(const std::string& lang);

}  // namespace vornix
