/*
 * Turns the raw bytes of a text file into UTF-8 and then tidies its line ends. Detection runs from
 * the strictest test to the loosest: strict UTF-8, a UTF-16 mark, bytes typical of the machine's
 * code page, Windows-1250, and ISO 8859-1, which accepts whatever is left. The single-byte
 * decoders go through code points and tables indexed by byte minus the table's first byte. Newline
 * repair works on the finished UTF-8, so it has to run after decoding. Nothing is kept between
 * calls.
 */
#include "dialogs/text_decoding.h"

#include <algorithm>

#include "common/text.h"

namespace vornix {

// The extern declaration in the header gives this const array external linkage. Two bytes may
// share a character, as 0x86 and 0x87 both give U+010D, so the table cannot simply be turned round
// into an encoder.
const std::array<char32_t, 48> _KAMENICKY_MAP = {
    // 0x80
    0x010C, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x010D, 0x010D,
    0x011B, 0x00EB, 0x011A, 0x00CD, 0x00EE, 0x00EC, 0x00C4, 0x00C1,
    // 0x90
    0x00C9, 0x017E, 0x017E, 0x00F4, 0x00F6, 0x00D3, 0x00FB, 0x00DA,
    0x00FD, 0x00D6, 0x00DC, 0x0160, 0x00A3, 0x00D8, 0x00D7, 0x0161,
    // 0xA0
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0148, 0x0147, 0x0159, 0x0158,
    0x0161, 0x0159, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
};

namespace {

// The bytes whose presence marks data as the machine's code page.
constexpr std::array<unsigned char, 15> KAMENICKY_INDICATOR_BYTES = {
    0x80, 0x85, 0x86, 0x88, 0x8A, 0x8F, 0x91, 0x92, 0x9B, 0x9F, 0xA4, 0xA6, 0xA7, 0xA8, 0xA9};

// IBM code page 437, bytes 0xB0 to 0xFF: shades, box drawing, Greek and mathematics.
constexpr std::array<char32_t, 80> CP437_HIGH = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Windows code page 1250, bytes 0x80 to 0xFF; 0 marks the five bytes it leaves undefined.
constexpr std::array<char32_t, 128> CP1250_HIGH = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0000, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// One matching byte anywhere is enough. The cast matters where char is signed: 0x80 would
// otherwise compare as -128 and never equal a table entry.
bool has_indicator_byte(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return std::find(KAMENICKY_INDICATOR_BYTES.begin(), KAMENICKY_INDICATOR_BYTES.end(), b) !=
               KAMENICKY_INDICATOR_BYTES.end();
    });
}

// UTF-16 after its two-byte mark, which is decoded with the rest; an unpaired surrogate and
// a last odd byte each become U+FFFD.
std::u32string decode_utf16(std::string_view bytes, bool little_endian) {
    std::u32string out;
    // An upper bound: at most one character for each two-byte unit, and one more for an odd last
    // byte.
    out.reserve(bytes.size() / 2 + 1);
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return little_endian ? (b << 8 | a) : (a << 8 | b);
    };
    std::size_t i = 0;
    while (i + 1 < bytes.size()) {
        const char32_t u = unit(i);
        i += 2;
        // A high surrogate needs the next unit. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // U+1F600.
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < bytes.size()) {
                const char32_t low = unit(i);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    out += 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                    continue;
                }
            }
            // Only the high surrogate has been consumed here. The unit after it is decoded on its
            // own in the next round, so D800 0041 gives U+FFFD and then A.
            out += U'\uFFFD';
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            out += U'\uFFFD';
        } else {
            out += u;
        }
    }
    if (i < bytes.size()) out += U'\uFFFD';
    return out;
}

}  // namespace

