#include "basic/program_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/text.h"

namespace vornix {
namespace {

// A token as "kind:text" (t: text, i: integer, d: double), so a mismatch shows both at once.
std::string describe(const Token& t) {
    switch (t.kind()) {
        case Token::Kind::Integer:
            return "i:" + t.integer_value().to_string();
        case Token::Kind::Double:
            return "d:" + number_text(t.double_value());
        default:
            return "t:" + u32_to_utf8(t.text());
    }
}

std::vector<std::string> describe(const TokenLine& tokens) {
    std::vector<std::string> out;
    for (const auto& t : tokens) out.push_back(describe(t));
    return out;
}

// The lines and their listing, as the two readers of listing text give them.
std::vector<std::string> listing_of(const std::vector<VornixBasicLine>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines)
        out.push_back((line.line_number ? "" : "-") + u32_to_utf8(line.to_text()));
    return out;
}

// Every case is read both from its code points and from its UTF-8 bytes line by line; the
// two must agree.
std::vector<VornixBasicLine> lines_of(const std::string& utf8) {
    std::vector<VornixBasicLine> lines = text_to_lines(utf8_to_u32(utf8));
    EXPECT_EQ(listing_of(utf8_text_to_lines(utf8)), listing_of(lines)) << utf8;
    return lines;
}

VornixBasicLine only_line(const std::string& utf8) {
    auto lines = lines_of(utf8);
    EXPECT_EQ(lines.size(), 1u) << utf8;
    if (lines.empty()) return VornixBasicLine(std::nullopt, {});
    return lines[0];
}

TEST(TextToLines, TokenContentsAndKinds) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"10", {}},
        {"10 print a", {"t:print", "t:a"}},
        {"10 ? A;B", {"t:PRINT", "t:A", "t:;", "t:B"}},
        {"10 REM", {"t:REM", "t:"}},
        {"10 rem  Hello World", {"t:REM", "t:Hello World"}},
        {"10 REM ?", {"t:REM", "t:?"}},
        {"10 REM 42", {"t:REM", "t:42"}},
        {"10 REMARK", {"t:REMARK"}},
        {"10 X=1:REM ok", {"t:X", "t:=", "i:1", "t::", "t:REM", "t:ok"}},
        {"10 X=1:rem  = < %  ff", {"t:X", "t:=", "i:1", "t::", "t:REM", "t:= < %  ff"}},
        {"10 PRINT A REM", {"t:PRINT", "t:A", "t:REM", "t:"}},
        {"10 _REM REM_ 1REM", {"t:_REM", "t:REM_", "i:1", "t:REM"}},
        {"10 IF A = < B THEN 20", {"t:IF", "t:A", "t:<=", "t:B", "t:THEN", "i:20"}},
        {"10 A=<B:C= >D:E < >F:G> <H:I<\t=J",
         {"t:A", "t:<=", "t:B", "t::", "t:C", "t:>=", "t:D", "t::", "t:E", "t:<>", "t:F",
          "t::", "t:G", "t:<>", "t:H", "t::", "t:I", "t:<=", "t:J"}},
        {"10 A<<=B", {"t:A", "t:<", "t:<=", "t:B"}},
        // Spellings that are already the machine's, and their neighbours that are not.
        {"10 IF A<=B AND C>=D OR E<>F THEN 20", {"t:IF", "t:A", "t:<=", "t:B", "t:AND", "t:C", "t:>=", "t:D", "t:OR",
                                               "t:E", "t:<>", "t:F", "t:THEN", "i:20"}},
        {"10 A<=>B", {"t:A", "t:<>", "t:=", "t:B"}},
        {"10 A<= =B", {"t:A", "t:<=", "t:=", "t:B"}},
        {"10 A=<=B", {"t:A", "t:<=", "t:=", "t:B"}},
        {"10 A>=<B", {"t:A", "t:<>", "t:=", "t:B"}},
        {"10 A<>=B", {"t:A", "t:<>", "t:=", "t:B"}},
        {"10 A><B:C=>D", {"t:A", "t:<>", "t:B", "t::", "t:C", "t:>=", "t:D"}},
        {"10 A<  B:C=  D:E >F", {"t:A", "t:<", "t:B", "t::", "t:C", "t:=", "t:D", "t::", "t:E", "t:>", "t:F"}},
        {"10 A<>\"=<\"=B", {"t:A", "t:<>", "t:\"=<\"", "t:=", "t:B"}},
        {"10 X=%\tff+%1", {"t:X", "t:=", "i:255", "t:+", "i:1"}},
        {"10 X = % ff", {"t:X", "t:=", "i:255"}},
        {"10 X=%FFg", {"t:X", "t:=", "i:255", "t:g"}},
        {"10 X=%G", {"t:X", "t:=", "t:G"}},
        {"10 X = 1.50", {"t:X", "t:=", "d:1.5"}},
        {"10 X=.5+2.0", {"t:X", "t:=", "d:0.5", "t:+", "d:2.0"}},
        {"10 1.2.3", {"d:1.2", "d:0.3"}},
        {"10 5.", {"i:5"}},
        {"10 007", {"i:7"}},
        {"10 A# = B!", {"t:A", "t:=", "t:B"}},
        {"10 A=-5", {"t:A", "t:=", "t:-", "i:5"}},
        {"10 GOTO100:PRINTA", {"t:GOTO100", "t::", "t:PRINTA"}},
        {"10 FOR I=1TO10", {"t:FOR", "t:I", "t:=", "i:1", "t:TO10"}},
        {"10 A$=B$+C", {"t:A$", "t:=", "t:B$", "t:+", "t:C"}},
        {"10 A=$B", {"t:A", "t:=", "t:B"}},
        {"10 ČAS=1", {"t:AS", "t:=", "i:1"}},
        {"10 PRINT \"Příliš žluťoučký\";X", {"t:PRINT", "t:\"Příliš žluťoučký\"", "t:;", "t:X"}},
        {"10 PRINT \"open", {"t:PRINT", "t:\"open"}},
        {"10 PRINT \"a\"\"b\"", {"t:PRINT", "t:\"a\"", "t:\"b\""}},
        {"10 PRINT \"1.5\"", {"t:PRINT", "t:\"1.5\""}},
        {"10 DATA 1,\"x\",abc", {"t:DATA", "i:1", "t:,", "t:\"x\"", "t:,", "t:abc"}},
        {"10 ON X GOSUB 1,2^3*4/5", {"t:ON", "t:X", "t:GOSUB", "i:1", "t:,", "i:2", "t:^",
                                     "i:3", "t:*", "i:4", "t:/", "i:5"}},
        // An exponent written directly after the digits belongs to the number.
        {"10 G=1E-03", {"t:G", "t:=", "d:0.001"}},
        {"10 X=2.5E+3*1e2", {"t:X", "t:=", "d:2500.0", "t:*", "d:100.0"}},
        {"10 PRINT 1/3E5", {"t:PRINT", "i:1", "t:/", "d:300000.0"}},
        {"10 X=1E400+1E-400", {"t:X", "t:=", "d:inf", "t:+", "d:0.0"}},
        // Without exponent digits, or after a blank, E stays a name.
        {"10 X=2E", {"t:X", "t:=", "i:2", "t:E"}},
        {"10 X=2E+", {"t:X", "t:=", "i:2", "t:E", "t:+"}},
        {"10 X=1 E5", {"t:X", "t:=", "i:1", "t:E5"}},
        // DATA items keep their written text for the DATA reader, up to the next ":".
        {"10 DATA 1E3:X=1E3", {"t:DATA", "i:1", "t:E3", "t::", "t:X", "t:=", "d:1000.0"}},
        // Decimal digits of another script are numbers with their digit values.
        {"10 X=\u0663\u0664+\u0661.\u0665", {"t:X", "t:=", "i:34", "t:+", "d:1.5"}},
        // Digit forms that are not decimal digits (a superscript two) are dropped.
        {"10 X=\u00b2", {"t:X", "t:="}},
    };
    for (const auto& c : cases) {
        auto line = only_line(c.text);
        EXPECT_EQ(line.line_number, 10) << c.text;
        EXPECT_EQ(describe(line.tokens), c.tokens) << c.text;
        EXPECT_FALSE(line.raw_line) << c.text;
    }
}

