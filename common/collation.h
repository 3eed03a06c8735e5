// The collation used to sort names of programs, chosen once at start.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vornix {

// Chooses the collations for sorting names, once at start. The program chooser's: the
// user's own locale (LC_ALL, else LC_COLLATE, else LANG) when it names a language, then
// Czech. The program catalogue's, whose names are Czech: Czech, then the user's locale. The
// process locale is not changed. Returns whether the chooser's collation could be set up;
// the result is also kept and given by czech_locale_ok(). Safe to call again (it chooses
// again).
bool init_czech_locale_for_sort();
bool czech_locale_ok();
// The locale whose collation the chooser's names follow ("" when none).
std::string collation_locale_name();
// The locale whose collation the catalogue's names follow ("" when none).
std::string catalog_collation_locale_name();

// A byte string whose plain byte order is the collation order of `utf8_text`: the collator's
// sort key when a collation is set up, else the text case-folded. Callable from any thread.
std::string collation_sort_key(const std::string& utf8_text);
// The same by the catalogue's collation.
std::string catalog_sort_key(const std::string& utf8_text);
// Sorts UTF-8 names by collation_sort_key.
void sort_names(std::vector<std::string>& names);
// Sorts names by the byte order of `key`'s result, ascending; equal keys keep their order.
void sort_names_by(std::vector<std::string>& names,
                   const std::function<std::string(const std::string&)>& key);

}  // namespace vornix
