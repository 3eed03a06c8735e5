/*
 * Converts listing bytes to editor text and back in two independent single passes without shared
 * state; only decoding validates, and it stops at the first bad sequence.
 */
#include "basic/program_listing.h"

#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {

std::string decode_listing(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        const char c = bytes[at];
        if (c == '\r') {
            text += '\n';
            // CR LF counts as one break, so CR CR LF gives two; a lone LF is copied below as an
            // ordinary character.
            at += (at + 1 < bytes.size() && bytes[at + 1] == '\n') ? 2 : 1;
            continue;
        }
        const size_t length = utf8_sequence_at(bytes, at).length;
        if (length == 0) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            // Unsigned, so that the shift yields a table index from 0 to 15: byte 0xC3 gives 12
            // and 3, hence "0xC3".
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
    // Room for one break per 16 bytes; more breaks merely reallocate.
    bytes.reserve(editor_text.size() + editor_text.size() / 16);
    for (char c : editor_text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

}  // namespace vornix
