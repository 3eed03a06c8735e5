/*
 * Checks the binary form in which BASIC programs are stored, from the exact bytes written to the
 * lines and messages read back. One writer takes lines already turned into bytes and pads its
 * image to 128 bytes here; the other takes parsed program lines and adds no padding. Both put a
 * 0xC2 byte and a two-byte length before records of link, line number, content and a zero byte,
 * the first record being at address 257. The reader collects problems in the content as messages
 * beside the lines it could read. Small helpers convert listings and hexadecimal text, and the
 * round trips at the end send programs through writer and reader together.
 */
#include "basic/program_file.h"

#include <gtest/gtest.h>

#include "tests/basic/hex_bytes.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "basic/errors.h"
#include "basic/line_bytes.h"
#include "basic/program_line.h"
#include "common/text.h"

namespace vornix {
namespace {

// Fills up to size with 0x1A. A longer input would be cut by resize, so size must be at least the
// length of the bytes.
Bytes padded(Bytes bytes, size_t size) {
    bytes.resize(size, 0x1A);
    return bytes;
}

// The map puts lines in number order, and a repeated number keeps the later line. Each row of the
// listing must start with a number, because it is dereferenced without a check.
std::map<int64_t, VornixBasicLine> program_of(const std::string& listing) {
    std::map<int64_t, VornixBasicLine> program;
    for (auto& line : text_to_lines(utf8_to_u32(listing))) program.insert_or_assign(*line.line_number, line);
    return program;
}

// Keeps the order of the vector and any repeated numbers, so comparing this text also checks the
// order in which the reader delivered the lines.
std::string listing_of(const std::vector<VornixBasicLine>& lines) {
    std::string out;
    for (const auto& line : lines) out += u32_to_utf8(line.to_text()) + "\n";
    return out;
}

// Lists in number order, which makes it the reference for files written from the same map.
std::string listing_of(const std::map<int64_t, VornixBasicLine>& program) {
    std::string out;
    for (const auto& [number, line] : program) out += u32_to_utf8(line.to_text()) + "\n";
    return out;
}

std::string fixture(const std::string& name) { return std::string(VORNIX_TEST_DATA_DIR) + "/bas/" + name; }

// Binary mode matters because the padding byte 0x1A ends a text-mode read on Windows. A file that
// cannot be opened gives no bytes, so the comparison using it fails.
Bytes file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------------------------------
// Writers

const char* const PRINT_X_RECORD = "C2 09 00 08 01 0A 00 96 58 00 00 00";
// Holds the same 7-byte record as the image form, with link 0x0108 = 264 = 257 + 7. This form ends
// in four zero bytes and counts 7 + 4 = 11; the image ends in two and counts 9.
const char* const PRINT_X_LINES_FILE = "C2 0B 00 08 01 0A 00 96 58 00 00 00 00 00";

// Each result is compared twice, with bytes spelled out here and with a stored sample file, so the
// literals and the samples also confirm each other.
TEST(ProgramFileWriters, WriteTheMachinesBytesForOneLine) {
    Bytes image = _serialize_tokenized_program_lines({{10, hex("96 58")}});
    EXPECT_EQ(image, padded(hex(PRINT_X_RECORD), 128));
    EXPECT_EQ(image, file_bytes(fixture("print_x_image.bas")));

    Bytes lines = serialize_program_lines(program_of("10 PRINT X"));
    EXPECT_EQ(hex_of(lines), PRINT_X_LINES_FILE);
    EXPECT_EQ(lines, file_bytes(fixture("print_x_lines.bas")));
}

// The image still contains the closing zero link, hence length 2 and the padding. The
// program-lines form writes length 0 and nothing after it.
TEST(ProgramFileWriters, WriteTheEmptyProgram) {
    EXPECT_EQ(_serialize_tokenized_program_lines({}), padded(hex("C2 02 00 00 00"), 128));
    EXPECT_EQ(hex_of(serialize_program_lines({})), "C2 00 00");
}

TEST(ProgramFileWriters, LinkEveryRecordToTheNextInLineOrder) {
    // Lines entered 20 first are written 10 first; each link is the next record's address.
    Bytes file = serialize_program_lines(program_of("20 END\n10 GOTO 20"));
    // The length 0x12 is 18: records of 8 and 6 bytes plus the four closing zeros.
    EXPECT_EQ(hex_of(file), "C2 12 00 "
                            "09 01 0A 00 89 32 30 00 "   // 257: line 10, link 265
                            "0F 01 14 00 80 00 "         // 265: line 20, link 271 (the end)
                            "00 00 00 00");
    // Content bytes are written as given, including the blank 0x20 that the parsed form above does
    // not have. The first record is thus 9 bytes long and its link is 257 + 9 = 266, or 0x010A.
    Bytes image = _serialize_tokenized_program_lines({{10, hex("89 20 32 30")}, {20, hex("80")}});
    EXPECT_EQ(image, padded(hex("C2 11 00 0A 01 0A 00 89 20 32 30 00 10 01 14 00 80 00 00 00"), 128));
    // The same records as views of bytes kept elsewhere give the same file.
    const Bytes goto_20 = hex("89 20 32 30"), end = hex("80");
    // The views only refer to goto_20 and end, so both must outlive the call.
    EXPECT_EQ(_serialize_tokenized_program_line_views({{10, goto_20}, {20, end}}), image);
    EXPECT_THROW(_serialize_tokenized_program_line_views({{65536, end}}), OverflowError);
}

// Covers the choice between the two forms: the image is used when the flag is set and the image
// has lines, and the program lines in the remaining cases.
TEST(ProgramFileWriters, ChooseTheImageOnlyWhileItIsValidAndReadable) {
    auto program = program_of("10 PRINT X");
    // The image is passed as a function, so producing it can fail inside serialize_program. The
    // ValueError from broken_image then leads to the program-lines form and does not reach the
    // caller.
    auto image = [] { return TokenizedProgramLines{{10, hex("96 58")}}; };
    auto empty_image = [] { return TokenizedProgramLines{}; };
    auto broken_image = []() -> TokenizedProgramLines { throw ValueError("broken"); };

    EXPECT_EQ(serialize_program(true, image, program), padded(hex(PRINT_X_RECORD), 128));
    // With the flag off, even a usable image is ignored.
    EXPECT_EQ(hex_of(serialize_program(false, image, program)), PRINT_X_LINES_FILE);
    EXPECT_EQ(hex_of(serialize_program(true, empty_image, program)), PRINT_X_LINES_FILE);
    EXPECT_EQ(hex_of(serialize_program(true, broken_image, program)), PRINT_X_LINES_FILE);
    EXPECT_EQ(hex_of(serialize_program(true, empty_image, {})), "C2 00 00");
    // The flag decides, not the program lines: a valid image is written even with no lines.
    EXPECT_EQ(serialize_program(true, image, {}), padded(hex(PRINT_X_RECORD), 128));
}

TEST(ProgramFileWriters, RefuseNumbersBeyondSixteenBits) {
    EXPECT_EQ(hex_of(_le16(65535)), "FF FF");
    // The low byte comes first: 258 is 0x0102 and is written as 02 01.
    EXPECT_EQ(hex_of(_le16(258)), "02 01");
    // Values outside 0 to 65535 throw instead of wrapping; 65536 would otherwise be stored as 0
    // and give a wrong link or line number.
    EXPECT_THROW(_le16(65536), OverflowError);
    EXPECT_THROW(_le16(-1), OverflowError);

    EXPECT_THROW(_serialize_tokenized_program_lines({{65536, hex("80")}}), OverflowError);
    // The limit holds for both writers, and 65535 is the last line number that can be stored.
    EXPECT_THROW(serialize_program_lines(program_of("65536 END")), OverflowError);
    EXPECT_NO_THROW(serialize_program_lines(program_of("65535 END")));

    // Records of 65278 bytes end at address 65535; one byte more does not fit.
    auto records_of = [](size_t total) {
        // Builds records whose sizes add up to exactly total. Each costs 5 bytes beyond its
        // content: two for the link, two for the number and one for the final zero. total must be
        // 0 or at least 5, or size - 5 would wrap around.
        TokenizedProgramLines lines;
        while (total > 0) {
            size_t size = std::min<size_t>(total, 1000);
            // A remainder of 1 to 4 bytes could not hold a record, so this one is shortened to
            // leave exactly 5. For 1003 the sizes become 998 and 5 instead of 1000 and 3.
            if (total - size < 5 && total - size > 0) size = total - 5;
            lines.push_back({static_cast<int64_t>(lines.size()), Bytes(size - 5, 0x41)});
            total -= size;
        }
        return lines;
    };
    EXPECT_NO_THROW(_serialize_tokenized_program_lines(records_of(65278)));
    EXPECT_THROW(_serialize_tokenized_program_lines(records_of(65279)), OverflowError);
}

// ---------------------------------------------------------------------------------------
// Reader

struct ReadCase {
    // Shown when a comparison fails, since all cases run in one loop within one test.
    const char* name;
    std::string file;                 // hexadecimal bytes
    std::string listing;              // the lines read, one per row
    // Compared as a whole list, so a missing, additional or reordered message fails the case.
    std::vector<std::string> errors;  // the messages, in order
};

// Feeds handmade files to the reader and checks lines and messages together, because a damaged
// line is often still delivered in part.
TEST(ProgramFileReader, ReportsEveryProblemOfTheContent) {
    const std::string header =
        "Error: This is not a valid Vornix BASIC file. Header ID byte is %s, expected 0xC2.";
    // Puts the byte found into the message. An empty file has no such byte, which is why its case
    // passes a bare "0x".
    auto header_error = [&](const std::string& actual) {
        std::string text = header;
        return text.replace(text.find("%s"), 2, actual);
    };
    // A link is trusted only if it points forward within the program part; otherwise the line ends
    // at its next zero byte. In the trusted case, link 0x0108 makes the record end at address 264,
    // so 41 is the byte where the zero should be: it is reported and left out, giving "PRINT X".
    // When the last line has neither a usable link nor a zero byte, everything up to the end
    // belongs to it, giving "PRINT XA". Unsupported commands are reported once per line, after all
    // decoding messages.
    const std::vector<ReadCase> cases = {
        {"empty file", "", "", {header_error("0x")}},
        {"wrong header", "41 0B 00 08 01 0A 00 96 58 00 00 00", "", {header_error("0x41")}},
        {"header of one byte", "C2", "", {"Error: Incomplete file header, cannot continue."}},
        {"header of two bytes", "C2 05", "", {"Error: Incomplete file header, cannot continue."}},
        {"empty program", "C2 00 00", "", {}},
        {"program-lines writer", PRINT_X_LINES_FILE, "10 PRINT X\n", {}},
        {"image writer, padding never read", hex_of(padded(hex(PRINT_X_RECORD), 128)), "10 PRINT X\n", {}},
        {"unpadded image", PRINT_X_RECORD, "10 PRINT X\n", {}},
        {"trailing bytes after the program part", std::string(PRINT_X_RECORD) + " 08 01 14 00 80 00",
         "10 PRINT X\n", {}},
        {"length beyond the bytes present", "C2 40 00 08 01 0A 00 96 58 00", "10 PRINT X\n",
         {"Warning: Unexpected end of file or corrupted data."}},
        {"first link 0", "C2 0B 00 00 00 0A 00 96 58 00 00 00 00 00", "", {}},
        {"backward link: the line ends at its 0x00", "C2 0E 00 01 00 0A 00 96 00 0D 01 14 00 80 00 00 00",
         "10 PRINT\n20 END\n", {}},
        {"link past the program part", "C2 0E 00 FF FF 0A 00 96 00 0D 01 14 00 80 00 00 00",
         "10 PRINT\n20 END\n", {}},
        {"trusted link without the terminator before it", "C2 09 00 08 01 0A 00 96 58 41 00 00",
         "10 PRINT X\n", {"Error on line 10: Missing terminating null byte."}},
        {"last line without any terminator", "C2 07 00 FF FF 1E 00 96 58 41", "30 PRINT XA\n",
         {"Error on line 30: Missing terminating null byte."}},
        {"cut short constant", "C2 09 00 08 01 0A 00 96 0E 00 00 00", "10 PRINT\n",
         {"Error on line 10: Incomplete data for short constant."}},
        {"cut int constant", "C2 0A 00 09 01 0A 00 96 0F 01 00 00 00", "10 PRINT\n",
         {"Error on line 10: Incomplete data for int constant."}},
        {"cut float constant, exponent 0", "C2 0D 00 0C 01 0A 00 96 1C 00 00 00 00 00 00 00", "10 PRINT\n",
         {"Error on line 10: Incomplete data for float constant."}},
        {"cut constant inside DATA items", "C2 0B 00 0A 01 0A 00 84 31 2C 0F 00 00 00", "10 DATA 1,\n",
         {"Error on line 10: Incomplete data for int constant."}},
        {"float constant", "C2 0E 00 0D 01 0A 00 96 1C 81 00 00 00 40 00 00 00", "10 PRINT 0.5\n", {}},
        {"unterminated string", "C2 0B 00 0A 01 1E 00 96 22 41 42 00 00 00", "30 PRINT \"AB\n",
         {"Error on line 30: Unterminated string."}},
        {"unknown token code", "C2 09 00 08 01 14 00 EC 41 00 00 00", "20 A\n",
         {"Error on line 20: Unknown token code 0xEC."}},
        {"unsupported first statement, reported once", "C2 0C 00 0B 01 28 00 A3 41 3A A3 42 00 00 00",
         "40 LPRINT A:LPRINT B\n", {"Unsupported command on line 40"}},
        {"unsupported second statement", "C2 0C 00 0B 01 0A 00 96 41 3A A3 42 00 00 00",
         "10 PRINT A:LPRINT B\n", {"Unsupported command on line 10"}},
        {"a number leaves the statement start", "C2 0A 00 09 01 0A 00 0E 05 B6 00 00 00", "10 5 ERROR\n",
         {"Unsupported command on line 10"}},
        {"ERROR after ON is no statement", "C2 0B 00 0A 01 0A 00 92 B6 89 31 00 00 00", "10 ON ERROR GOTO 1\n",
         {}},
        {"decoding messages come first, unsupported commands last",
         "C2 0E 00 07 01 0A 00 A3 00 0D 01 14 00 EC 00 00 00", "10 LPRINT\n20 \n",
         {"Error on line 20: Unknown token code 0xEC.", "Unsupported command on line 10"}},
        {"lines in file order, repeated numbers kept",
         "C2 0E 00 07 01 14 00 80 00 0D 01 0A 00 80 00 00 00", "20 END\n10 END\n", {}},
    };
    for (const auto& c : cases) {
        ParsedProgramFile parsed = parse_bas_bytes(hex(c.file));
        EXPECT_EQ(listing_of(parsed.lines_list), c.listing) << c.name;
        EXPECT_EQ(parsed.parsing_errors, c.errors) << c.name;
    }
}

// raw_line holds the content alone, without link, number or final zero. The blank 0x20 must
// remain, although a listing would not show whether it was stored.
TEST(ProgramFileReader, KeepsEachLinesBytes) {
    ParsedProgramFile parsed = parse_bas_bytes(hex("C2 10 00 09 01 0A 00 96 20 58 00 0F 01 14 00 8F 00 00 00"));
    ASSERT_EQ(parsed.lines_list.size(), 2u);
    EXPECT_EQ(parsed.lines_list[0].raw_line, hex("96 20 58"));
    EXPECT_EQ(parsed.lines_list[1].raw_line, hex("8F"));
    EXPECT_EQ(parsed.lines_list[1].line_number, 20);
}

// A file that cannot be opened throws, unlike bad content, which ends up in parsing_errors.
TEST(ProgramFileReader, ReadsFilesFromDisk) {
    ParsedProgramFile parsed = parse_bas_file(fixture("print_x_image.bas"));
    EXPECT_EQ(listing_of(parsed.lines_list), "10 PRINT X\n");
    EXPECT_TRUE(parsed.parsing_errors.empty());
    EXPECT_THROW(parse_bas_file(fixture("no_such_file.bas")), std::runtime_error);
}

// ---------------------------------------------------------------------------------------
// Round trips

// Every keyword and function word a listing can produce ("%" cannot: a listing reads it
// only as the prefix of a hexadecimal number), strings with Czech letters and REM text.
const char* const EVERY_KEYWORD = R"(10 REM Příliš žluťoučký kůň úpěl ďábelské ódy: a, b
20 PRINT "Čas běží"; TAB(5); SPC(2); CHR$(65), A$
30 INPUT "Jméno"; N$
40 DIM A(10), B$(3, 3)
50 FOR I = 1 TO 10 STEP 2: NEXT I
60 IF A <= B AND C >= D OR NOT E <> F THEN GOTO 100 ELSE GOSUB 200
70 LET X = - 5 + 2 * 3 / 4 ^ 2 - %FF
80 DATA 1, 2.5, "Šíp"
90 READ A, B, C$: RESTORE
100 ON ERROR GOTO 300: OFF ERROR
110 DEF FNA(X) = X * PI + EU
120 X = FN A + FNA(1)
130 POKE 100, 5: OUT 1, 2: PRINT PEEK(100); PEEK$(1); INP(1); INP$(1); KEY$
140 SOUND 1, 2: BEEP: CLICK: PITCH 5: SAY "Ahoj": CURSOR 1, 2: MODE 1
150 X = SGN(X) + INT(X) + ABS(X) + RAD(X) + DEG(X) + SQR(X) + RND(1) + LOG(X) + LGD(X)
160 X = EXP(X) + COS(X) + SIN(X) + TAN(X) + ATN(X) + LEN(A$) + VAL(A$) + ASC(A$) + DEC("FF")
170 PRINT STR$(X); HEX$(X); LEFT$(A$, 1); RIGHT$(A$, 1); MID$(A$, 1, 2); TIME$; DATE$
180 PRINT DVM(1); TIC(1); TIF(1); TEC(1); TEF(1); POS(1); XPOS; YPOS
190 CLEAR: CONT: LIST 10 - 20: EDIT 10: RENUM: DIR: ERASE A: NEW
200 LOAD "PROG": SAVE "PROG": RUN: STOP: END: RETURN
210 FORMAT: SETFORMAT: FREE: SYSTEM: LPRINT: LLIST: CALL 100: EXIT
220 RANDOMIZE: PRINT 1.5; 0.25; 123456789012345678901234567890
)";

// Sends the keyword program through both writers and expects the same listing from each.
TEST(ProgramFileRoundTrip, ListingSurvivesTheFileUnchanged) {
    auto program = program_of(EVERY_KEYWORD);
    // The reference is the listing of the parsed program and not the source text, so spacing that
    // parsing normalizes does not count as a difference.
    std::string typed = listing_of(program);

    ParsedProgramFile from_lines = parse_bas_bytes(serialize_program_lines(program));
    EXPECT_EQ(listing_of(from_lines.lines_list), typed);
    EXPECT_EQ(from_lines.parsing_errors, std::vector<std::string>{"Unsupported command on line 210"});

    // The image writer's file gives back every line's bytes unchanged, every link trusted.
    TokenizedProgramLines records;
    // The bytes come from the same tokens as the listing, so they can serve as the expected
    // raw_line of every line read back.
    for (const auto& [number, line] : program) records.push_back({number, _tokenize_line_tokens_to_bytes(line.tokens)});
    ParsedProgramFile from_image = parse_bas_bytes(_serialize_tokenized_program_lines(records));
    EXPECT_EQ(listing_of(from_image.lines_list), typed);
    // Stops the test on a size mismatch, because the loop indexes both lists with the same k.
    ASSERT_EQ(from_image.lines_list.size(), records.size());
    for (size_t k = 0; k < records.size(); ++k) {
        EXPECT_EQ(from_image.lines_list[k].line_number, records[k].first);
        EXPECT_EQ(from_image.lines_list[k].raw_line, records[k].second);
    }
}

// The DATA items of one line as the DATA reader collects them: each item's tokens joined,
// stripped, then a quoted text, a number or a plain text (written n:..., s:...).
std::vector<std::string> data_values(const VornixBasicLine& line) {
    std::vector<std::string> values;
    // The word is compared in upper case, so "70 data -1" counts as a DATA line. Other lines give
    // no values.
    if (line.tokens.empty() || line.tokens[0].upper() != U"DATA") return values;
    std::u32string item;
    bool has_tokens = false;
    auto flush = [&] {
        // An item without tokens is dropped, so "1,,2" yields two values and no empty text between
        // them.
        if (!has_tokens) return;
        std::string text = u32_to_utf8(strip(item));
        // Both ends must be quotes: "A"B begins with one but ends in B, and so remains plain text
        // with its quotes.
        if (text.size() >= 1 && text.front() == '"' && text.back() == '"') {
            // A single quote character is both front and back; the size check keeps substr from
            // being asked for a length of 1 - 2.
            values.push_back("s:" + (text.size() >= 2 ? text.substr(1, text.size() - 2) : ""));
        } else {
            char* end = nullptr;
            // strtod also accepts words such as inf and hexadecimal forms, so the characters are
            // checked first to keep those items as text.
            bool plain = text.find_first_not_of("0123456789+-.eE") == std::string::npos;
            double v = plain && !text.empty() ? std::strtod(text.c_str(), &end) : 0.0;
            // The whole item must have been consumed. "1+2" passes the character check, but strtod
            // stops at the plus sign, so it stays text.
            if (plain && end && *end == '\0') values.push_back("n:" + number_text(v));
            else values.push_back("s:" + text);
        }
        item.clear();
        has_tokens = false;
    };
    for (size_t k = 1; k < line.tokens.size(); ++k) {
        const Token& t = line.tokens[k];
        // Only a comma token ends an item. A comma inside quotes belongs to its string token, as
        // the value s:A,B in the next test shows.
        if (t.is_text() && t.text() == U",") {
            flush();
        } else {
            item += t.to_text();
            has_tokens = true;
        }
    }
    // The last item has no comma after it and would be lost without this call.
    flush();
    return values;
}

// Storing may change how an item is spelled but not its value, so values are compared before and
// after instead of the source text.
TEST(ProgramFileRoundTrip, DataLinesKeepTheirValues) {
    const char* const program_text = R"(10 DATA - 5, + 3, 1.5E-7, -.5E+2, 1E3, "A,B", "x:y"
20 DATA 1, 2: PRINT X
30 DATA "Čas" , - 2.5 : PRINT "ok": DATA 7
40 DATA HELLO WORLD, PRINT, ABS(-1), 2.0, %FF, 0.00001
50 DATA 1,,2, ,3
60 DATA "A"B, "", " spaced "
70 data -1
)";
    auto program = program_of(program_text);
    std::vector<std::vector<std::string>> before;
    for (const auto& [number, line] : program) before.push_back(data_values(line));
    // Pins the first line to literal values. Without it, a fault in data_values would affect both
    // sides of the later comparisons equally and go unnoticed.
    ASSERT_EQ(before[0], (std::vector<std::string>{"n:-5.0", "n:3.0", "n:1.5e-07", "n:-50.0", "n:1000.0",
                                                   "s:A,B", "s:x:y"}));

