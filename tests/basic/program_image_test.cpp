/*
 * Checks how a BASIC program is kept as a byte image in the memory map, and how the interpreter
 * and that image follow each other. load_program lays the lines from address 257 as linked
 * records: a two-byte link to the next record, a two-byte line number, the line bytes and a 0x00,
 * with 00 00 after the last record; both numbers are stored low byte first. In the other
 * direction, a byte poked into the image marks it dirty, and a refresh rebuilds the program lines
 * from memory. Saving takes the image while it is valid and readable, otherwise the program lines.
 * The valid flag, the dirty flag and the exclusive end address tie these paths together, so the
 * tests check them next to the bytes.
 */
#include <gtest/gtest.h>

#include "tests/basic/hex_bytes.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "basic/errors.h"
#include "basic/line_bytes.h"
#include "basic/memory_map.h"
#include "basic/program_file.h"
#include "basic/program_line.h"
#include "test_interpreter.h"
#include "common/text.h"

namespace vornix {
namespace {

std::vector<VornixBasicLine> lines_of(const std::string& listing) {
    return text_to_lines(utf8_to_u32(listing));
}

// The map iterates in ascending line number and holds one entry per number, so the result shows
// the program in order, whatever order the records had in memory.
std::string listing_of(const std::map<int64_t, VornixBasicLine>& program) {
    std::string out;
    for (const auto& [number, line] : program) out += u32_to_utf8(line.to_text()) + "\n";
    return out;
}

// "10 PRINT X" as typed: the encoder writes a blank between PRINT and X.
constexpr const char* PRINT_X_IMAGE = "09 01 0A 00 96 20 58 00 00 00";

// Members are built in declaration order, and that order matters: path_ feeds memory_, and
// options() hands the address of memory_ to interpreter_. The comma expression removes a file left
// by an earlier run before MemoryMap receives the path.
class ProgramImage : public ::testing::Test {
protected:
    ProgramImage()
        : path_(::testing::TempDir() + "program_image_test_ram.dat"),
          memory_((std::remove(path_.c_str()), path_)),
          interpreter_(options()) {}

    InterpreterOptions options() {
        InterpreterOptions o;
        o.memory_map = &memory_;
        // The lambda captures only this, because editor_updates_ is declared after interpreter_
        // and is not yet initialized when options() runs. It counts how often the editor is told
        // of rebuilt lines.
        o.update_editor_callback = [this] { ++editor_updates_; };
        return o;
    }

    std::string cells(int64_t from, size_t count) const {
        Bytes bytes;
        for (size_t i = 0; i < count; ++i) bytes.push_back(static_cast<unsigned char>(memory_.peek(from + i)));
        return hex_of(bytes);
    }

    // Writes straight to the memory map, so the interpreter's dirty flag stays as it was. Tests
    // use this to change bytes without starting a refresh.
    void lay(int64_t at, const std::string& bytes) {
        for (unsigned char b : hex(bytes)) memory_.poke(at++, b);
    }

    // What the POKE statement does after writing a byte.
    bool poke_as_basic(int64_t address, int64_t value) {
        memory_.poke(address, value);
        // The byte is written in either case; an address outside the image only skips the marking
        // and the refresh. Without a valid image no address counts as inside, so this also returns
        // false after a reset. A true result means the program lines were rebuilt.
        if (!interpreter_._is_program_ram_address(address)) return false;
        interpreter_._program_ram_dirty = true;
        return interpreter_._refresh_program_lines_from_memory_if_needed(true);
    }

    // The state without an image has all three parts cleared together; a leftover end address or
    // dirty flag would let a later POKE act on a program that is gone.
    void expect_no_image() const {
        EXPECT_FALSE(interpreter_._program_ram_valid);
        EXPECT_FALSE(interpreter_._program_ram_dirty);
        EXPECT_FALSE(interpreter_._program_ram_end_exclusive.has_value());
    }

