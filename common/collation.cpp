#include "common/collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <mutex>

namespace vornix {

namespace {

std::mutex collator_mutex;
// A collation in force: ICU collators are safe for concurrent const use, but the pointer
// itself is replaced by init_czech_locale_for_sort; readers take a shared reference under
// the mutex.
struct Collation {
    std::shared_ptr<const icu::Collator> collator;
    std::string locale;
};
// The program chooser's: the user's locale first. The catalogue's: Czech first.
Collation chooser_collation;
Collation catalog_collation;

// The locale name the C library would use for collation: LC_ALL, else LC_COLLATE, else LANG.
std::string user_collation_locale() {
    for (const char* var : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        if (const char* value = std::getenv(var); value && *value) return value;
    }
    return "";
}

// "cs_CZ.UTF-8@euro" -> "cs_CZ"; the C and POSIX locales name no language and give "".
std::string icu_name_of(const std::string& posix_name) {
    std::string name = posix_name.substr(0, posix_name.find_first_of(".@"));
    if (name == "C" || name == "POSIX") return "";
    return name;
}

// A collator for `name` when ICU has collation data for its language, else nothing.
std::unique_ptr<icu::Collator> make_collator(const std::string& name) {
    if (name.empty()) return nullptr;
    icu::Locale locale(name.c_str());
    if (locale.isBogus()) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) return nullptr;
    status = U_ZERO_ERROR;
    std::string valid = collator->getLocale(ULOC_VALID_LOCALE, status).getName();
    if (U_FAILURE(status) || valid.empty() || valid == "root") return nullptr;
    return collator;
}

std::string case_folded(const std::string& utf8_text) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8_text);
    text.foldCase();
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The first of `candidates` that ICU has collation data for; none when there is none.
Collation first_collation(std::initializer_list<std::string> candidates) {
    for (const std::string& name : candidates)
        if (std::unique_ptr<icu::Collator> collator = make_collator(name))
            return {std::move(collator), name};
    return {};
}

std::string sort_key(const Collation& in_force, const std::string& utf8_text) {
    std::shared_ptr<const icu::Collator> collator;
    {
        std::lock_guard lock(collator_mutex);
        collator = in_force.collator;
    }
    if (!collator) return case_folded(utf8_text);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8_text);
    std::string key(64, '\0');
    int32_t length = collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()),
                                          static_cast<int32_t>(key.size()));
    if (length > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<size_t>(length));
        length = collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), length);
    }
    // The key ends with a zero byte, which is left out so that keys compare as byte strings.
    key.resize(length > 0 ? static_cast<size_t>(length - 1) : 0);
    return key;
}

}  // namespace

bool init_czech_locale_for_sort() {
    // Czech is named in the C library's form and in ICU's.
    const std::string user = icu_name_of(user_collation_locale());
    Collation chooser = first_collation({user, "cs_CZ", "cs"});
    Collation catalog = first_collation({"cs_CZ", "cs", user});
    std::lock_guard lock(collator_mutex);
    chooser_collation = std::move(chooser);
    catalog_collation = std::move(catalog);
    return chooser_collation.collator != nullptr;
}

bool czech_locale_ok() {
    std::lock_guard lock(collator_mutex);
    return chooser_collation.collator != nullptr;
}

std::string collation_locale_name() {
    std::lock_guard lock(collator_mutex);
    return chooser_collation.locale;
}

std::string catalog_collation_locale_name() {
    std::lock_guard lock(collator_mutex);
    return catalog_collation.locale;
}

std::string collation_sort_key(const std::string& utf8_text) {
    return sort_key(chooser_collation, utf8_text);
}

std::string catalog_sort_key(const std::string& utf8_text) {
    return sort_key(catalog_collation, utf8_text);
}

void sort_names(std::vector<std::string>& names) { sort_names_by(names, collation_sort_key); }

void sort_names_by(std::vector<std::string>& names,
                   const std::function<std::string(const std::string&)>& key) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names) keyed.emplace_back(key(name), std::move(name));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    names.clear();
    for (auto& entry : keyed) names.push_back(std::move(entry.second));
}

}  // namespace vornix
