#include "basic/program_listing.h"

#include "common/format.h"
#include "common/i18n.h"

namespace vornix {

namespace {

// Length of the UTF-8 sequence that starts at bytes[at], or 0 when it is not a valid one.
size_t valid_sequence_length(std::string_view bytes, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong three-byte forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong four-byte forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (at + length > bytes.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    return length;
}

}  // namespace

std::string decode_listing(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        const char c = bytes[at];
        if (c == '\r') {
            text += '\n';
            at += (at + 1 < bytes.size() && bytes[at + 1] == '\n') ? 2 : 1;
            continue;
        }
        const size_t length = valid_sequence_length(bytes, at);
        if (length == 0) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            const auto value = static_cast<unsigned char>(c);
            const std::string hex = {'0', 'x', kHex[value >> 4], kHex[value & 0x0F]};
            throw ListingDecodeError(format_named(
                _("The byte %(byte)s at position %(position)s is not valid UTF-8."),
                {{"byte", hex}, {"position", std::to_string(at)}}));
        }
        text.append(bytes.substr(at, length));
        at += length;
    }
    return text;
}

std::string encode_listing(std::string_view editor_text) {
    std::string bytes;
    bytes.reserve(editor_text.size() + editor_text.size() / 16);
    for (char c : editor_text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

}  // namespace vornix
