#include "basic/code_page.h"

#include <unordered_map>

namespace vornix {

// Upper half of the Kamenicky code page (KEYBCS2): 0x80..0xAF hold the Czech and Slovak
// letters, 0xB0..0xFF the same characters as IBM code page 437.
const std::array<char32_t, 128> KAMENICKY_TO_UNICODE = {
    /* 0x80 */ U'\u010C', U'\u00FC', U'\u00E9', U'\u010F', U'\u00E4', U'\u010E', U'\u0164', U'\u010D',  // Č ü é ď ä Ď Ť č
    /* 0x88 */ U'\u011B', U'\u011A', U'\u0139', U'\u00CD', U'\u013E', U'\u013A', U'\u00C4', U'\u00C1',  // ě Ě Ĺ Í ľ ĺ Ä Á
    /* 0x90 */ U'\u00C9', U'\u017E', U'\u017D', U'\u00F4', U'\u00F6', U'\u00D3', U'\u016F', U'\u00DA',  // É ž Ž ô ö Ó ů Ú
    /* 0x98 */ U'\u00FD', U'\u00D6', U'\u00DC', U'\u0160', U'\u013D', U'\u00DD', U'\u0158', U'\u0165',  // ý Ö Ü Š Ľ Ý Ř ť
    /* 0xA0 */ U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u0148', U'\u0147', U'\u016E', U'\u00D4',  // á í ó ú ň Ň Ů Ô
    /* 0xA8 */ U'\u0161', U'\u0159', U'\u0155', U'\u0154', U'\u00BC', U'\u00A7', U'\u00AB', U'\u00BB',  // š ř ŕ Ŕ ¼ § « »
    /* 0xB0 */ U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',  // ░ ▒ ▓ │ ┤ ╡ ╢ ╖
    /* 0xB8 */ U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',  // ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    /* 0xC0 */ U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',  // └ ┴ ┬ ├ ─ ┼ ╞ ╟
    /* 0xC8 */ U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',  // ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    /* 0xD0 */ U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',  // ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫
    /* 0xD8 */ U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',  // ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    /* 0xE0 */ U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',  // α ß Γ π Σ σ µ τ
    /* 0xE8 */ U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',  // Φ Θ Ω δ ∞ φ ε ∩
    /* 0xF0 */ U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',  // ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈
    /* 0xF8 */ U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',  // ° ∙ · √ ⁿ ² ■ NBSP
};

namespace {

std::unordered_map<char32_t, unsigned char> build_inverse() {
    std::unordered_map<char32_t, unsigned char> inverse;
    for (int i = 0; i < 128; ++i)
        inverse[KAMENICKY_TO_UNICODE[i]] = static_cast<unsigned char>(0x80 + i);
    return inverse;
}

const std::unordered_map<char32_t, unsigned char>& inverse_table() {
    static const std::unordered_map<char32_t, unsigned char> table = build_inverse();
    return table;
}

}  // namespace

std::optional<unsigned char> UNICODE_TO_KAMENICKY(char32_t c) {
    const auto& table = inverse_table();
    auto it = table.find(c);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

char32_t kamenicky_char(unsigned char byte) {
    return byte < 0x80 ? static_cast<char32_t>(byte) : KAMENICKY_TO_UNICODE[byte - 0x80];
}

std::u32string kamenicky_to_utf8(const Bytes& bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    append_kamenicky_text(out, bytes.data(), bytes.data() + bytes.size());
    return out;
}

void append_kamenicky_text(std::u32string& out, const unsigned char* begin, const unsigned char* end) {
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(end - begin));
    for (const unsigned char* b = begin; b != end; ++b) out[at++] = kamenicky_char(*b);
}

Bytes utf8_to_kamenicky(std::u32string_view text) {
    Bytes out;
    out.reserve(text.size());
    append_kamenicky_bytes(out, text);
    return out;
}

void append_kamenicky_bytes(Bytes& out, std::u32string_view text) {
    // One byte for each character, written in place.
    const size_t at = out.size();
    out.resize(at + text.size());
    unsigned char* to = out.data() + at;
    for (char32_t c : text) {
        if (c < 0x80) {
            *to++ = static_cast<unsigned char>(c);
        } else if (auto b = UNICODE_TO_KAMENICKY(c)) {
            *to++ = *b;
        } else {
            *to++ = 0x3F;  // a character the machine cannot hold becomes '?'
        }
    }
}

}  // namespace vornix
