// Program lines and their listing text: the line record, the classification of a token,
// the listing of a token line, and typed or loaded listing text turned into program lines.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/code_page.h"
#include "basic/token.h"

namespace vornix {

// The tokens of a program line, shared by every copy of the line: the program, its prepared
// form for a run and the copies made for an edit hold one token line among them. Never
// changed once made (a changed line is a new line), so any thread may read it.
class SharedTokenLine {
public:
    SharedTokenLine() = default;
    SharedTokenLine(TokenLine tokens)  // NOLINT(google-explicit-constructor)
        : tokens_(tokens.empty() ? nullptr : std::make_shared<const TokenLine>(std::move(tokens))) {}

    operator const TokenLine&() const { return get(); }  // NOLINT(google-explicit-constructor)
    const TokenLine& get() const { return tokens_ ? *tokens_ : empty_line(); }

    size_t size() const { return get().size(); }
    bool empty() const { return !tokens_; }
    const Token& operator[](size_t i) const { return get()[i]; }
    const Token& front() const { return get().front(); }
    const Token& back() const { return get().back(); }
    TokenLine::const_iterator begin() const { return get().begin(); }
    TokenLine::const_iterator end() const { return get().end(); }

    friend bool operator==(const SharedTokenLine& a, const TokenLine& b) { return a.get() == b; }
    friend bool operator==(const SharedTokenLine& a, const SharedTokenLine& b) {
        return a.tokens_ == b.tokens_ || a.get() == b.get();
    }

private:
    static const TokenLine& empty_line();

    std::shared_ptr<const TokenLine> tokens_;  // null for a line without tokens
};

class VornixBasicLine {
public:
    VornixBasicLine(std::optional<int64_t> line_number, TokenLine tokens,
                    std::optional<Bytes> raw_line = std::nullopt)
        : line_number(line_number), tokens(std::move(tokens)), raw_line(std::move(raw_line)) {}
    // A copy of the line without its bytes, sharing its tokens.
    static VornixBasicLine without_bytes(const VornixBasicLine& line) {
        VornixBasicLine copy(line.line_number, TokenLine());
        copy.tokens = line.tokens;
        return copy;
    }

    // The listing line: the number, one blank, and the listing of the tokens (only the
    // listing of the tokens for an unnumbered line).
    std::u32string to_text() const;
    // The same text written over `out`, which keeps its storage.
    void write_text(std::u32string& out) const;

    // None only for an unnumbered line, which only a typed direct command gives. Files and
    // the program image hold it as an unsigned 16-bit value; listing text is not range-checked
    // (a number too long for 64 bits is held as the largest 64-bit value).
    std::optional<int64_t> line_number;
    SharedTokenLine tokens;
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
// The same lines for UTF-8 text, as text_to_lines(utf8_to_u32(utf8)) gives them, without
// the whole text's code points held at once.
std::vector<VornixBasicLine> utf8_text_to_lines(std::string_view utf8);

}  // namespace vornix
