/*
 * Keeps the language code in one string guarded by a mutex and maps codes to application names.
 * get_language returns a copy, so a later change cannot disturb its caller.
 */
#include "common/language.h"

#include <algorithm>
#include <mutex>

namespace vornix {

namespace {
std::mutex language_mutex;
std::string current_language = "cs";
}  // namespace

std::string get_language() {
    std::lock_guard lock(language_mutex);
    return current_language;
}

void set_language_code(const std::string& lang_code) {
    std::lock_guard lock(language_mutex);
    current_language = lang_code;
}

bool is_safe_language_code(const std::string& code) {
    // Needed because std::all_of is true for an empty range.
    if (code.empty()) return false;
    return std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

// Codes must match exactly: "cs_CZ" gets the English name, like any unlisted code.
std::string app_name_for_language(const std::string& lang) {
    if (lang == "cs") return "Překladač Vornix Basicu";
    if (lang == "es") return "Traductor Vornix Basic";
    if (lang == "sk") return "Prekladač Vornix Basicu";
    return "Vornix Basic Interpreter";
}

std::string get_app_name() { return app_name_for_language(get_language()); }

}  // namespace vornix