    auto after_of = [](const std::vector<VornixBasicLine>& lines) {
        std::vector<std::vector<std::string>> values;
        for (const auto& line : lines) values.push_back(data_values(line));
        return values;
    };
    ParsedProgramFile from_lines = parse_bas_bytes(serialize_program_lines(program));
    EXPECT_TRUE(from_lines.parsing_errors.empty());
    EXPECT_EQ(after_of(from_lines.lines_list), before);

    // Takes each line to bytes and straight back to tokens, which tests the conversion without
    // links, lengths or the file reader.
    std::vector<VornixBasicLine> from_image;
    for (const auto& [number, line] : program)
        from_image.emplace_back(number, _detokenize_line_bytes_to_tokens(_tokenize_line_tokens_to_bytes(line.tokens)));
    EXPECT_EQ(after_of(from_image), before);

    // The listing shows the items as the machine stores them.
    EXPECT_EQ(u32_to_utf8(from_lines.lines_list[0].to_text()),
              "10 DATA -5, +3, 1.5E-7, -0.5E+2, 1E3, \"A,B\", \"x:y\"");
    EXPECT_EQ(u32_to_utf8(from_lines.lines_list[2].to_text()), "30 DATA \"Čas\", -2.5:PRINT \"ok\":DATA 7");
}