    std::string path_;
    MemoryMap memory_;
    TestInterpreter interpreter_;
    int editor_updates_ = 0;
};

TEST_F(ProgramImage, TypedLineIsLaidAtTheBaseWithLinkToTheEndMarker) {
    interpreter_.load_program(lines_of("10 PRINT X"));
    EXPECT_EQ(cells(257, 10), PRINT_X_IMAGE);
    EXPECT_TRUE(interpreter_._program_ram_valid);
    EXPECT_FALSE(interpreter_._program_ram_dirty);
    // The image takes ten bytes, an eight-byte record and the two-byte end marker, so the
    // exclusive end is 257 + 10 = 267. The link holds 265, the address of the marker.
    EXPECT_EQ(interpreter_._program_ram_end_exclusive, 267);
    EXPECT_EQ(interpreter_._peek16(257), 265);

    // The range is half open: both bytes of the end marker (265 and 266) belong to the image, 267
    // does not.
    EXPECT_FALSE(interpreter_._is_program_ram_address(256));
    EXPECT_TRUE(interpreter_._is_program_ram_address(257));
    EXPECT_TRUE(interpreter_._is_program_ram_address(266));
    EXPECT_FALSE(interpreter_._is_program_ram_address(267));
    EXPECT_EQ(memory_.peek(256), 0);
}

TEST_F(ProgramImage, LinesAreLaidInAscendingOrderAndReadBackAsWritten) {
    interpreter_.load_program(lines_of("20 END\n10 GOTO 20"));
    // 10: 89 20 32 30 (9 bytes of record at 257), 20: 80 (6 bytes at 266), end at 272.
    EXPECT_EQ(cells(257, 17), "0A 01 0A 00 89 20 32 30 00 10 01 14 00 80 00 00 00");
    EXPECT_EQ(interpreter_._program_ram_end_exclusive, 274);

    TokenizedProgramLines expected{{10, hex("89 20 32 30")}, {20, hex("80")}};
    EXPECT_EQ(interpreter_._read_tokenized_program_from_memory(), expected);
}

TEST_F(ProgramImage, LineFromAFileKeepsItsOwnBytes) {
    // The file's line bytes have no blank after PRINT, unlike the encoder's.
    ParsedProgramFile file = parse_bas_bytes(hex("C2 0B 00 08 01 0A 00 96 58 00 00 00 00 00"));
    ASSERT_TRUE(file.parsing_errors.empty());
    interpreter_.load_program(file.lines_list);
    // Without the blank the record is seven bytes, so the link is 257 + 7 = 264 (08 01) and the
    // image ends one byte earlier than for the typed line.
    EXPECT_EQ(cells(257, 9), "08 01 0A 00 96 58 00 00 00");
    EXPECT_EQ(interpreter_._program_ram_end_exclusive, 266);
}

TEST_F(ProgramImage, RewriteLeavesTheBytesAfterAShorterImage) {
    interpreter_.load_program(lines_of("10 PRINT X\n20 PRINT Y"));
    interpreter_.load_program(lines_of("10 END"));
    // The new record covers 257 to 262 and its end marker 263 and 264, which overwrites the tail
    // of the old first record. The old second record starts at 265 and is left whole, but no link
    // leads to it any more.
    EXPECT_EQ(cells(257, 8), "07 01 0A 00 80 00 00 00");
    EXPECT_EQ(interpreter_._program_ram_end_exclusive, 265);
    // The rest of the longer image stays in memory, out of the address range.
    EXPECT_EQ(cells(265, 3), "11 01 14");
    EXPECT_FALSE(interpreter_._is_program_ram_address(265));
}

TEST_F(ProgramImage, WithoutMemoryNothingHappens) {
    TestInterpreter no_memory;
    no_memory.load_program(lines_of("10 PRINT X"));
    EXPECT_FALSE(no_memory._program_ram_valid);
    EXPECT_TRUE(no_memory._read_tokenized_program_from_memory().empty());
    EXPECT_FALSE(no_memory._is_program_ram_address(257));
    // Bytes made from the program lines differ from the image form: there is no 0x20 after PRINT,
    // so the link is 264 instead of 265.
    EXPECT_EQ(hex_of(no_memory.serialize_program()), "C2 0B 00 08 01 0A 00 96 58 00 00 00 00 00");
}

// --- Size limit ---

VornixBasicLine line_with_bytes(int64_t number, size_t size) {
    // Giving the raw bytes with no tokens fixes the record size at size + 5, two bytes each for
    // link and number and one for the terminator, independent of how the encoder would space a
    // line.
    return VornixBasicLine(number, {}, Bytes(size, 0x41));
}

TEST_F(ProgramImage, RecordsOf65277BytesFitWithTheEndMarkerAt65535) {
    // Non-zero bytes are put where the terminator and end marker will go, so the zeros found later
    // must have been written by load_program.
    lay(65533, "11 22 33");
    interpreter_.load_program({line_with_bytes(1, 65277 - 5)});
    // The link is 257 + 65277 = 65534 (FE FF), which leaves exactly the last two addresses for the
    // end marker.
    EXPECT_EQ(cells(257, 5), "FE FF 01 00 41");
    EXPECT_EQ(cells(65532, 4), "41 00 00 00");
    EXPECT_EQ(interpreter_._program_ram_end_exclusive, 65536);
    EXPECT_TRUE(interpreter_._is_program_ram_address(65535));
    ASSERT_EQ(interpreter_._read_tokenized_program_from_memory().size(), 1u);
}

TEST_F(ProgramImage, TooLargeProgramWritesNothingAndDropsTheStaleImage) {
    interpreter_.load_program(lines_of("10 PRINT X"));
    lay(65535, "77");
    // The records take 40005 and 25273 bytes, 65278 together, one more than fits. Neither is too
    // large alone, so the limit has to be applied to the sum.
    std::vector<VornixBasicLine> too_large{line_with_bytes(1, 40000), line_with_bytes(2, 65278 - 10 - 40000)};
    try {
        interpreter_.load_program(too_large);
        FAIL() << "no error";
    } catch (const ValueError& e) {
        EXPECT_EQ(e.message(), "Program is too large to fit into memory map at address 257.");
        EXPECT_STREQ(e.kind(), "ValueError");
    }
    // The old image is still complete, so the size is checked before the first byte is written.
    EXPECT_EQ(cells(257, 10), PRINT_X_IMAGE);
    EXPECT_EQ(memory_.peek(65535), 0x77);
    // The program lines hold the new program; the old image must neither be saved in its
    // place nor revived by a POKE into it.
    EXPECT_EQ(interpreter_.program_lines.size(), 2u);
    expect_no_image();
    EXPECT_FALSE(poke_as_basic(262, 0x41));
    EXPECT_EQ(interpreter_.program_lines.size(), 2u);
}

TEST_F(ProgramImage, LineNumberPast16BitsIsAnOverflowErrorAndWritesNothing) {
    interpreter_.load_program(lines_of("10 PRINT X"));
    EXPECT_THROW(interpreter_.load_program(lines_of("5 END\n65536 END")), OverflowError);
    EXPECT_EQ(cells(257, 10), PRINT_X_IMAGE);
    expect_no_image();

    interpreter_.load_program(lines_of("65535 END"));
    EXPECT_EQ(cells(257, 8), "07 01 FF FF 80 00 00 00");
}

TEST_F(ProgramImage, ProgramWithoutLinesLeavesMemoryAndMarksNoImage) {
    interpreter_.load_program(lines_of("10 PRINT X"));
    // An empty program does not lay a bare end marker; the old bytes stay and only the state is
    // cleared.
    interpreter_.load_program({});
    EXPECT_EQ(cells(257, 10), PRINT_X_IMAGE);
    expect_no_image();
    // The deleted program is not saved from the old image, nor brought back by POKE.
    EXPECT_EQ(hex_of(interpreter_.serialize_program()), "C2 00 00");
    EXPECT_FALSE(poke_as_basic(262, 0x41));
    EXPECT_TRUE(interpreter_.program_lines.empty());
}

TEST_F(ProgramImage, ResetReturnsToNoImageButKeepsTheBytes) {
    interpreter_.load_program(lines_of("10 PRINT X"));
    interpreter_.reset();
    expect_no_image();
    EXPECT_FALSE(interpreter_._is_program_ram_address(257));
    EXPECT_EQ(cells(257, 10), PRINT_X_IMAGE);
}

// --- Reading a chain laid by hand ---

struct ChainCase {
    const char* name;
    std::vector<std::pair<int64_t, std::string>> cells;  // (address, bytes)
    TokenizedProgramLines expected;
};

// A chain that loops yields no lines at all, even those read before the loop was met. In the case
// 04 01 01 01 01 the link 260 points at the number's high byte; 260 and 261 hold 01 01, which
// leads back to 257. A record needs four header bytes, so 65532 is the highest address the walk
// can go on to, while the line that held a higher link is kept.
TEST_F(ProgramImage, ReaderFollowsTheLinksAndStopsOnEveryBrokenChain) {
    const std::vector<ChainCase> cases = {
        {"first link 0", {{257, "00 00 0A 00 96"}}, {}},
        {"link to itself", {{257, "01 01 0A 00 96 00"}}, {}},
        {"two records in a loop", {{257, "07 01 0A 00 41 00 01 01 14 00 42 00"}}, {}},
        {"link into its own record that leads back", {{257, "04 01 01 01 01"}}, {}},
        {"loop through a later record", {{257, "00 10 0A 00 41 00"}, {4096, "01 01 14 00 42 00"}}, {}},
        // A line ends at its link when that comes first, so a line whose link points back
        // reads as empty; the walk still goes on at the record it names.
        {"backward link that does not loop",
         {{257, "D0 07 0A 00 41 00"}, {2000, "58 02 14 00 42 00"}, {600, "BC 02 1E 00 43 00"}, {700, "00 00"}},
         {{10, hex("41")}, {20, {}}, {30, hex("43")}}},
        {"line ends at its link without a terminator",
         {{257, "07 01 0A 00 41 42 0D 01 14 00 43 00 00 00"}},
         {{10, hex("41 42")}, {20, hex("43")}}},
        {"a 0x00 inside a line ends it; the link still finds the next record",
         {{257, "0A 01 0A 00 41 00 42 43 00 0F 01 14 00 44 00 00 00"}},
         {{10, hex("41")}, {20, hex("44")}}},
        {"link above 65532 ends the walk after that line", {{257, "FE FF 0A 00 41 00"}, {65534, "05 01"}},
         {{10, hex("41")}}},
        {"link into the line's own number gives an empty line, the next record read there",
         {{257, "04 01 0A 00 00 00"}},
         {{10, {}}}},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        memory_.clear();
        for (const auto& [at, bytes] : c.cells) lay(at, bytes);
        // No program has been loaded in this test, so the reader works from the memory bytes alone
        // and does not need a valid image.
        EXPECT_EQ(interpreter_._read_tokenized_program_from_memory(), c.expected);
    }
}

TEST_F(ProgramImage, LoopOverLongLinesEndsQuicklyWithNoLines) {
    // Two records whose lines span most of memory and link to each other: read again and
    // again, they would collect gigabytes before the line count ended the walk.
    lay(257, "60 EA 0A 00");
    // With no 0x00 in between, the first line runs from 261 up to its link at 60000, so one pass
    // over it collects 59739 bytes.
    for (int64_t at = 261; at < 60000; ++at) memory_.poke(at, 0x41);
    lay(60000, "01 01 14 00");

    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(interpreter_._read_tokenized_program_from_memory().empty());
    // A hang guard only: the walk that kept re-reading would not end for hours.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120));
}

// --- Refresh after POKE ---

TEST_F(ProgramImage, PokeIntoTheImageRebuildsTheLinesWithoutRewritingIt) {
    interpreter_.load_program(lines_of("10 PRINT X"));
    // The record starts at 257, so the line bytes start at 261: 0x96 for PRINT, then the blank at
    // 262. Replacing it with 65 (A) joins it to the X, and the name becomes AX.
    EXPECT_TRUE(poke_as_basic(262, 65));  // the blank between PRINT and X

    const VornixBasicLine& line = interpreter_.program_lines.at(10);
    EXPECT_EQ(line.tokens, (TokenLine{U"PRINT", U"AX"}));
    // The rebuilt line keeps the bytes it was read from. Encoding its tokens again would put a
    // blank after PRINT, and the next write would then shift the image the program had just poked.
    EXPECT_EQ(line.raw_line, hex("96 41 58"));
    EXPECT_EQ(listing_of(interpreter_.program_lines), "10 PRINT AX\n");
    EXPECT_EQ(editor_updates_, 1);
    EXPECT_FALSE(interpreter_._program_ram_dirty);
    EXPECT_TRUE(interpreter_._program_ram_valid);
    EXPECT_EQ(interpreter_._program_ram_end_exclusive, 267);
    EXPECT_EQ(cells(257, 10), "09 01 0A 00 96 41 58 00 00 00");

    // The next write reproduces the rebuilt line's bytes exactly.
    interpreter_._sync_program_to_memory_map();
    EXPECT_EQ(cells(257, 10), "09 01 0A 00 96 41 58 00 00 00");
}

TEST_F(ProgramImage, PokeOutsideTheImageMarksNothing) {
    interpreter_.load_program(lines_of("10 PRINT X"));
    // 267 is the first address after the end marker and 256 the last one before the base, so both
    // edges of the range are tried.
    EXPECT_FALSE(poke_as_basic(267, 65));
    EXPECT_FALSE(poke_as_basic(256, 65));
    EXPECT_FALSE(interpreter_._program_ram_dirty);
    EXPECT_EQ(editor_updates_, 0);
}

TEST_F(ProgramImage, RefreshThatReadsNoLinesKeepsTheProgramAndStaysDirty) {
    interpreter_.load_program(lines_of("10 PRINT X"));
    memory_.poke(257, 0);
    EXPECT_FALSE(poke_as_basic(258, 0));
    EXPECT_EQ(listing_of(interpreter_.program_lines), "10 PRINT X\n");
    EXPECT_TRUE(interpreter_._program_ram_dirty);
    EXPECT_EQ(editor_updates_, 0);
    // Saving falls back to the program lines while the image reads as none.
    EXPECT_EQ(hex_of(interpreter_.serialize_program()), "C2 0B 00 08 01 0A 00 96 58 00 00 00 00 00");
}

TEST_F(ProgramImage, RefreshNeedsAValidAndDirtyImage) {
    interpreter_.load_program(lines_of("10 PRINT X"));
    // This write bypasses poke_as_basic, so memory differs from the program lines while the dirty
    // flag is still false; the refresh goes by the flag and does not compare bytes.
    memory_.poke(262, 65);
    EXPECT_FALSE(interpreter_._refresh_program_lines_from_memory_if_needed(true));  // not dirty
    EXPECT_EQ(listing_of(interpreter_.program_lines), "10 PRINT X\n");

    interpreter_.reset();
    // The flag is set by hand after the reset to show that dirty alone is not enough, even though
    // the old bytes are still in memory.
    interpreter_._program_ram_dirty = true;
    EXPECT_FALSE(interpreter_._refresh_program_lines_from_memory_if_needed(true));  // not valid
    EXPECT_EQ(editor_updates_, 0);
}

TEST_F(ProgramImage, RefreshKeepsTheLaterOfTwoRecordsWithOneNumber) {
    interpreter_.load_program(lines_of("10 PRINT X\n20 END"));
    // Renumber line 20 (record at 265, number at 267) to 10.
    EXPECT_TRUE(poke_as_basic(267, 10));
    // Both records now carry number 10. Program lines are keyed by number, so the record read last
    // replaces the earlier one and PRINT X is lost.
    ASSERT_EQ(interpreter_.program_lines.size(), 1u);
    EXPECT_EQ(listing_of(interpreter_.program_lines), "10 END\n");
}

TEST_F(ProgramImage, RefreshCollectsDataFromTheRebuiltLines) {
    interpreter_.load_program(lines_of("10 DATA 1,2"));
    // The encoder puts a blank after DATA and after the comma, so the first digit is the third
    // line byte, at 261 + 2 = 263.
    ASSERT_EQ(cells(261, 6), "84 20 31 2C 20 32");
    ASSERT_EQ(interpreter_.data_values, (std::vector<Value>{1.0, 2.0}));
    // Moved off the start so that the 0 expected below proves the refresh rewinds the DATA
    // position.
    interpreter_.data_pointer = 1;

    EXPECT_TRUE(poke_as_basic(263, 0x37));  // the digit 1 becomes 7
    EXPECT_EQ(interpreter_.data_values, (std::vector<Value>{7.0, 2.0}));
    EXPECT_EQ(interpreter_.data_pointer, 0);
}

TEST_F(ProgramImage, EditorErrorDuringRefreshIsIgnored) {
    // Replaces the counting callback of the fixture. The refresh must still return true and keep
    // the rebuilt lines when telling the editor fails.
    interpreter_.update_editor_callback = [] { throw ValueError("window gone"); };
    interpreter_.load_program(lines_of("10 PRINT X"));
    EXPECT_TRUE(poke_as_basic(262, 65));
    EXPECT_EQ(listing_of(interpreter_.program_lines), "10 PRINT AX\n");

    // Calling an empty std::function throws std::bad_function_call, so a missing callback must not
    // stop the refresh either.
    interpreter_.update_editor_callback = nullptr;
    EXPECT_TRUE(poke_as_basic(262, 66));
    EXPECT_EQ(listing_of(interpreter_.program_lines), "10 PRINT BX\n");
}

// --- Saving ---

TEST_F(ProgramImage, SaveWritesTheImageWhileValidElseTheLines) {
    interpreter_.load_program(lines_of("10 PRINT X"));
    Bytes from_image = interpreter_.serialize_program();
    // A save from the image is filled up to 128 bytes and ends in 0x1A, while the same program
    // saved from its lines takes 14 bytes. The length after C2 is 10, the image with its end
    // marker.
    ASSERT_EQ(from_image.size(), 128u);
    EXPECT_EQ(hex_of(Bytes(from_image.begin(), from_image.begin() + 13)),
              "C2 0A 00 09 01 0A 00 96 20 58 00 00 00");
    EXPECT_EQ(from_image.back(), 0x1A);

    // A POKE not yet rebuilt is saved as it lies in memory.
    memory_.poke(262, 65);
    Bytes poked = interpreter_.serialize_program();
    // Three header bytes, then link and number, put the line bytes at offset 7. The dirty flag was
    // never set here, so saving reads memory whatever the flag says.
    EXPECT_EQ(hex_of(Bytes(poked.begin() + 7, poked.begin() + 10)), "96 41 58");

    // A looping image falls back to the program lines.
    lay(257, "01 01");
    // The link now names its own record, so the reader returns nothing. The program lines never
    // saw the poked A, and the saved line is PRINT X again.
    EXPECT_EQ(hex_of(interpreter_.serialize_program()), "C2 0B 00 08 01 0A 00 96 58 00 00 00 00 00");

    interpreter_.reset();
    // After the reset there is neither an image nor a program line, so only the C2 and a zero
    // length remain.
    EXPECT_EQ(hex_of(interpreter_.serialize_program()), "C2 00 00");
}

TEST_F(ProgramImage, ImageSavedAndLoadedAgainGivesTheSameBytes) {
    interpreter_.load_program(lines_of("10 FOR I=1 TO 3:PRINT \"Čas\";I\n20 REM done\n30 NEXT"));
    TokenizedProgramLines before = interpreter_._read_tokenized_program_from_memory();
    ParsedProgramFile file = parse_bas_bytes(interpreter_.serialize_program());
    EXPECT_TRUE(file.parsing_errors.empty());

    interpreter_.reset();
    // The old image is wiped so that the final comparison can succeed only through the bytes laid
    // from the parsed file.
    memory_.clear();
    interpreter_.load_program(file.lines_list);
    EXPECT_EQ(interpreter_._read_tokenized_program_from_memory(), before);
}

}  // namespace
}  // namespace vornix