// Checks each sequence by its lead byte, its continuation bytes and finally its value. Empty input
// and plain ASCII count as UTF-8.
bool is_strict_utf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        // The smallest value that needs this many bytes; anything lower is an overlong form.
        char32_t min = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, cp = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4, cp = b & 0x07, min = 0x10000;
        } else {
            // Reached by a stray continuation byte (0x80 to 0xBF), by 0xC0 and 0xC1, which could
            // only begin overlong forms, and by 0xF5 upwards, which would pass U+10FFFF.
            return false;
        }
        // Must come before the loop, which reads up to s[i + len - 1] without a check of its own.
        if (i + len > n) return false;
        for (int k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = cp << 6 | (c & 0x3F);
        }
        // Catches what the lead byte lets through: E0 80 80 gives 0, below 0x800; ED A0 80 gives
        // the surrogate U+D800; F4 90 80 80 gives 0x110000.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

std::u32string _decode_kamenicky_bytes(std::string_view raw_bytes) {
    std::u32string out;
    out.reserve(raw_bytes.size());
    for (char c : raw_bytes) {
        // The two tables meet without a gap: 0xAF is the last index, 47, of the first, and 0xB0 is
        // index 0 of the second, so each byte value has an entry.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) out += static_cast<char32_t>(b);
        else if (b < 0xB0) out += _KAMENICKY_MAP[b - 0x80];
        else out += CP437_HIGH[b - 0xB0];
    }
    return out;
}

std::string _detect_and_decode_text(std::string_view raw_bytes) {
    // ASCII and empty files end here unchanged. The bytes FE and FF cannot occur in valid UTF-8,
    // so this test never takes a text that begins with a UTF-16 mark.
    if (is_strict_utf8(raw_bytes)) return std::string(raw_bytes);
    const auto starts = [&](unsigned char a, unsigned char b) {
        return raw_bytes.size() >= 2 && static_cast<unsigned char>(raw_bytes[0]) == a &&
               static_cast<unsigned char>(raw_bytes[1]) == b;
    };
    // The marks are tested before the indicator bytes, because the units of a UTF-16 text may
    // contain any byte value, those included.
    if (starts(0xFF, 0xFE)) return u32_to_utf8(decode_utf16(raw_bytes, true));
    if (starts(0xFE, 0xFF)) return u32_to_utf8(decode_utf16(raw_bytes, false));
    if (has_indicator_byte(raw_bytes)) return u32_to_utf8(_decode_kamenicky_bytes(raw_bytes));
    std::u32string text;
    text.reserve(raw_bytes.size());
    bool windows_1250 = true;
    for (char c : raw_bytes) {
        const auto b = static_cast<unsigned char>(c);
        const char32_t cp = b < 0x80 ? b : CP1250_HIGH[b - 0x80];
        // The first condition keeps a NUL byte apart from the table's 0 entries. Of the undefined
        // bytes 0x81, 0x83, 0x88, 0x90 and 0x98, 0x88 is also an indicator byte and was dealt with
        // above, so the other four lead to ISO 8859-1.
        if (b >= 0x80 && cp == 0) {
            windows_1250 = false;
            break;
        }
        text += cp;
    }
    if (!windows_1250) {
        // The characters decoded before the undefined byte are dropped and the whole text is read
        // again, so one file never mixes two encodings. In ISO 8859-1 the byte value is the code
        // point.
        text.clear();
        for (char c : raw_bytes) text += static_cast<char32_t>(static_cast<unsigned char>(c));
    }
    return u32_to_utf8(text);
}

// Comparing single bytes is enough in UTF-8, since bytes below 0x80 never occur inside a longer
// sequence.
std::string _fix_newlines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\x18') {
            out += ' ';
        } else if (c == '\x1A') {
            continue;
        } else if (c == '\r') {
            // The filler between CR and LF is removed before CR LF is joined.
            std::size_t j = i + 1;
            while (j < text.size() && text[j] == '\x1A') ++j;
            out += '\n';
            // For CR 1A LF, j stops on the LF and the loop's own increment steps past it, leaving
            // one newline. Without an LF, i stays on the CR and any fillers after it are dropped
            // by the branch above.
            if (j < text.size() && text[j] == '\n') i = j;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace vornix
