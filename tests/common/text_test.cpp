/*
 * Checks the text helpers: number formatting, UTF-8 conversion, character classes and
 * upper-casing, message formatting, translation and the names of modes. Most tests compare a call
 * with a fixed expected text, while upper-casing is also compared with ICU over a range of
 * characters. The translator is shared state, so the test that installs one also takes it away
 * again. The other tests need no particular order.
 */
#include "common/text.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cmath>
#include <limits>

#include "common/format.h"
#include "common/i18n.h"
#include "common/modes.h"

namespace vornix {
namespace {

// Numbers use the fewest digits that read back to the same double, and positional form keeps a
// ".0" on whole values. Positional form runs from 0.0001 to just below 1e16; outside that an
// exponent of at least two digits is used. So 1e15 gives "1000000000000000.0" but 1e16 gives
// "1e+16", and 0.00001 gives "1e-05".
TEST(NumberText, FollowsThePositionalAndExponentRules) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {5.0, "5.0"},
        {0.5, "0.5"},
        {1234.5, "1234.5"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {9999999999999998.0, "9999999999999998.0"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {0.001234, "0.001234"},
        {-0.00012, "-0.00012"},
        {1.5e-7, "1.5e-07"},
        {-2.5e-100, "-2.5e-100"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {0.00000015, "1.5e-07"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {-2.5, "-2.5"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {9999999999999998.0, "9999999999999998.0"},
        {5e-324, "5e-324"},
        {1e100, "1e+100"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.text;
}

TEST(Utf8, RoundTripsAndReplacesMalformedBytes) {
    std::string czech = "P\xC5\x99\xC3\xAD\x6C\x69\xC5\xA1";  // Příliš
    std::u32string cp = utf8_to_u32(czech);
    EXPECT_EQ(cp, U"P\u0159\u00EDli\u0161");
    EXPECT_EQ(u32_to_utf8(cp), czech);
    // The literal is split because b is also a hexadecimal digit and would otherwise be read as
    // part of the escape.
    EXPECT_EQ(utf8_to_u32("a\xFF" "b"), U"a\uFFFD" U"b");
    // A lead byte without its continuation gives one replacement character.
    EXPECT_EQ(utf8_to_u32("\xC3"), U"\uFFFD");                 // cut short
    // Neither byte can stand in valid UTF-8 here, so each is replaced by itself and the result has
    // two characters.
    EXPECT_EQ(utf8_to_u32("\xC0\xAF"), U"\uFFFD\uFFFD");       // overlong
    EXPECT_EQ(u32_to_utf8(U"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(Utf8, AppendingKeepsWhatIsThereAndGivesTheWholeConversion) {
    // Texts with ASCII runs of every length around other characters and malformed bytes.
    const std::string texts[] = {"", "a", "abc", "\xC5\x99", "x\xC5\x99yz\xF0\x9F\x98\x80", "\xE2\x80", "ab\xFF\xC0\xAF" "cd",
                                 "P\xC5\x99\xC3\xAD\x6C\x69\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88"};
    for (const std::string& text : texts) {
        // The text already present shows whether the function appends or overwrites.
        std::u32string decoded = U"old";
        append_utf8_as_u32(decoded, text);
        EXPECT_EQ(decoded, U"old" + utf8_to_u32(text)) << text;
        std::string encoded = "old";
        // Malformed input has become U+FFFD by now, so the expected text is built from the decoded
        // form and not from the original bytes.
        append_utf8(encoded, utf8_to_u32(text));
        EXPECT_EQ(encoded, "old" + u32_to_utf8(utf8_to_u32(text))) << text;
    }
    // Code points that UTF-8 cannot carry are written as U+FFFD between ASCII runs.
    std::string encoded;
    // A surrogate and a value above 0x10FFFF cannot be written as escapes in a string literal, so
    // the string is built from single values.
    append_utf8(encoded, std::u32string{U'a', static_cast<char32_t>(0xD800), U'b', static_cast<char32_t>(0x110000)});
    EXPECT_EQ(encoded, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(CharacterClasses, FollowUnicode) {
    // The no-break space, the control character U+001C and the line separator count as space;
    // U+FEFF does not, although it is invisible.
    EXPECT_TRUE(is_space(U'\u00A0'));
    EXPECT_TRUE(is_space(U'\u001C'));
    EXPECT_TRUE(is_space(U'\u2028'));
    EXPECT_FALSE(is_space(U'\uFEFF'));
    EXPECT_TRUE(is_alpha(U'\u010D'));
    EXPECT_FALSE(is_alpha(U'1'));
    // is_digit is wider than is_decimal: superscript two passes only the first. decimal_value is
    // used here on a character that is_decimal accepts.
    EXPECT_TRUE(is_digit(U'\u00B2'));      // superscript two
    EXPECT_FALSE(is_decimal(U'\u00B2'));
    EXPECT_TRUE(is_decimal(U'\u0663'));    // Arabic-Indic three
    EXPECT_EQ(decimal_value(U'\u0663'), 3);
    EXPECT_TRUE(is_word_char(U'_'));
    EXPECT_TRUE(is_word_char(U'\u017E'));
    EXPECT_FALSE(is_word_char(U'$'));
    // The sharp s becomes two letters, so the result is longer than the input: ten characters give
    // eleven. Code using to_upper must not rely on equal positions.
    EXPECT_EQ(to_upper(U"stra\u00DFe \u010Daj"), U"STRASSE \u010CAJ");
    // The full mapping, whichever characters stand beside each other.
    const std::pair<std::u32string, std::u32string> upper_cases[] = {
        {U"\u0159\u00E1dek \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148", U"\u0158\u00C1DEK \u017DLU\u0164OU\u010CK\u00DD K\u016E\u0147"},
        {U"a\u00FF\u00B5\u0131\u017F\u00E6", U"A\u0178\u039CIS\u00C6"},
        {U"\u0149a", U"\u02BCNA"},
        {U"\u00F1\u00DF", U"\u00D1SS"},
        {U"\u010D\u03C9", U"\u010C\u03A9"},
        {U"\u00E9\u1E9E\u01F0", U"\u00C9\u1E9EJ\u030C"},
    };
    for (const auto& [text, upper] : upper_cases) EXPECT_EQ(to_upper(text), upper) << u32_to_utf8(text);
    // Every character below U+0180 (all the letters of Czech, Slovak and Spanish, upper and
    // lower case), alone and beside a letter of another script, upper-cases as ICU's full
    // mapping does.
    auto icu_upper = [](const std::u32string& text) {
        icu::UnicodeString u = icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.data()),
                                                             static_cast<int32_t>(text.size()));
        // The root locale leaves out language rules such as the Turkish dotted capital I.
        u.toUpper(icu::Locale::getRoot());
        // The buffer is sized in code points, which is what toUTF32 writes; the length in UTF-16
        // units would be larger for characters outside the basic plane.
        std::u32string out(static_cast<size_t>(u.countChar32()), U'\0');
        // ICU functions do nothing when the status passed in already holds an error, so it must
        // start as U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        out.resize(static_cast<size_t>(u.toUTF32(reinterpret_cast<UChar32*>(out.data()),
                                                 static_cast<int32_t>(out.size()), status)));
        return out;
    };
    for (char32_t c = 1; c < 0x180; ++c) {
        for (const std::u32string& text : {std::u32string(1, c), U"x" + std::u32string(1, c) + U"\u00E9",
                                           std::u32string(1, c) + U"\u03C2\u0434"}) {
            EXPECT_EQ(to_upper(text), icu_upper(text)) << static_cast<unsigned>(c);
        }
    }
    // The no-break space is stripped like ordinary white space, while the space between the
    // letters stays.
    EXPECT_EQ(strip(U"\u00A0 x y\t\n"), U"x y");
}

TEST(Format, FillsPositionalAndNamedPlaceholders) {
    EXPECT_EQ(format_message("Line %s does not exist.", {"10"}), "Line 10 does not exist.");
    // Arguments are texts even for %d, and %% gives a single percent sign.
    EXPECT_EQ(format_message("%s and %d%%", {"a", "5"}), "a and 5%");
    // A percent sign followed by a space is plain text here, whereas printf would read "% s" as a
    // placeholder.
    EXPECT_EQ(format_message("100% sure %s", {"x"}), "100% sure x");
    EXPECT_EQ(format_named("Expected %(expected)s, got %(actual)s.",
                           {{"expected", "2"}, {"actual", "1"}}),
              "Expected 2, got 1.");
    // A name without a value stays visible in the message instead of becoming empty.
    EXPECT_EQ(format_named("%(missing)s stays", {}), "%(missing)s stays");
}

TEST(Translation, IsIdentityUntilACatalogueIsInstalled) {
    EXPECT_EQ(_("Unexpected end of expression."), "Unexpected end of expression.");
    set_translator([](const std::string& m) { return m == "Ready" ? "P\xC5\x99ipraven" : m; });
    EXPECT_EQ(_("Ready"), "P\xC5\x99ipraven");
    EXPECT_EQ(_("Other"), "Other");
    // Passing null brings back the unchanged messages, and keeps this translator from affecting
    // tests that run later in the same process.
    set_translator(nullptr);
    EXPECT_EQ(_("Ready"), "Ready");
}

TEST(Text, BlankIsEmptyOrOnlyUnicodeWhiteSpace) {
    EXPECT_TRUE(is_blank(""));
    EXPECT_TRUE(is_blank(" \t\r\n"));
    // White space of more than one byte counts, so the bytes must be decoded before they are
    // judged.
    EXPECT_TRUE(is_blank("\xC2\xA0\xE2\x80\x83"));  // no-break space, em space
    EXPECT_FALSE(is_blank(" 10 "));
}

TEST(Modes, NamesReadBackToTheirModesAndUnknownNamesToNone) {
    for (auto mode : {KeyEchoMode::voice, KeyEchoMode::sound, KeyEchoMode::words})
        EXPECT_EQ(key_echo_mode_from_name(mode_name(mode)), mode);
    for (auto mode : {KeyboardMode::classic, KeyboardMode::braille, KeyboardMode::automatic})
        EXPECT_EQ(keyboard_mode_from_name(mode_name(mode)), mode);
    for (auto mode : {ActiveMode::conversational, ActiveMode::editor})
        EXPECT_EQ(active_mode_from_name(mode_name(mode)), mode);
    // The name of a mode is not always its enumerator: words is called "slova", which is why
    // "words" is unknown below.
    EXPECT_EQ(mode_name(KeyEchoMode::words), "slova");
    EXPECT_FALSE(key_echo_mode_from_name("words"));
    EXPECT_FALSE(keyboard_mode_from_name(""));
    EXPECT_FALSE(active_mode_from_name("menu"));
}

}  // namespace
}  // namespace vornix
