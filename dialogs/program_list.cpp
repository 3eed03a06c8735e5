/*
 * Reads the program names in a folder and puts them in order. list_program_files walks the folder
 * once, keeps the matching regular files and sorts them with program_sort_key. That key comes from
 * the collation while czech_locale_ok holds, otherwise from fallback_sort_key, which builds one
 * from ICU's decomposition and lower-casing.
 */
#include "dialogs/program_list.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <filesystem>
#include <stdexcept>

#include "common/collation.h"

namespace vornix {

namespace fs = std::filesystem;

std::string fallback_sort_key(const std::string& utf8_name) {
    const icu::UnicodeString name = icu::UnicodeString::fromUTF8(utf8_name);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfkd->normalize(name, status) : name;
    if (U_FAILURE(status)) decomposed = name;
    std::string base;
    for (int32_t i = 0; i < decomposed.length(); ++i) {
        const char16_t c = decomposed.charAt(i);
        // NFKD splits "Č" into "C" and a combining caron; the caron is dropped here, so "Čaj.bas"
        // gets the base "caj.bas".
        if (c >= 0x80) continue;
        base += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    icu::UnicodeString lower = name;
    lower.toLower(icu::Locale::getRoot());
    std::string full;
    lower.toUTF8String(full);
    // U+0000 sorts before any character of a file name, so the full name decides only between
    // equal bases.
    return base + '\0' + full;
}

std::string program_sort_key(const std::string& utf8_name) {
    return czech_locale_ok() ? collation_sort_key(utf8_name) : fallback_sort_key(utf8_name);
}

std::vector<std::string> list_program_files(const std::string& folder) {
    std::error_code ec;
    // When the check itself fails, ec is set and the walk is still tried, so that its error
    // reaches the throw below.
    if (!fs::exists(folder, ec) && !ec) return {};
    std::vector<std::string> names;
    fs::directory_iterator it(folder, ec);
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::string lower = name;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (!lower.ends_with(".bas") && !lower.ends_with(".txt")) continue;
        // With its own error code, an entry whose type cannot be read is skipped without ending
        // the walk.
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        names.push_back(name);
    }
    if (ec) throw std::runtime_error(folder + ": " + ec.message());
    sort_names_by(names, program_sort_key);
    return names;
}

}  // namespace vornix