// The text inside double quotes is data: neither a REM nor the comparison spellings in it
// change the line.
TEST(TextToLines, StringLiteralsAreLeftAlone) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"10 PRINT \"REM\"", {"t:PRINT", "t:\"REM\""}},
        {"10 PRINT \"a rem b\":REM real", {"t:PRINT", "t:\"a rem b\"", "t::", "t:REM", "t:real"}},
        {"10 PRINT \"x\" REM \"y\"", {"t:PRINT", "t:\"x\"", "t:REM", "t:\"y\""}},
        {"10 PRINT \"open REM inside", {"t:PRINT", "t:\"open REM inside"}},
        {"10 PRINT \"A = > B\"", {"t:PRINT", "t:\"A = > B\""}},
        {"10 PRINT \"==>\"", {"t:PRINT", "t:\"==>\""}},
        {"10 PRINT \"< >\";A= <B;\"% ff\"",
         {"t:PRINT", "t:\"< >\"", "t:;", "t:A", "t:<=", "t:B", "t:;", "t:\"% ff\""}},
        {"10 PRINT \"? \";?", {"t:PRINT", "t:\"? \"", "t:;", "t:PRINT"}},
        {"10 PRINT \"open = > x", {"t:PRINT", "t:\"open = > x"}},
    };
    for (const auto& c : cases) {
        auto line = only_line(c.text);
        EXPECT_EQ(describe(line.tokens), c.tokens) << c.text;
    }
    EXPECT_EQ(only_line("10 PRINT \"A = > B\"").to_text(), utf8_to_u32("10 PRINT \"A = > B\""));
}

