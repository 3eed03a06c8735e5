// The fixed tables of the tokenised format and of the word categories. Built once before
// main() runs and only read afterwards, from any thread, without locks.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace vornix {

constexpr int FIRST_TOKEN_CODE = 128;
constexpr int LAST_TOKEN_CODE = 235;

// Keyword text of a token code 128..235 (0x80..0xEB), in code order.
extern const std::array<const char*, LAST_TOKEN_CODE - FIRST_TOKEN_CODE + 1> STANDARD_TOKENS;

// The keyword of `code`, or nothing when the code has no keyword.
std::optional<std::u32string> standard_token(int code);

using WordSet = std::unordered_set<std::u32string>;

// Keyword text -> token code, the inverse of STANDARD_TOKENS (upper-case texts only).
extern const std::unordered_map<std::u32string, int> REVERSE_TOKENS;

// The five word categories, with upper-case words.
struct TokenTypes {
    WordSet COMMAND;
    WordSet FUNCTION;
    WordSet OPERATOR;
    WordSet CONSTANTS;
    WordSet KEYWORD_FUNCTION;
};
extern const TokenTypes _TOKEN_TYPES;

// Statement words that are never taken for an assignment without LET.
extern const WordSet COMMAND_KEYWORDS;
// Statement words the interpreter does not carry out.
extern const WordSet UNSUPPORTED_COMMANDS;
// Function words the interpreter does not carry out (none).
extern const WordSet UNSUPPORTED_FUNCTIONS;

}  // namespace vornix
