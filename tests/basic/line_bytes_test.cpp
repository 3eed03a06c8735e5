/*
 * Checks the conversion of a BASIC line's tokens to bytes and back. There are two encoders, one
 * that writes formatting blanks and one that leaves them out, and a decoder that must accept the
 * output of both. A second form of the decoder also reports the problems it meets and treats some
 * of them differently. The tables first pin each direction on its own; the round-trip tests then
 * send typed lines through both encoders and the decoder, and a last test feeds the decoders
 * random bytes.
 */
#include "basic/line_bytes.h"

#include <gtest/gtest.h>

#include "tests/basic/hex_bytes.h"

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "basic/program_line.h"
#include "common/text.h"

namespace vornix {
namespace {

// A token line written so that a failure shows what differs: texts as themselves, integers
// as i:N, doubles as d:number-text.
std::vector<std::string> shown(const TokenLine& tokens) {
    std::vector<std::string> out;
    for (const Token& t : tokens) {
        // The prefix keeps apart tokens that would otherwise look alike: the integer 5 gives
        // "i:5", while a text token 5 gives plain "5".
        if (t.is_integer()) out.push_back("i:" + t.integer_value().to_string());
        else if (t.is_double()) out.push_back("d:" + number_text(t.double_value()));
        else out.push_back(u32_to_utf8(t.text()));
    }
    return out;
}

// These three build tokens directly, without the line parser, so the encoder table can hold token
// lines exactly as wanted, such as a lone quote or a negative zero.
Token T(const char* utf8) { return Token(utf8_to_u32(utf8)); }
Token I(int64_t v) { return Token::integer(BigInt(v)); }
Token D(double v) { return Token::real(v); }

// Both expected results are written as hexadecimal text in the form hex_of produces: capital
// digits and one blank between bytes.
struct EncodeCase {
    const char* name;
    TokenLine tokens;
    const char* image;     // with formatting blanks
    const char* fallback;  // without
};

// In the second row PRINT becomes 96 and + becomes B8, while the name and the number stay
// characters: A is 41 and 10 is 31 30. The image form puts the blank 20 between the four tokens,
// which makes 8 bytes against 5. After DATA the same sign is written differently: "-" is the
// character 2D inside an item, but the operator code B9 once a ":" has ended the DATA.
TEST(LineBytesEncoder, WritesTheMachinesBytes) {
    const std::vector<EncodeCase> cases = {
        {"empty", {}, "", ""},
        {"keyword, name, operator, number", {T("PRINT"), T("A"), T("+"), I(10)},
         "96 20 41 20 B8 20 31 30", "96 41 B8 31 30"},
        {"REM text follows the code directly", {T("REM"), T("hello")},
         "8F 68 65 6C 6C 6F", "8F 68 65 6C 6C 6F"},
        {"empty REM text", {T("REM"), T("")}, "8F", "8F"},
        {"no blank before ';', name keeps its case", {T("print"), T("a$"), T(";"), I(5)},
         "96 20 61 24 3B 20 35", "96 61 24 3B 35"},
        {"TAB takes its parenthesis", {T("TAB"), T("("), I(5), T(")")}, "AF 28 35 29", "AF 28 35 29"},
        {"an UNKNOWN name gets a blank before '('", {T("AB"), T("("), I(1), T(")")},
         "41 42 20 28 31 29", "41 42 28 31 29"},
        {"no blank after ':'", {T("GOTO"), I(20), T(":"), T("PRINT")},
         "89 20 32 30 3A 96", "89 32 30 3A 96"},
        {"a fraction as its text", {T("X"), T("="), D(1.5)}, "58 20 C0 20 31 2E 35", "58 C0 31 2E 35"},
        {"a whole double as its digits", {T("X"), T("="), D(2.0)}, "58 20 C0 20 32", "58 C0 32"},
        {"negative zero as 0", {D(-0.0)}, "30", "30"},
        {"Czech letters in the code page", {T("\"Čas\"")}, "22 80 61 73 22", "22 80 61 73 22"},
        {"a character outside the code page", {T("\"€\"")}, "22 3F 22", "22 3F 22"},
        {"a lone quote is text", {T("\"")}, "22", "22"},
        {"comparisons are text", {T("IF"), T("A"), T("<="), T("B")},
         "8B 20 41 20 3C 3D 20 42", "8B 41 3C 3D 42"},
        {"lower-case keyword", {T("goto"), I(5)}, "89 20 35", "89 35"},
        // A magnitude below 0.0001 would be written 1e-05, which reads back as a name; the
        // positional digits read back as the same double.
        {"a tiny double positionally", {D(1.5e-07)}, "30 2E 30 30 30 30 30 30 31 35",
         "30 2E 30 30 30 30 30 30 31 35"},
        // The machine reads the items after DATA as text: a sign there is a character.
        {"DATA items as text", {T("DATA"), I(1), T(","), T("\"A\""), T(":"), T("PRINT")},
         "84 20 31 2C 20 22 41 22 3A 96", "84 31 2C 22 41 22 3A 96"},
        {"DATA sign joined to its number", {T("DATA"), T("-"), I(5)}, "84 20 2D 35", "84 2D 35"},
        {"DATA item of several tokens", {T("DATA"), D(1.5), T("E"), T("-"), I(7), T(","), T("PRINT")},
         "84 20 31 2E 35 45 2D 37 2C 20 50 52 49 4E 54", "84 31 2E 35 45 2D 37 2C 50 52 49 4E 54"},
        {"DATA empty items", {T("DATA"), I(1), T(","), T(","), I(2)},
         "84 20 31 2C 2C 20 32", "84 31 2C 2C 32"},
        {"after DATA's ':' the general rules", {T("DATA"), I(1), T(":"), T("X"), T("="), T("-"), I(1)},
         "84 20 31 3A 58 20 C0 20 B9 20 31", "84 31 3A 58 C0 B9 31"},
    };
    for (const auto& c : cases) {
        // Both encoders get the same tokens, so a row shows side by side which bytes are
        // formatting only.
        EXPECT_EQ(hex_of(_tokenize_line_tokens_to_bytes(c.tokens)), c.image) << c.name;
        EXPECT_EQ(hex_of(tokenize_line_tokens(c.tokens)), c.fallback) << c.name;
    }
}

// The bytes are input for hex() and the tokens are in the notation of shown().
struct DecodeCase {
    const char* bytes;
    std::vector<std::string> tokens;
};

// Binary constants start with a code that fixes their length. 0E takes one signed byte, so FB is
// 251 - 256 = -5. 0F takes two with the low byte first, so 00 80 is 8000 hexadecimal, read as
// -32768. 1C takes five, the exponent first: 81 00 00 00 40 is 0.25 * 2 = 0.5. An exponent of 00
// gives 0.0 whatever the other four bytes hold.
TEST(LineBytesDecoder, ReadsEveryKindOfByte) {
    // DF reads the digits after it as hexadecimal, so 31 46 is 1F, or 31. If they do not form such
    // a number, as in 1.5 or Z, a "%" token is left before them. Two comparison signs in a row
    // join into one operator in either order, and only two: 3C 3D 3D gives "<=" and then "=".
    const std::vector<DecodeCase> cases = {
        {"", {}},
        {"96 20 41 20 B8 20 31 30", {"PRINT", "A", "+", "i:10"}},
        {"96 41 B8 31 30", {"PRINT", "A", "+", "i:10"}},
        {"8F 68 65 6C 6C 6F", {"REM", "hello"}},
        {"8F 20 20 78 20", {"REM", "  x "}},
        {"8F", {"REM"}},
        {"84 20 31 2C 20 22 41 22 3A 96", {"DATA", "i:1", ",", "\"A\"", ":", "PRINT"}},
        {"8B 20 41 C1 C0 20 42", {"IF", "A", "<=", "B"}},
        {"96 20 61 24 3B 20 35", {"PRINT", "a$", ";", "i:5"}},
        {"58 20 C0 20 31 2E 35", {"X", "=", "d:1.5"}},
        {"F0", {"{0xF0}"}},
        {"EC 41", {"{0xEC}", "A"}},
        {"0E FB", {"i:-5"}},
        {"0E 7F 0E 80", {"i:127", "i:-128"}},
        {"0F 00 80", {"i:-32768"}},
        {"0F FF 7F", {"i:32767"}},
        {"1C 00 12 34 56 78", {"d:0.0"}},
        {"1C 81 00 00 00 40", {"d:0.5"}},
        {"1C 81 00 00 00 C0", {"d:-0.5"}},
        {"1C 82 00 00 00 40", {"d:1.0"}},
        {"0E", {}},
        {"96 20 0F 01", {"PRINT"}},
        {"96 20 1C 81 00 00 00", {"PRINT"}},
        {"41 0F 01", {"A"}},  // a cut constant ends the line
        {"22 41 42", {"\"AB\""}},
        {"22", {"\"\""}},
        {"22 80 61 73 22", {"\"Čas\""}},
        {"20 20", {}},
        // Names and numbers side by side come back as the listing's tokens.
        {"41 20 42", {"A", "B"}},
        {"31 20 32", {"i:1", "i:2"}},
        {"20 41 31 20 20 42 24 20", {"A1", "B$"}},
        {"31 2E 35", {"d:1.5"}},
        {"2E 35", {"d:0.5"}},
        {"31 2E", {"1."}},
        {"31 2E 32 2E 33", {"1.2.3"}},
        {"30 30 37", {"i:7"}},
        {"3C 3E", {"<>"}},
        {"3E 3D", {">="}},
        {"3D 3C", {"<="}},
        {"3E 3C", {"<>"}},
        {"3D 3E", {">="}},
        {"C0 C1", {"<="}},
        {"C1 C1", {"<", "<"}},
        {"3C 3D 3D", {"<=", "="}},
        {"DF 31 46", {"i:31"}},
        {"DF 31 30", {"i:16"}},
        {"DF 31 2E 35", {"%", "d:1.5"}},
        {"DF 5A", {"%", "Z"}},
        {"DF 0E FB", {"i:-5"}},
        {"DF", {"%"}},
        {"AF 35 29", {"TAB", "(", "i:5", ")"}},
        {"B1 41 29", {"SPC", "(", "A", ")"}},
        {"AF 35 3A 29", {"TAB", "i:5", ":", ")"}},
        {"AF 28 35 29", {"TAB", "(", "i:5", ")"}},
        {"AF 35 8F 29", {"TAB", "i:5", "REM", ")"}},
        {"96 20 AF 35 29", {"PRINT", "TAB", "(", "i:5", ")"}},
        {"84 20 B9 31", {"DATA", "╣1"}},
        {"84 31 2C 20 2C 32", {"DATA", "i:1", ",", ",", "i:2"}},
        {"84 2D 35 2C 31 2E 35 45 2D 37", {"DATA", "-5", ",", "1.5E-7"}},
        {"84 31 0E 05 32", {"DATA", "i:1", "i:5", "i:2"}},
        {"84 31 3A B9 31", {"DATA", "i:1", ":", "-", "i:1"}},
        {"84 22 41 3A 42 22 3A 96", {"DATA", "\"A:B\"", ":", "PRINT"}},
        {"84 8F 41", {"DATA", "ÁA"}},
    };
    // TAB and SPC may lack the opening parenthesis in the bytes. AF 35 29 gets it back because a
    // ")" follows, but in AF 35 3A 29 the ":" comes before the ")" and nothing is inserted. A REM
    // in between has the same effect, and an opening parenthesis already present is not doubled.
    for (const auto& c : cases)
        EXPECT_EQ(shown(_detokenize_line_bytes_to_tokens(hex(c.bytes))), c.tokens) << c.bytes;
}

TEST(LineBytesDecoder, ZeroByteStaysInItsRun) {
    // Bytes below 0x80 that are no separator belong to the run, 0x00 included.
    TokenLine tokens = _detokenize_line_bytes_to_tokens(hex("00 41"));
    // One token shows that the zero byte neither ended the line nor split the run.
    ASSERT_EQ(tokens.size(), 1u);
    // The length 2 must be given, since a string built from the bare literal would stop at its
    // leading zero character.
    EXPECT_EQ(tokens[0].text(), std::u32string(U"\0A", 2));
}

TEST(LineBytesDecoder, ReadsLongNumbersExactly) {
    // 2^80 - 1 and 2^64 after "%", and a whole line of digits.
    EXPECT_EQ(shown(_detokenize_line_bytes_to_tokens(hex("DF 46 46 46 46 46 46 46 46 46 46 46 46 46 46 46 46 46 46 46 46"))),
              std::vector<std::string>{"i:1208925819614629174706175"});
    // The digit 1 with 16 zeros is 16^16 = 2^64, one more than an unsigned 64-bit integer can
    // hold, so the value has to be kept as a big integer.
    EXPECT_EQ(shown(_detokenize_line_bytes_to_tokens(hex("DF 31 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30"))),
              std::vector<std::string>{"i:18446744073709551616"});
    // A run of 60000 digits must come back digit for digit as one integer token, with no limit on
    // length and no change to a double.
    std::string digits(60000, '7');
    Bytes run(digits.begin(), digits.end());
    TokenLine tokens = _detokenize_line_bytes_to_tokens(run);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].integer_value().to_string(), digits);
    // With DF in front the same digits are read as hexadecimal. Only the kind of the token is
    // checked, as its decimal text would differ from the digits.
    run.insert(run.begin(), 0xDF);
    tokens = _detokenize_line_bytes_to_tokens(run);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_TRUE(tokens[0].is_integer());
}

