/*
 * Builds the texts for JSON failures: a translated one for excessive nesting, and the library's
 * own with its tag removed.
 */
#include "common/json_read.h"

#include "common/format.h"
#include "common/i18n.h"

namespace vornix {

void throw_json_too_deep(int max_depth) {
    throw JsonTooDeepError(format_message(_("the data is nested more than %s levels deep"),
                                          {std::to_string(max_depth)}));
}

std::string json_error_text(const std::exception& error) {
    std::string text = error.what();
    // Matches only at the very start; other messages pass unchanged.
    if (text.rfind("[json.exception.", 0) == 0) {
        if (size_t end = text.find("] "); end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

}  // namespace vornix