TEST(TextToLines, LineNumbers) {
    struct Case {
        const char* text;
        std::optional<int64_t> number;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"0010 END", 10, {"t:END"}},
        {"0 END", 0, {"t:END"}},
        {"65536 END", 65536, {"t:END"}},  // listing text is not range-checked
        {"99999999999999999999999 END", std::numeric_limits<int64_t>::max(), {"t:END"}},
        {"\u0661\u0660 END", 10, {"t:END"}},  // Arabic-Indic digits one, zero
        {"10PRINT", std::nullopt, {"i:10", "t:PRINT"}},
        {"10\tPRINT", std::nullopt, {"i:10", "t:PRINT"}},
        {"10\u00a0PRINT", std::nullopt, {"i:10", "t:PRINT"}},
        {"\ufeff10 PRINT", std::nullopt, {"i:10", "t:PRINT"}},
        {"? A", std::nullopt, {"t:?", "t:A"}},
        {"print \"x\"", std::nullopt, {"t:print", "t:\"x\""}},
        {"-10 END", std::nullopt, {"t:-", "i:10", "t:END"}},
        {"1\u00b2 END", std::nullopt, {"i:1", "t:END"}},
        {"10  PRINT", 10, {"t:PRINT"}},
    };
    for (const auto& c : cases) {
        auto line = only_line(c.text);
        EXPECT_EQ(line.line_number, c.number) << c.text;
        EXPECT_EQ(describe(line.tokens), c.tokens) << c.text;
    }
}

TEST(TextToLines, IntegersKeepTheirExactValue) {
    auto line = only_line("10 X=123456789012345678901234567890+%FFFFFFFFFFFFFFFFFFFF");
    ASSERT_EQ(line.tokens.size(), 5u);
    EXPECT_EQ(describe(line.tokens[2]), "i:123456789012345678901234567890");
    EXPECT_EQ(describe(line.tokens[4]), "i:1208925819614629174706175");
    EXPECT_EQ(line.to_text(),
              utf8_to_u32("10 X = 123456789012345678901234567890 + 1208925819614629174706175"));

    // A whole part beyond the largest double reads as infinity, not as an error.
    auto huge = only_line("10 X=" + std::string(400, '9') + ".5");
    ASSERT_EQ(huge.tokens.size(), 3u);
    ASSERT_TRUE(huge.tokens[2].is_double());
    EXPECT_TRUE(std::isinf(huge.tokens[2].double_value()));
    auto tiny = only_line("10 X=." + std::string(400, '0') + "1");
    ASSERT_EQ(tiny.tokens.size(), 3u);
    ASSERT_TRUE(tiny.tokens[2].is_double());
    EXPECT_EQ(tiny.tokens[2].double_value(), 0.0);
}

