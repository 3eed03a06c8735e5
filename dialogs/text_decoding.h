// Text files of the machine, as the text viewer receives them: the choice of encoding and
// the decoding (UTF-8, UTF-16 with a byte-order mark, the machine's Czech code page,
// Windows-1250, ISO 8859-1), and the machine's line ends and filler characters.
//
// The machine's code page here is the viewer's own table `_KAMENICKY_MAP`, with IBM code
// page 437 above it; it is not the code page of program text (basic/code_page.h), from
// which it differs in 18 of its 48 positions.
//
// Threads: any; pure functions.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vornix {

// The characters of the bytes 0x80 to 0xAF, in order.
extern const std::array<char32_t, 48> _KAMENICKY_MAP;

// Whether the bytes are UTF-8 as a strict decoder takes them: no overlong forms, no
// surrogates, nothing above U+10FFFF, no cut sequence.
bool is_strict_utf8(std::string_view bytes);

// The text of `raw_bytes` (UTF-8), by the first of: strict UTF-8 (a byte-order mark kept as
// U+FEFF); UTF-16 little- or big-endian after FF FE or FE FF (the mark kept, malformed units
// as U+FFFD); the machine's code page when any of its 15 indicator bytes occurs;
// Windows-1250 unless one of its five undefined bytes occurs; ISO 8859-1. Never fails.
std::string _detect_and_decode_text(std::string_view raw_bytes);

// One character per byte: ASCII, then `_KAMENICKY_MAP` for 0x80 to 0xAF, code page 437 for
// 0xB0 to 0xFF.
std::u32string _decode_kamenicky_bytes(std::string_view raw_bytes);

// The machine's sentence separator U+0018 becomes a space, its end-of-file filler U+001A is
// removed, CR LF and then a lone CR become LF.
std::string _fix_newlines(std::string_view text);

}  // namespace vornix
