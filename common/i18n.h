// The message function of the whole system. Message identifiers are the English texts;
// the application installs the catalogue lookup at start-up, before any other thread runs.
// Until then (and in the core's own tests) `_` returns its argument unchanged.
#pragma once

#include <functional>
#include <string>

// wxWidgets defines `_` as a macro; code that includes both must include this header after
// the wxWidgets headers so that the system's own function is the one that is called.
#ifdef _
#undef _
#endif
#ifdef N_
#undef N_
#endif

namespace vornix {

using Translator = std::function<std::string(const std::string&)>;

// Installs the lookup used by `_`; an empty function restores the identity.
void set_translator(Translator translator);

// Returns the translation of `message` (UTF-8) in the interface language, or `message`
// itself when no catalogue is loaded or it has no entry. Never throws for a text.
std::string _(const std::string& message);

// Marks a message that is translated later, where it is used through a variable: the text
// stays as it is here, and the catalogue check finds it (`_` is applied where it is said).
constexpr const char* N_(const char* message) { return message; }

}  // namespace vornix