// Nothing is asserted about the damaged files themselves: the test passes if the reader returns
// from every call without throwing or crashing.
TEST(ProgramFileReader, SurvivesArbitraryBytes) {
    // The fixed seed repeats the same files on every run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes valid = serialize_program_lines(program_of(EVERY_KEYWORD));
    // Confirms that the undamaged file can be read; otherwise the rounds below would only exercise
    // early exits.
    ASSERT_FALSE(parse_bas_bytes(valid).lines_list.empty());
    for (int round = 0; round < 3000; ++round) {
        // A valid file with a few bytes changed, cut at a random length.
        Bytes file = valid;
        // Dividing by 256 keeps the index inside the file, since the byte is at most 255, and
        // spreads the changes over its length.
        for (int k = 0; k < 4; ++k) file[static_cast<size_t>(byte(random)) * file.size() / 256] = static_cast<unsigned char>(byte(random));
        // Dividing by 255 covers both extremes: a byte of 0 leaves an empty file and 255 keeps the
        // full length.
        file.resize(static_cast<size_t>(byte(random)) * file.size() / 255);
        (void)parse_bas_bytes(file);
        // And pure noise behind a valid header.
        Bytes noise{0xC2, static_cast<unsigned char>(byte(random)), static_cast<unsigned char>(byte(random))};
        // Adds 0 to 255 bytes independently of the random length field, so the stated length can
        // be shorter or longer than what follows.
        for (int k = byte(random); k > 0; --k) noise.push_back(static_cast<unsigned char>(byte(random)));
        (void)parse_bas_bytes(noise);
    }
}

}  // namespace
}  // namespace vornix