// float_constant_value takes the five bytes that follow the 1C code. The value is the 32-bit
// mantissa, low byte first, divided by 2^32 and multiplied by 2^(exponent - 128).
TEST(LineBytesDecoder, FloatConstantsUseTheFullMantissa) {
    // The mantissa 60000000 hexadecimal divided by 2^32 is 0.375, and the exponent 82 gives 2^2,
    // so the result is 1.5.
    const unsigned char three[] = {0x82, 0x00, 0x00, 0x00, 0x60};     // 0.375 * 4
    const unsigned char smallest[] = {0x01, 0x01, 0x00, 0x00, 0x00};  // 2^-32 * 2^-127
    // The mantissa is 7FFFFFFF hexadecimal, or 2147483647, and the exponent is 255 - 128 = 127.
    // All 31 bits must reach the double for the comparison to be exact.
    const unsigned char largest[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_EQ(float_constant_value(three), 1.5);
    EXPECT_EQ(float_constant_value(smallest), std::ldexp(1.0, -159));
    EXPECT_EQ(float_constant_value(largest), std::ldexp(2147483647.0, 127 - 32));
}

// The two decoders differ in their tokens as well. For EC 41 the plain one gives "{0xEC}" and "A",
// while this one drops the unknown code and reports it. For a string without its closing quote the
// plain one adds the quote, while this one leaves the text open as "AB and reports that. A
// constant that is cut short ends the line in both.
TEST(LineBytesDecoder, FileReaderVariantReportsWhatTheDecoderPassesOver) {
    struct Case {
        const char* bytes;
        std::vector<std::string> tokens;
        std::vector<LineBytesProblem> problems;
    };
    const std::vector<Case> cases = {
        {"EC 41", {"A"}, {LineBytesProblem::UnknownTokenCode}},
        {"96 22 41 42", {"PRINT", "\"AB"}, {LineBytesProblem::UnterminatedString}},
        {"96 0E", {"PRINT"}, {LineBytesProblem::IncompleteShortConstant}},
        {"96 0F 01", {"PRINT"}, {LineBytesProblem::IncompleteIntConstant}},
        {"96 1C 00 00 00 00", {"PRINT"}, {LineBytesProblem::IncompleteFloatConstant}},
        {"84 31 2C 0F", {"DATA", "i:1", ","}, {LineBytesProblem::IncompleteIntConstant}},
        {"96 20 41", {"PRINT", "A"}, {}},
    };
    for (const auto& c : cases) {
        // A new list for each case, so that the comparison sees just the problems of this line.
        std::vector<LineBytesReport> reports;
        EXPECT_EQ(shown(decode_line_bytes_reporting(hex(c.bytes), reports)), c.tokens) << c.bytes;
        std::vector<LineBytesProblem> problems;
        // The table compares the kinds and the order of the problems; the code a report carries is
        // checked separately after the loop.
        for (const auto& r : reports) problems.push_back(r.problem);
        EXPECT_EQ(problems, c.problems) << c.bytes;
    }
    std::vector<LineBytesReport> reports;
    decode_line_bytes_reporting(hex("F3"), reports);
    ASSERT_EQ(reports.size(), 1u);
    // The report must name the offending byte itself, so that a message can show it.
    EXPECT_EQ(reports[0].code, 0xF3);
}

// Both encoders, then the decoder, for typed lines: the listing comes back unchanged except
// for the changes the machine's format makes (documented with each case).
TEST(LineBytesRoundTrip, TypedLinesComeBackFromBothEncoders) {
    // The two listings are kept apart even though they agree in these rows, so a difference
    // between the encoders shows which one caused it.
    struct Case {
        const char* typed;
        const char* from_image;     // listing after the image encoder
        const char* from_fallback;  // listing after the fallback encoder
    };
    // The changes have several causes. 2.0 is written as the digit 2 and so comes back as an
    // integer. The euro sign has no byte in the code page and becomes "?". The decoder closes the
    // open string. In DATA the sign joins its number, so "- 5" is listed as "-5", but the minus
    // after PRINT stays an operator. 0.00001 is stored as positional digits, and only the listing
    // shows it as 1e-05.
    const std::vector<Case> cases = {
        {"10 PRINT A + 10", "10 PRINT A + 10", "10 PRINT A + 10"},
        {"10 print a$;5", "10 PRINT a$; 5", "10 PRINT a$; 5"},
        {"10 FOR I = 1 TO 10 STEP .5", "10 FOR I = 1 TO 10 STEP 0.5", "10 FOR I = 1 TO 10 STEP 0.5"},
        {"10 IF A <> B THEN 20 ELSE 30", "10 IF A <> B THEN 20 ELSE 30", "10 IF A <> B THEN 20 ELSE 30"},
        {"10 X = 2.0", "10 X = 2", "10 X = 2"},
        {"10 PRINT TAB(5); CHR$(65)", "10 PRINT TAB(5); CHR$(65)", "10 PRINT TAB(5); CHR$(65)"},
        {"10 PRINT A B", "10 PRINT A B", "10 PRINT A B"},
        {"10 REM  Příliš žluťoučký kůň: a, b", "10 REM Příliš žluťoučký kůň: a, b",
         "10 REM Příliš žluťoučký kůň: a, b"},
        {"10 PRINT \"Čas €\"", "10 PRINT \"Čas ?\"", "10 PRINT \"Čas ?\""},
        {"10 PRINT \"open", "10 PRINT \"open\"", "10 PRINT \"open\""},
        {"10 DATA - 5, 1.5E-7, \"A,B\" : PRINT - 1", "10 DATA -5, 1.5E-7, \"A,B\":PRINT - 1",
         "10 DATA -5, 1.5E-7, \"A,B\":PRINT - 1"},
        {"10 X = 0.00001", "10 X = 1e-05", "10 X = 1e-05"},
    };
    for (const auto& c : cases) {
        auto lines = text_to_lines(utf8_to_u32(c.typed));
        // An ASSERT and not an EXPECT, because lines[0] below needs an element to exist.
        ASSERT_EQ(lines.size(), 1u) << c.typed;
        const auto& line = lines[0];
        // The encoded bytes hold the tokens alone, so the line number is carried over from the
        // typed line to make the listings comparable.
        VornixBasicLine image(line.line_number, _detokenize_line_bytes_to_tokens(_tokenize_line_tokens_to_bytes(line.tokens)));
        VornixBasicLine fallback(line.line_number, _detokenize_line_bytes_to_tokens(tokenize_line_tokens(line.tokens)));
        EXPECT_EQ(u32_to_utf8(image.to_text()), c.from_image) << c.typed;
        EXPECT_EQ(u32_to_utf8(fallback.to_text()), c.from_fallback) << c.typed;
    }
}

// A token line by meaning: numbers by their value (the format writes a whole double as the
// digits of an integer), texts as themselves.
std::vector<std::string> meaning(const TokenLine& tokens) {
    // For X = 2.0 the typed line holds a double and the decoded one an integer, and both give the
    // same "n:" text here. shown() would tell them apart. The prefix still keeps a number distinct
    // from a text token with the same characters.
    std::vector<std::string> out;
    for (const Token& t : tokens)
        out.push_back(t.is_number() ? "n:" + number_text(t.numeric_value()) : u32_to_utf8(t.text()));
    return out;
}

// Reading a line's bytes back gives the tokens of the listing it came from, so that a program
// means the same after SAVE and LOAD: names and numbers side by side, exponent constants,
// strings and REM with blanks. (DATA items are joined by the DATA reader; the saved-program
// runs of tests/programs check them.)
TEST(LineBytesRoundTrip, ReadingBackGivesTheListingsTokens) {
    // Blanks matter most in these lines. "A B" must not come back as the name AB, nor "1 2" as 12,
    // even from the encoder that writes no formatting blanks. Exponents must stay part of their
    // number: 1E-03 is one constant, not a name after a 1 and a subtraction. In "1 E5" the blank
    // means the opposite, a number followed by a name.
    const char* lines[] = {
        "10 PRINT A B",
        "10 PRINT A B$ C1",
        "10 PRINT 1 2;A 3",
        "10 PRINT 12 .5 7",
        "10 G = 1E-03:PRINT G",
        "10 PRINT 2.5E+3, 1E-7, 1/3E5",
        "10 FOR I = 1 TO 2 STEP 3E-7",
        "10 X = 1E20 + 1.5e300",
        "10 PRINT 2E; 1 E5",
        "10 PRINT \"A B  C\"; \" 1 2 \"",
        "10 REM  two  blanks  A B",
        "10 A = 1:B = 2:PRINT A B",
        "10 PRINT FN A(3); FNA(2)",
    };
    for (const char* typed : lines) {
        auto listed = text_to_lines(utf8_to_u32(typed));
        ASSERT_EQ(listed.size(), 1u) << typed;
        const TokenLine& tokens = listed[0].tokens;
        // The decoded tokens are compared with the typed tokens and not with a listing, because
        // two different token lines can give the same text.
        EXPECT_EQ(meaning(_detokenize_line_bytes_to_tokens(_tokenize_line_tokens_to_bytes(tokens))), meaning(tokens))
            << typed << " (image encoder)";
        EXPECT_EQ(meaning(_detokenize_line_bytes_to_tokens(tokenize_line_tokens(tokens))), meaning(tokens))
            << typed << " (encoder without formatting blanks)";
    }
}

// There is no expected value here. The test passes when no input makes a decoder or an encoder
// crash, throw or fail to return.
TEST(LineBytesDecoder, SurvivesArbitraryBytes) {
    // The fixed seed repeats the same inputs on every run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> byte(0, 255);
    // Bytes biased towards the ones with meaning, so that states and constants meet cut ends.
    const unsigned char special[] = {0x0E, 0x0F, 0x1C, 0x22, 0x3A, 0x2C, 0x84, 0x8F, 0xDF,
                                     0xAF, 0x3C, 0x3D, 0x3E, 0x31, 0x2E, 0x20, 0x00};
    for (int round = 0; round < 20000; ++round) {
        // The length may be 0, so empty lines are among the inputs.
        Bytes bytes(static_cast<size_t>(length(random)));
        for (auto& b : bytes) {
            int r = byte(random);
            // About half of the bytes come from the list of 17 special ones: r = 20 picks index 20
            // % 17 = 3, the quote 22. For the other half a second draw is made, since reusing r
            // would give only values from 128 up.
            b = r < 128 ? special[r % sizeof special] : static_cast<unsigned char>(byte(random));
        }
        std::vector<LineBytesReport> reports;
        // Both decoders read the same bytes, and each result then goes through a different
        // encoder, so all four functions meet the random input.
        TokenLine plain = _detokenize_line_bytes_to_tokens(bytes);
        TokenLine reported = decode_line_bytes_reporting(bytes, reports);
        // Re-encoding what was decoded must be possible for any token line.
        (void)_tokenize_line_tokens_to_bytes(plain);
        (void)tokenize_line_tokens(reported);
    }
}

}  // namespace
}  // namespace vornix
