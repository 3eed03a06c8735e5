/*
 * Escapes each value on its own and joins the three with literal separators, so an & or = inside a
 * value cannot split a field.
 */
#include "app/usage_event.h"

namespace vornix {

std::string form_encode(std::string_view value) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        // A plain char may be signed, and a byte from 0x80 up would then give a negative index
        // into HEX.
        const auto byte = static_cast<unsigned char>(ch);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                                byte == '_' || byte == '~';
        if (unreserved) {
            out.push_back(ch);
        } else if (byte == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(HEX[byte >> 4]);
            out.push_back(HEX[byte & 0x0F]);
        }
    }
    return out;
}

std::string usage_event_body(std::string_view action, std::string_view data,
                             const std::optional<std::string>& user_id) {
    // An absent id becomes "unknown"; one that is present but empty leaves the field empty.
    return "action=" + form_encode(action) + "&data=" + form_encode(data) +
           "&uuid=" + form_encode(user_id ? std::string_view(*user_id) : "unknown");
}

}  // namespace vornix