TEST(TextToLines, LineBoundariesAndBlankLines) {
    EXPECT_TRUE(lines_of("").empty());
    EXPECT_TRUE(lines_of("  \n\t\r\n\u00a0\u3000\n").empty());

    // Every boundary separates; CR LF counts once, so no line is lost or doubled.
    const char* boundaries[] = {"\n", "\r", "\r\n", "\v", "\f", "\x1c", "\x1d",
                                "\x1e", "\u0085", "\u2028", "\u2029"};
    for (const char* b : boundaries) {
        auto lines = lines_of(std::string("10 A") + b + "20 B" + b);
        ASSERT_EQ(lines.size(), 2u) << int(static_cast<unsigned char>(b[0]));
        EXPECT_EQ(lines[0].line_number, 10);
        EXPECT_EQ(lines[1].line_number, 20);
        EXPECT_EQ(describe(lines[1].tokens), std::vector<std::string>{"t:B"});
    }

    // Text order is kept, duplicates and unnumbered lines included.
    auto lines = lines_of("\n  20 B  \r\n\r\n10 A\nPRINT 1\n20 C");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].line_number, 20);
    EXPECT_EQ(lines[1].line_number, 10);
    EXPECT_EQ(lines[2].line_number, std::nullopt);
    EXPECT_EQ(lines[3].line_number, 20);
    EXPECT_EQ(describe(lines[3].tokens), std::vector<std::string>{"t:C"});

    // Malformed or cut-off sequences beside a boundary become U+FFFD each and never take
    // the boundary with them; a boundary's own bytes cut short are no boundary.
    const char* damaged[] = {"10 A\xE2\n20 B", "10 A\xE2\x80\n20 B", "10 A\xC2\r\n20 B", "10 \"\xF0\x9F\x98\r20 B",
                             "10 A\xE2\xC2\x85" "20 B", "10 A\xE2\x80\xE2\x80\xA8" "20 B", "10 A\xC2\xC2\x85" "20 B",
                             "10 A\xE2\x80", "10 A\xC2", "10 A\xE2\x80\xA7" "20 B", "10 A\xC2\x86" "20 B",
                             "\xEF\xBB\xBF" "10 A\x85" "20 B\xFF\xFE", "10 A\xED\xA0\x80\x1c\xC0\xAF" "20 B"};
    for (const char* text : damaged) lines_of(text);
    EXPECT_EQ(listing_of(utf8_text_to_lines("10 PRINT \"A\xE2\x80\n20 B")),
              (std::vector<std::string>{"10 PRINT \"A\uFFFD\uFFFD", "20 B"}));

    // A tab is white space at the ends of a line, but does not end a line number.
    auto tabbed = only_line("\t10 A\t");
    EXPECT_EQ(tabbed.line_number, 10);
    EXPECT_EQ(describe(tabbed.tokens), std::vector<std::string>{"t:A"});
}

