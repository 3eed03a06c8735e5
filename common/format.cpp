/*
 * Expands message templates in one left-to-right pass. Both public functions call fill with one
 * kind of argument and a null pointer for the other, so placeholders of the other kind stay as
 * text. Inserted values are not scanned again, so a percent sign inside an argument is harmless.
 */
#include "common/format.h"

namespace vornix {
namespace {

bool is_conversion(char c) { return c == 's' || c == 'd' || c == 'r' || c == 'i'; }

// Shared scanner: `positional` is consulted for %s, `named` for %(name)s.
std::string fill(const std::string& tmpl, const std::vector<std::string>* positional,
                 const NamedArgs* named) {
    std::string out;
    out.reserve(tmpl.size() + 16);
    size_t next_arg = 0;
    for (size_t i = 0; i < tmpl.size(); ++i) {
        char c = tmpl[i];
        if (c != '%' || i + 1 >= tmpl.size()) {
            out += c;
            continue;
        }
        char n = tmpl[i + 1];
        if (n == '%') {
            out += '%';
            ++i;
        } else if (is_conversion(n) && positional && next_arg < positional->size()) {
            // The conversion letter does not matter, as arguments are already text. When they run
            // out, placeholders stay: "%s of %s" with {"3"} gives "3 of %s".
            out += (*positional)[next_arg++];
            ++i;
        } else if (n == '(' && named) {
            size_t close = tmpl.find(')', i + 2);
            if (close == std::string::npos || close + 1 >= tmpl.size() ||
                !is_conversion(tmpl[close + 1])) {
                // Only the percent sign is copied; the scan goes on at the bracket, so the rest
                // follows as ordinary text.
                out += c;
                continue;
            }
            std::string name = tmpl.substr(i + 2, close - i - 2);
            const std::string* value = nullptr;
            for (const auto& [key, val] : *named) {
                if (key == name) {
                    value = &val;
                    break;
                }
            }
            if (!value) {
                out += c;
                continue;
            }
            out += *value;
            // Stops on the conversion letter; the loop's ++i then steps past it.
            i = close + 1;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string format_message(const std::string& tmpl, const std::vector<std::string>& args) {
    return fill(tmpl, &args, nullptr);
}

std::string format_named(const std::string& tmpl, const NamedArgs& args) {
    return fill(tmpl, nullptr, &args);
}

}  // namespace vornix
