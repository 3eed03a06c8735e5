// The interface language: which language is in force and the message catalogue behind `_`.
//
// Catalogues are GNU gettext MO files of the domain "vornix" at
// <program folder>/locales/<code>/LC_MESSAGES/vornix.mo; the message ids are the English
// texts, so English needs none. The process locale is never changed (numbers keep "."): the
// catalogue is read with wxWidgets' message catalogue reader and installed as the translator
// of common/i18n.h, and wxWidgets' own translations object is set to the toolkit language.
#pragma once

#include <string>
#include <string_view>

// get_language: the code last passed to set_language.
#include "common/language.h"

namespace vornix {

// The root folder of the catalogues: get_app_path("locales"). Whether it exists is not
// tested.
std::string get_locale_dir();

// Selects the interface language; called on the main thread at start-up, before other
// threads run. `get_language` returns `lang_code` afterwards whatever happens. The catalogue
// of exactly that code is loaded when it exists; with none, `_` returns every text unchanged
// and nothing is reported. A catalogue that exists but cannot be read (and any code that is
// not a safe file-name part, see is_safe_language_code) gives one diagnostic line on standard
// output, except for "en", and `_` returns texts unchanged. The toolkit language is Czech,
// English, Spanish or Slovak for "cs", "en", "es", "sk", and English for any other code.
void set_language(const std::string& lang_code);

// The first selection: Czech, as at the program's start. Equivalent to set_language("cs").
void init_language();

}  // namespace vornix
