#include "input/shortcut.h"

#include <cctype>
#include <string>

#include "input/key_codes.h"

namespace vornix {

namespace {

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

std::optional<int> key_of(const std::string& name) {
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) return name[0];
    if (name.size() >= 2 && name[0] == 'F') {
        int n = 0;
        for (size_t i = 1; i < name.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
            n = n * 10 + (name[i] - '0');
            if (n > 12) return std::nullopt;
        }
        if (n >= 1) return key::function_key(n);
    }
    return std::nullopt;
}

}  // namespace

std::optional<Shortcut> parse_shortcut(std::string_view text) {
    Shortcut shortcut;
    while (true) {
        const size_t plus = text.find('+');
        const std::string part = upper(text.substr(0, plus));
        if (plus == std::string_view::npos) {
            const auto key = key_of(part);
            if (!key) return std::nullopt;
            shortcut.key_code = *key;
            return shortcut;
        }
        if (part == "CTRL")
            shortcut.ctrl = true;
        else if (part == "SHIFT")
            shortcut.shift = true;
        else if (part == "ALT")
            shortcut.alt = true;
        else
            return std::nullopt;
        text.remove_prefix(plus + 1);
    }
}

}  // namespace vornix