TEST(Listing, BlankRules) {
    struct Case {
        const char* typed;
        const char* listed;
    };
    const Case cases[] = {
        {"10", "10 "},
        {"10 print a", "10 print a"},
        {"10 rem  Hello World", "10 REM Hello World"},
        {"10 REM", "10 REM "},
        {"10 ? A;B", "10 PRINT A; B"},
        {"10 PRINT A,B:GOTO 20", "10 PRINT A, B:GOTO 20"},
        {"10 X=A(1,2)", "10 X = A(1, 2)"},
        {"10 X=AB(1)", "10 X = AB (1)"},
        {"10 X=A$(1)+FNA(2)+A1(3)", "10 X = A$(1) + FNA(2) + A1(3)"},
        {"10 PRINT CHR$(65);TAB(5);SPC(2);chr$(66)", "10 PRINT CHR$(65); TAB(5); SPC(2); chr$(66)"},
        {"10 X=FN(1)+PI(2)+7(3)", "10 X = FN (1) + PI (2) + 7 (3)"},
        {"10 GOTO 20:PRINT", "10 GOTO 20:PRINT"},
        {"10 A=-5", "10 A = - 5"},
        {"10 X = 1.50", "10 X = 1.5"},
        {"10 X=.5+2.0", "10 X = 0.5 + 2.0"},
        {"10 X=(1+2)*3", "10 X = (1 + 2) * 3"},
        {"10 IF A = < B THEN 20", "10 IF A <= B THEN 20"},
        {"10 X=1:REM ok", "10 X = 1:REM ok"},
        {"10 REM ?", "10 REM ?"},
        {"10 PRINT \"Čau\";", "10 PRINT \"Čau\";"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(u32_to_utf8(only_line(c.typed).to_text()), c.listed) << c.typed;
}

TEST(Listing, TokenLinesFromOtherSources) {
    struct Case {
        TokenLine tokens;
        const char* listed;
    };
    const Case cases[] = {
        {{}, ""},
        {{U"PRINT", U"A", U";", U"B"}, "PRINT A; B"},
        // The text after REM always gets its blank, even when it starts with a separator.
        {{U"REM", U":)"}, "REM :)"},
        {{U"rem", U""}, "rem "},
        // Empty and blank tokens take no blank on either side.
        {{U"A", U"", U"B"}, "AB"},
        {{U"A", U" ", U"B"}, "A B"},
        {{U"PRINT", Token::integer(BigInt(-3)), U"+", Token::real(-0.0)}, "PRINT -3 + -0.0"},
        {{U"X", U"=", Token::real(1e16)}, "X = 1e+16"},
    };
    for (const auto& c : cases) EXPECT_EQ(u32_to_utf8(detokenize_line(c.tokens)), c.listed);
    EXPECT_EQ(VornixBasicLine(65535, {U"END"}).to_text(), U"65535 END");
    // Written over a buffer that held a longer line, nothing of that line is left.
    std::u32string buffer = U"10 PRINT \"a much longer line than the next\"";
    VornixBasicLine(20, {U"END"}).write_text(buffer);
    EXPECT_EQ(buffer, U"20 END");
    VornixBasicLine(std::nullopt, {U"CLS"}).write_text(buffer);
    EXPECT_EQ(buffer, U"CLS");
}

TEST(GetTokenType, Categories) {
    struct Case {
        Token token;
        const char* type;
    };
    const Case cases[] = {
        {U"print", "COMMAND"},
        {U"?", "COMMAND"},
        {U"RANDOMIZE", "COMMAND"},
        {U"<=", "OPERATOR"},
        {U"and", "OPERATOR"},
        {U"chr$", "FUNCTION"},
        {U"LDE", "FUNCTION"},
        {U"TAB", "FUNCTION"},
        {U"spc", "FUNCTION"},
        {U"PI", "CONSTANTS"},
        {U"FN", "KEYWORD_FUNCTION"},
        {U"ERROR", "UNKNOWN"},
        {Token::integer(BigInt(7)), "NUMBER"},
        {Token::real(0.5), "NUMBER"},
        {U"\"", "STRING"},
        {U"\"abc\"", "STRING"},
        {U"\"abc", "UNKNOWN"},
        {U"FNA", "USER_FUNCTION"},
        {U"fnabc", "USER_FUNCTION"},
        {U"FNŽ", "USER_FUNCTION"},
        {U"FN1", "UNKNOWN"},
        {U"FNA$", "STRING_VAR"},
        {U"A$", "STRING_VAR"},
        {U"A", "NUMERIC_VAR"},
        {U"ž", "NUMERIC_VAR"},
        {U"A1", "NUMERIC_VAR"},
        {U"A²", "NUMERIC_VAR"},
        {U"AB", "UNKNOWN"},
        {U"ABC", "UNKNOWN"},
        {U"1", "UNKNOWN"},
        {U"", "UNKNOWN"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(get_token_type(c.token), c.type) << describe(c.token);
}

}  // namespace
}  // namespace vornix
