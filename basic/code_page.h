// The machine's 8-bit code page for program text (names, strings, REM text). Bytes below
// 0x80 are ASCII; 0x80..0xFF are the upper half of the Kamenicky code page.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornix {

using Bytes = std::vector<unsigned char>;

// Character of each byte 0x80..0xFF, in byte order (index 0 is byte 0x80).
extern const std::array<char32_t, 128> KAMENICKY_TO_UNICODE;

// The byte 0x80..0xFF of a character of the upper half, or nothing.
std::optional<unsigned char> UNICODE_TO_KAMENICKY(char32_t c);

// The character a single byte stands for.
char32_t kamenicky_char(unsigned char byte);

// Bytes to text: every byte gives exactly one character; nothing is rejected.
std::u32string kamenicky_to_utf8(const Bytes& bytes);
// The same for the bytes [begin, end), appended to `out`.
void append_kamenicky_text(std::u32string& out, const unsigned char* begin, const unsigned char* end);
// Text to bytes: every character gives one byte; characters the page lacks become 0x3F.
Bytes utf8_to_kamenicky(std::u32string_view text);
// The same bytes appended to `out`.
void append_kamenicky_bytes(Bytes& out, std::u32string_view text);

}  // namespace vornix
