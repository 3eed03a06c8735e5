// Program lines and their listing text: the line record, the classification of a token,
// the listing of a token line, and typed or loaded listing text turned into program lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/code_page.h"
#include "basic/token.h"

namespace vornix {

class VornixBasicLine {
public:
    VornixBasicLine(std::optional<int64_t> line_number, TokenLine tokens,
                    std::optional<Bytes> raw_line = std::nullopt)
        : line_number(line_number), tokens(std::move(tokens)), raw_line(std::move(raw_line)) {}

    // The listing line: the number, one blank, and the listing of the tokens (only the
    // listing of the tokens for an unnumbered line).
    std::u32string to_text() const;

    // None only for an unnumbered line, which only a typed direct command gives. Files and
    // the program image hold it as an unsigned 16-bit value; listing text is not range-checked
    // (a number too long for 64 bits is held as the largest 64-bit value).
    std::optional<int64_t> line_number;
    TokenLine tokens;
    // The line's bytes as read from a tokenised file or from the program image, without the
    // terminating zero byte; written back unchanged when the image is laid out again.
    std::optional<Bytes> raw_line;
};

// One of "OPERATOR", "COMMAND", "FUNCTION", "CONSTANTS", "KEYWORD_FUNCTION", "NUMBER",
// "STRING", "USER_FUNCTION", "STRING_VAR", "NUMERIC_VAR", "UNKNOWN".
const char* get_token_type(const Token& token);

// A function, user function or variable name: the listing writes a "(" right after it,
// without a blank.
bool is_written_before_bracket(const Token& token);

// The token line as listing text, without line number.
std::u32string detokenize_line(const TokenLine& tokens);

// One program line for each non-blank line of the text, in the order of the text. The text
// inside double quotes is data: a REM there does not end the line and the comparison
// spellings there are not rewritten.
std::vector<VornixBasicLine> text_to_lines(std::u32string_view text);

}  // namespace vornix
