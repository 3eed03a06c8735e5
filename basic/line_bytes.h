// Line bytes: the machine's tokenised form of the statements of one program line, without
// line number, link and terminator. The program image in memory and the tokenised program
// file hold the same line bytes.
//
//   0x80..0xFF        a keyword, function or operator code
//   0x22 text 0x22    a string literal in the machine's code page
//   0x0E b            a signed 8-bit integer constant
//   0x0F lo hi        a signed 16-bit integer constant
//   0x1C e m0..m3     a float constant: m (signed, 32 bits) / 2^32 * 2^(e - 128); 0 when e is 0
//   other < 0x80      code-page text: names, the digits of numbers, blanks, separators
//
// After the REM code the rest of the line is text. After the DATA code, up to the next ":"
// byte, the items are code-page text in which bytes of 0x80 and above are characters.
//
// Nothing here keeps state; every routine accepts every input.
#pragma once

#include <vector>

#include "basic/code_page.h"
#include "basic/token.h"

namespace vornix {

// The line bytes with the formatting blanks the machine's own editor writes (the listing's
// blank rules, and none after REM). Used for the program image.
Bytes _tokenize_line_tokens_to_bytes(const TokenLine& tokens);

// The same bytes without the formatting blanks. Used when a file is written from the
// program lines rather than from the program image.
Bytes tokenize_line_tokens(const TokenLine& tokens);

// The bytes of _tokenize_line_tokens_to_bytes and of tokenize_line_tokens appended to `out`.
void append_image_line_bytes(Bytes& out, const TokenLine& tokens);
void append_line_bytes(Bytes& out, const TokenLine& tokens);

// Line bytes back to a token line. Unknown codes become a text token "{0xNN}", an unclosed
// string literal is closed, and a constant that the bytes cut short ends the line quietly.
TokenLine _detokenize_line_bytes_to_tokens(const Bytes& line_bytes);

// What the program file reader reports about one line's bytes.
enum class LineBytesProblem {
    UnknownTokenCode,     // `code` holds the byte
    UnterminatedString,
    IncompleteShortConstant,
    IncompleteIntConstant,
    IncompleteFloatConstant,
};

struct LineBytesReport {
    LineBytesProblem problem;
    int code = 0;
};

// The decoder as the program file reader uses it: an unknown code gives no token and a
// report, an unclosed string literal keeps only its opening quote and is reported, and a
// cut constant is reported. Everything else is exactly _detokenize_line_bytes_to_tokens.
TokenLine decode_line_bytes_reporting(const Bytes& line_bytes, std::vector<LineBytesReport>& reports);

// The value of the five bytes after the 0x1C type byte.
double float_constant_value(const unsigned char* five_bytes);

}  // namespace vornix
