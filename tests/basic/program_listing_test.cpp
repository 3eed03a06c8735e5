// The ".txt" listing: its reader's line breaks and UTF-8 checks, and the writer's CR LF.
#include <gtest/gtest.h>

#include <string>

#include "basic/program_listing.h"

namespace vornix {
namespace {

// Both strings are built from C literals, so a case ends at its first zero byte; input with a zero
// byte inside would need an explicit length.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string text;
};

TEST(ProgramListingTest, ReaderTakesEveryLineBreakAndKeepsTheRest) {
    // Some literals are split after a hex escape because the escape would otherwise swallow a
    // following digit or letter such as "1" or "e". In "mixed", "d\r\r\ne" gives two breaks: the
    // first CR stands alone and the second pairs with the LF.
    const DecodeCase cases[] = {
        {"crlf", "10 PRINT 1\r\n20 END\r\n", "10 PRINT 1\n20 END\n"},
        {"crlf without final break", "10 PRINT 1\r\n20 END", "10 PRINT 1\n20 END"},
        {"lone cr", "10 A=1\r20 B=2\r", "10 A=1\n20 B=2\n"},
        {"lone lf", "10 A=1\n20 B=2", "10 A=1\n20 B=2"},
        {"mixed", "a\r\nb\rc\nd\r\r\ne", "a\nb\nc\nd\n\ne"},
        {"cr before lf twice", "a\r\r\n", "a\n\n"},
        {"byte-order mark stays", "\xEF\xBB\xBF" "10 PRINT 1\r\n", "\xEF\xBB\xBF" "10 PRINT 1\n"},
        {"czech letters", "10 PRINT \"\xC5\x99" "e\xC4\x8D\"", "10 PRINT \"\xC5\x99" "e\xC4\x8D\""},
        {"four-byte character", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"largest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"empty", "", ""},
    };
    for (const DecodeCase& c : cases) EXPECT_EQ(decode_listing(c.bytes), c.text) << c.name;
}

struct BadCase {
    const char* name;
    std::string bytes;
    const char* message;
};

TEST(ProgramListingTest, BytesThatAreNotUtf8AreRefusedWithTheirPosition) {
    // The position is the zero-based byte offset of the sequence's first byte, even where a later
    // byte makes it invalid. It counts the raw input: in "a\r\n\xFF" the bad byte is at 3,
    // although the CR LF before it decodes to one character.
    const BadCase cases[] = {
        {"latin-2 byte", "10 PRINT \"\xF8\"", "The byte 0xF8 at position 10 is not valid UTF-8."},
        {"lone continuation", "\x80", "The byte 0x80 at position 0 is not valid UTF-8."},
        {"overlong two bytes", "ab\xC0\x80", "The byte 0xC0 at position 2 is not valid UTF-8."},
        {"overlong three bytes", "\xE0\x80\xAF", "The byte 0xE0 at position 0 is not valid UTF-8."},
        {"surrogate", "\xED\xA0\x80", "The byte 0xED at position 0 is not valid UTF-8."},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "The byte 0xF4 at position 0 is not valid UTF-8."},
        {"cut off at the end", "x\xE2\x82", "The byte 0xE2 at position 1 is not valid UTF-8."},
        {"continuation missing", "\xC5" "a", "The byte 0xC5 at position 0 is not valid UTF-8."},
        {"after a line break", "a\r\n\xFF", "The byte 0xFF at position 3 is not valid UTF-8."},
    };
    for (const BadCase& c : cases) {
        try {
            decode_listing(c.bytes);
            // A non-fatal failure, so the remaining cases still run after one is wrongly accepted.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const ListingDecodeError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.name;
        }
    }
}

TEST(ProgramListingTest, WriterTurnsEachLineBreakIntoCrLfAndAddsNothing) {
    const std::pair<std::string, std::string> cases[] = {
        {"10 PRINT 1\n20 END", "10 PRINT 1\r\n20 END"},
        {"10 PRINT 1\n", "10 PRINT 1\r\n"},
        {"\n\nx\n", "\r\n\r\nx\r\n"},
        {"", ""},
        {"no break", "no break"},
    };
    for (const auto& [text, bytes] : cases) {
        EXPECT_EQ(encode_listing(text), bytes) << text;
        // The round trip holds because these texts break lines with LF only; a CR in the text
        // would come back as LF.
        EXPECT_EQ(decode_listing(encode_listing(text)), text) << text;
    }
    // No byte-order mark is written in front of a listing.
    EXPECT_EQ(encode_listing("\xC4\x8D").substr(0, 2), "\xC4\x8D");
}

}  // namespace
}  // namespace vornix
