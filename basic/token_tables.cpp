/*
 * Holds the word data that other code looks up: an array indexed by token code, its inverse map,
 * and sets that sort words by role. The array is plain constant data, ready before any dynamic
 * initialisation, and the map is derived from it by a loop over the code range. The sets are
 * filled from literal lists through one helper and are independent of the codes, so a new word has
 * to be entered in each table that concerns it.
 */
#include "basic/token_tables.h"

#include <initializer_list>

#include "common/text.h"

namespace vornix {

// The position is the code: an entry sits at code - 0x80, so GOTO, the tenth, has 0x89. Inserting
// or removing one in the middle shifts the code of every later word. An entry short at the end
// would leave a null pointer, which the loops over the range would pass on.
const std::array<const char*, LAST_TOKEN_CODE - FIRST_TOKEN_CODE + 1> STANDARD_TOKENS = {
    // 0x80
    "END", "FORMAT", "FOR", "NEXT", "DATA", "INPUT", "DIM", "READ",
    "LET", "GOTO", "RUN", "IF", "RESTORE", "GOSUB", "RETURN", "REM",
    // 0x90
    "STOP", "OUT", "ON", "EXIT", "LLIST", "POKE", "PRINT", "DEF",
    "CONT", "LIST", "CLEAR", "LOAD", "SAVE", "NEW", "CALL", "BEEP",
    // 0xA0
    "FREE", "SYSTEM", "RENUM", "LPRINT", "SAY", "EDIT", "DIR", "MODE",
    "ERASE", "SETFORMAT", "CURSOR", "SOUND", "OFF", "CLICK", "PITCH", "TAB",
    // 0xB0
    "TO", "SPC", "FN", "THEN", "NOT", "STEP", "ERROR", "ELSE",
    "+", "-", "^", "/", "*", "AND", "OR", ">",
    // 0xC0
    "=", "<", "SGN", "INT", "ABS", "RAD", "DEG", "INP$",
    "SQR", "RND", "LOG", "LGD", "EXP", "COS", "SIN", "TAN",
    // 0xD0
    "ATN", "PEEK$", "LEN", "STR$", "HEX$", "DEC", "INP", "PEEK",
    "VAL", "ASC", "CHR$", "LEFT$", "RIGHT$", "MID$", "KEY$", "%",
    // 0xE0
    "PI", "EU", "DVM", "TIC", "TIF", "TEC", "TEF", "POS",
    "XPOS", "YPOS", "TIME$", "DATE$",
};

std::optional<std::u32string> standard_token(int code) {
    // The test guards the index below: 127 would give -1 and 236 would give 108, one past the last
    // entry.
    if (code < FIRST_TOKEN_CODE || code > LAST_TOKEN_CODE) return std::nullopt;
    return ascii_u32(STANDARD_TOKENS[code - FIRST_TOKEN_CODE]);
}

namespace {

// Assignment overwrites, so a text listed under two codes would map back to the higher one.
std::unordered_map<std::u32string, int> build_reverse_tokens() {
    std::unordered_map<std::u32string, int> reverse;
    for (int code = FIRST_TOKEN_CODE; code <= LAST_TOKEN_CODE; ++code)
        reverse[ascii_u32(STANDARD_TOKENS[code - FIRST_TOKEN_CODE])] = code;
    return reverse;
}

WordSet words(std::initializer_list<const char*> list) {
    WordSet set;
    for (const char* w : list) set.insert(ascii_u32(w));
    return set;
}

}  // namespace

const std::unordered_map<std::u32string, int> REVERSE_TOKENS = build_reverse_tokens();

// The sets fill the members of TokenTypes by position, so their order must follow the struct; two
// swapped sets would still compile.
const TokenTypes _TOKEN_TYPES = {
    words({"?", "BEEP", "CALL", "CLEAR", "CLICK", "CONT", "CURSOR", "DATA", "DEF", "DIM",
           "DIR", "EDIT", "ELSE", "END", "ERASE", "EXIT", "FOR", "FORMAT", "FREE", "GOSUB",
           "GOTO", "IF", "INPUT", "LET", "LIST", "LLIST", "LOAD", "LPRINT", "MODE", "NEW",
           "NEXT", "OFF", "ON", "OUT", "PITCH", "POKE", "PRINT", "RANDOMIZE", "READ", "REM",
           "RENUM", "RESTORE", "RETURN", "RUN", "SAVE", "SAY", "SETFORMAT", "SOUND", "STEP",
           "STOP", "SYSTEM", "THEN", "TO"}),
    words({"ABS", "ASC", "ATN", "CHR$", "COS", "DATE$", "DEC", "DEG", "DVM", "EXP",
           "HEX$", "INP", "INP$", "INT", "KEY$", "LDE", "LEFT$", "LEN", "LGD", "LOG",
           "MID$", "PEEK", "PEEK$", "POS", "RAD", "RIGHT$", "RND", "SGN", "SIN", "SQR",
           "STR$", "TAN", "TEC", "TEF", "TIC", "TIF", "TIME$", "VAL", "XPOS", "YPOS"}),
    words({"+", "-", "*", "/", "^", "%", "=", "<", ">", "<=", ">=", "<>", "AND", "OR", "NOT"}),
    words({"EU", "PI"}),
    words({"FN", "SPC", "TAB"}),
};

// Not a copy of the COMMAND category: DATE$ and TIME$ are functions there but are included here,
// while words such as CALL and LIST are left out.
const WordSet COMMAND_KEYWORDS =
    words({"?", "BEEP", "CLEAR", "CLICK", "CONT", "DATA", "DATE$", "DIM", "DIR", "EDIT",
           "ELSE", "END", "ERASE", "FOR", "GOSUB", "GOTO", "IF", "INPUT", "LET", "LOAD",
           "MODE", "NEW", "NEXT", "OFF", "ON", "OUT", "PITCH", "POKE", "PRINT", "RANDOMIZE",
           "READ", "REM", "RESTORE", "RETURN", "RUN", "SAVE", "SOUND", "STEP", "STOP", "THEN",
           "TIME$", "TO"});

// Shares no word with COMMAND_KEYWORDS, and ERROR stands in none of the _TOKEN_TYPES categories.
const WordSet UNSUPPORTED_COMMANDS =
    words({"CALL", "ERROR", "EXIT", "FORMAT", "FREE", "LLIST", "LPRINT", "SETFORMAT"});

const WordSet UNSUPPORTED_FUNCTIONS = {};

}  // namespace vornix
