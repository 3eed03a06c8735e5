/*
 * Selects languages with set_language and checks what the lookup `_` then gives, what get_language
 * reports and what is printed. The program folder and the translator are process-wide, so the
 * language fixtures set the folder before each test and clear both after it. One fixture reads the
 * catalogues of the build's program folder; the fixture derived from it lays out whole, damaged or
 * misplaced ones in a temporary folder. The bytes are also given straight to
 * message_catalogue_fault, where an empty answer means that the catalogue is accepted.
 */
#include "app/lang.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/message_catalogue.h"
#include "common/i18n.h"
#include "common/language.h"
#include "common/paths.h"
#include "temp_folder.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// An untranslated lookup gives its argument back, so `_(kMessage)` equal to kMessage means that no
// catalogue supplied the text.
const char kMessage[] = "Error saving settings: %s";

std::string catalogue_path(const std::string& app_dir, const std::string& code) {
    return app_dir + "/locales/" + code + "/LC_MESSAGES/vornix.mo";
}

// The translator is dropped along with the folder: a catalogue selected by one test would
// otherwise still answer the lookups of the next.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override { set_app_dir(testing::build_program_folder()); }
    void TearDown() override {
        set_app_dir("");
        set_translator(nullptr);
    }
};

TEST_F(LanguageTest, CataloguesOfTheKnownLanguagesAndFallbacks) {
    // Without the built catalogues the translated rows would fail one after another with English
    // texts; this stops the test at the cause.
    ASSERT_TRUE(fs::exists(catalogue_path(testing::build_program_folder(), "cs")));
    struct Case {
        const char* code;
        const char* translation;
        const char* app_name;
    };
    // Codes are matched exactly, so "CS" stays English. The last two rows would reach the real
    // Czech catalogue if they were pasted into the path: locales/../locales/cs/LC_MESSAGES and
    // locales/cs/LC_MESSAGES/../LC_MESSAGES are both the folder of "cs". English texts therefore
    // show that the code was refused, not that the file was absent.
    const Case cases[] = {
        {"cs", "Chyba při ukládání nastavení: %s", "Překladač Vornix Basicu"},
        {"sk", "Chyba pri ukladaní nastavení: %s", "Prekladač Vornix Basicu"},
        {"es", "Error al guardar la configuración: %s", "Traductor Vornix Basic"},
        {"en", kMessage, "Vornix Basic Interpreter"},
        {"de", kMessage, "Vornix Basic Interpreter"},
        {"CS", kMessage, "Vornix Basic Interpreter"},
        {"", kMessage, "Vornix Basic Interpreter"},
        {"../locales/cs", kMessage, "Vornix Basic Interpreter"},
        {"cs/LC_MESSAGES/..", kMessage, "Vornix Basic Interpreter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ::testing::internal::CaptureStdout();
        // The output is captured and dropped, because an unsafe code prints a diagnostic; the
        // tests with a private folder check its wording.
        set_language(c.code);
        ::testing::internal::GetCapturedStdout();
        // The code is kept as it was given even when no catalogue goes with it: get_language tells
        // what was selected, not which texts are in use.
        EXPECT_EQ(get_language(), c.code);
        EXPECT_EQ(_(kMessage), c.translation);
        EXPECT_EQ(_("A text no catalogue has"), "A text no catalogue has");
        EXPECT_EQ(get_app_name(), c.app_name);
    }
}

TEST_F(LanguageTest, TheSecondSelectionReplacesTheFirst) {
    set_language("cs");
    set_language("sk");
    EXPECT_EQ(_(kMessage), "Chyba pri ukladaní nastavení: %s");
    // Going back to English has to remove the Slovak catalogue, or its texts would stay in force.
    set_language("en");
    EXPECT_EQ(_(kMessage), kMessage);
    // init_language puts Czech in force whatever was selected before it.
    init_language();
    EXPECT_EQ(get_language(), "cs");
    EXPECT_EQ(_(kMessage), "Chyba při ukládání nastavení: %s");
}

TEST_F(LanguageTest, TheProcessLocaleIsLeftAlone) {
    // With nullptr setlocale only asks. The answer is copied into a string because a later
    // setlocale call may overwrite the buffer it points to.
    const std::string numeric_before = std::setlocale(LC_NUMERIC, nullptr);
    const std::string all_before = std::setlocale(LC_ALL, nullptr);
    for (const char* code : {"cs", "sk", "es", "de"}) {
        set_language(code);
        EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), numeric_before);
        EXPECT_EQ(std::setlocale(LC_ALL, nullptr), all_before);
        char text[16];
        // The decimal sign follows LC_NUMERIC: under a Czech locale the same call would write
        // "2,5" and spoil numbers meant for a program to read.
        std::snprintf(text, sizeof text, "%.1f", 2.5);
        EXPECT_STREQ(text, "2.5");
    }
}

TEST_F(LanguageTest, TranslationsCanBeReadFromManyThreads) {
    // The language is selected before the threads start, so the test covers lookups running side
    // by side, not a change of language during them.
    set_language("cs");
    std::vector<std::thread> threads;
    // One counter for each thread, so that they need no lock; the counters are read only after
    // every thread has been joined.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 2000; ++i) {
                if (_(kMessage) != "Chyba při ukládání nastavení: %s") ++wrong[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// A private program folder whose catalogues the test lays out itself.
class LanguageFolderTest : public LanguageTest {
protected:
    TempFolder temp;
    // Built from temp, so it must stay declared after it: members are initialised in the order of
    // declaration.
    std::string app_dir = temp / "app";

    // Takes the place of the base SetUp, so the program folder starts without any catalogue. The
    // inherited TearDown still clears it.
    void SetUp() override {
        fs::create_directories(app_dir);
        set_app_dir(app_dir);
    }
    // The target must not exist yet: copy_file throws rather than overwrite it.
    void copy_czech_catalogue_to(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        fs::copy_file(catalogue_path(testing::build_program_folder(), "cs"), path);
    }
    // Returns what the selection printed; an empty string means that it passed silently.
    std::string select(const std::string& code) {
        ::testing::internal::CaptureStdout();
        set_language(code);
        return ::testing::internal::GetCapturedStdout();
    }
};

// An absent catalogue is not reported, unlike a damaged one. The application's name is Czech all
// the same, so it does not depend on the catalogue.
TEST_F(LanguageFolderTest, MissingCatalogueKeepsEnglishTextsSilently) {
    EXPECT_EQ(select("cs"), "");
    EXPECT_EQ(get_language(), "cs");
    EXPECT_EQ(_(kMessage), kMessage);
    EXPECT_EQ(get_app_name(), "Překladač Vornix Basicu");
}

// The catalogue is found by the code alone. Czech content under "de" makes that visible: the
// message comes out in Czech while the name, which has no entry for "de", is the English one.
TEST_F(LanguageFolderTest, ACodeOutsideTheTableUsesItsOwnCatalogue) {
    copy_czech_catalogue_to(catalogue_path(app_dir, "de"));
    EXPECT_EQ(select("de"), "");
    EXPECT_EQ(_(kMessage), "Chyba při ukládání nastavení: %s");
    EXPECT_EQ(get_app_name(), "Vornix Basic Interpreter");
}

TEST_F(LanguageFolderTest, ADamagedCatalogueGivesOneDiagnosticExceptForEnglish) {
    testing::write_bytes(catalogue_path(app_dir, "cs"), "this is not a catalogue");
    testing::write_bytes(catalogue_path(app_dir, "en"), "this is not a catalogue");

    const std::string czech = select("cs");
    // rfind from position 0 tests the beginning only; the reason that follows in the diagnostic is
    // left open.
    EXPECT_EQ(czech.rfind("VAROVÁNÍ: Nepodařilo se načíst překlad pro jazyk 'cs': ", 0), 0u)
        << czech;
    EXPECT_EQ(std::count(czech.begin(), czech.end(), '\n'), 1);
    EXPECT_EQ(get_language(), "cs");
    EXPECT_EQ(_(kMessage), kMessage);

    // The file for "en" is just as damaged, but nothing is said, as English needs no catalogue for
    // its texts.
    EXPECT_EQ(select("en"), "");
    EXPECT_EQ(_(kMessage), kMessage);
}

TEST_F(LanguageFolderTest, ACatalogueCutShortFallsBackToEnglishWithTheDiagnostic) {
    const std::string whole = testing::read_bytes(catalogue_path(testing::build_program_folder(), "cs"));
    // Makes sure that the cut at 8000 bytes really removes something; substr would otherwise give
    // the whole file.
    ASSERT_GT(whole.size(), 8000u);
    EXPECT_EQ(message_catalogue_fault(whole), "");
    // The toolkit's own reader crashed on the first of these.
    for (size_t length : {size_t{8000}, whole.size() - 1, size_t{28}, size_t{27}, size_t{0}}) {
        // The header is seven words of four bytes, so 28 leaves the header without its tables, 27
        // cuts into the header itself and 0 is an empty file.
        SCOPED_TRACE(length);
        testing::write_bytes(catalogue_path(app_dir, "cs"), whole.substr(0, length));
        const std::string diagnostic = select("cs");
        EXPECT_EQ(diagnostic.rfind("VAROVÁNÍ: Nepodařilo se načíst překlad pro jazyk 'cs': ", 0), 0u)
            << diagnostic;
        EXPECT_EQ(_(kMessage), kMessage);
        EXPECT_EQ(get_language(), "cs");
    }
}

// A catalogue header in little-endian order: count, the two table offsets, the hash size and
// offset, followed by `tail`.
std::string catalogue_header(uint32_t count, uint32_t originals, uint32_t translations,
                             uint32_t hash_size, uint32_t hash_offset, const std::string& tail) {
    std::string bytes;
    // The second word is the revision, 0. Each word goes out lowest byte first whatever the
    // machine's own order, so 0x950412de becomes de 12 04 95. The seven words take 28 bytes, hence
    // `tail` begins at offset 28.
    for (uint32_t word : {0x950412deu, 0u, count, originals, translations, hash_size, hash_offset})
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((word >> (8 * i)) & 0xFF);
    return bytes + tail;
}

TEST(MessageCatalogueFault, CountsAndOffsetsMustLieWithinTheFile) {
    // One string pair: tables at 28 and 36, strings "a" at 44 and "b" at 46.
    const std::string tables = std::string("\x01\0\0\0\x2c\0\0\0", 8) +
                               std::string("\x01\0\0\0\x2e\0\0\0", 8) + std::string("a\0b\0", 4);
    struct Case {
        std::string bytes;
        bool sound;
    };
    // The third row loses only the zero that ends "b": the file is then 47 bytes long and that
    // zero belonged at 47. The counts of 0x40000000 are chosen to overflow: times 8 bytes for a
    // string entry, or 4 for a hash entry, they come to 0 in 32 bits, so a check in 32-bit
    // arithmetic would let them pass.
    const Case cases[] = {
        {catalogue_header(0, 28, 28, 0, 0, ""), true},
        {catalogue_header(1, 28, 36, 0, 0, tables), true},
        {catalogue_header(1, 28, 36, 0, 0, tables.substr(0, tables.size() - 1)), false},
        {catalogue_header(0x40000000, 28, 28, 0, 0, ""), false},
        {catalogue_header(1, 0xFFFFFFF0, 36, 0, 0, tables), false},
        {catalogue_header(0, 28, 28, 0x40000000, 28, ""), false},
        {catalogue_header(0, 28, 28, 1, 28, "    "), false},  // the first original runs past the end
        {catalogue_header(0, 28, 28, 1, 28, std::string("\0\0\0\0\x24\0\0\0\0", 9)), true},
        {"\xde\x12\x04\x95" + std::string(24, '\0'), true},  // little-endian magic, empty
        {"\x95\x04\x12\xde" + std::string(24, '\0'), true},  // big-endian magic, empty
        {"\x95\x04\x12\xdf" + std::string(24, '\0'), false},
        {std::string("\xde\x12\x04\x95\0\0\x02\0", 8) + std::string(20, '\0'), false},  // revision 2
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(message_catalogue_fault(cases[i].bytes).empty(), cases[i].sound)
            << message_catalogue_fault(cases[i].bytes);
    }
}

// A catalogue of one entry, the header (the translation of the empty original).
std::string catalogue_with_header(const std::string& header) {
    const auto word = [](uint32_t value) {
        std::string bytes;
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    // The header and one entry of eight bytes in each table end at 44. The empty original is just
    // its terminating zero there, so the translation starts at 45.
    const uint32_t strings = 28 + 16;
    return catalogue_header(1, 28, 36, 0, 0,
                            word(0) + word(strings) + word(static_cast<uint32_t>(header.size())) + word(strings + 1) +
                                std::string(1, '\0') + header + std::string(1, '\0'));
}

// The toolkit parses the header's plural forms formula recursively, and one nested deep
// enough crashed the start before anything was said: the check bounds the formula's length
// and nesting, and such a catalogue is refused as any damaged one is.
TEST_F(LanguageFolderTest, APluralFormsFormulaTooDeepOrTooLongFallsBackToEnglish) {
    const std::string plain = "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=3; plural=";
    const std::string czech = "(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;\n";
    struct Case {
        std::string header;
        bool sound;
    };
    // Sixteen nested brackets pass and seventeen do not. The 600 blanks nest nothing and fail by
    // length alone. In the last row a harmless field comes first, so a second Plural-Forms field
    // has to be checked too.
    const Case cases[] = {
        {plain + czech, true},
        {plain + std::string(16, '(') + "n" + std::string(16, ')') + ";\n", true},
        {plain + std::string(17, '(') + "n" + std::string(17, ')') + ";\n", false},
        {plain + std::string(100000, '(') + "n" + std::string(100000, ')') + ";\n", false},
        {plain + "n" + std::string(600, ' ') + ";\n", false},
        {plain + std::string(200000, '!') + "n;\n", false},
        {plain + czech + "Plural-Forms: nplurals=2; plural=" + std::string(30000, '(') + "n;\n", false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const std::string bytes = catalogue_with_header(cases[i].header);
        EXPECT_EQ(message_catalogue_fault(bytes).empty(), cases[i].sound) << message_catalogue_fault(bytes);
        testing::write_bytes(catalogue_path(app_dir, "cs"), bytes);
        const std::string diagnostic = select("cs");
        EXPECT_EQ(get_language(), "cs");
        // This holds for the accepted rows as well, since the catalogue has no entry but its
        // header. Only the diagnostic tells the two outcomes apart.
        EXPECT_EQ(_(kMessage), kMessage);
        if (cases[i].sound) {
            EXPECT_EQ(diagnostic, "");
        } else {
            EXPECT_EQ(diagnostic.rfind("VAROVÁNÍ: Nepodařilo se načíst překlad pro jazyk 'cs': ", 0), 0u) << diagnostic;
            EXPECT_NE(diagnostic.find("plural forms formula"), std::string::npos) << diagnostic;
        }
    }
    // The toolkit reads the first entry of each table whatever the count: a catalogue of no
    // strings whose first original is empty and whose first translation lies beyond the file
    // crashed its search of the header.
    const char no_strings[] = "\x95\x04\x12\xde\0\0\0\0\0\0\0\0\0\0\0\x08\0\0\0\0\0\0\0\0"
                              "\0\x70\x2a\xff\xff\x61\xa0\0\x5f\x42\0\x10\0";
    // The explicit length keeps the zeros inside the bytes and leaves out the one the literal
    // adds. Read as big-endian, the originals' table is at 8, where the entry has length 0, and
    // the translations' table is at 0, where the magic number is taken for a length.
    EXPECT_NE(message_catalogue_fault(std::string(no_strings, sizeof no_strings - 1)), "");
    // The same when the first original's entry itself runs past the file's end: the toolkit
    // still reads it, and here finds an empty original and a translation it cannot find.
    const char entry_past_the_end[] = "\xde\x12\x04\x95\0\0\0\0\0\0\0\0\x1c\0\0\0\0\0\0\0\0\0\0\0"
                                      "\0\0\x10\0\0\0\0\0\x1c\0\0";
    // The originals' table is at 28 and its first entry needs the bytes up to 36, but the file has
    // 35.
    EXPECT_NE(message_catalogue_fault(std::string(entry_past_the_end, sizeof entry_past_the_end - 1)), "");
    // A string without its terminating zero would let the toolkit search past the file.
    std::string unterminated = catalogue_with_header(plain + czech);
    // The last byte is the zero that ends the header text, the final string of the file.
    unterminated.back() = 'x';
    EXPECT_NE(message_catalogue_fault(unterminated), "");
}

TEST_F(LanguageFolderTest, AnUnsafeCodeIsNeverPutIntoAPath) {
    // A catalogue outside the locales folder that a code with ".." would reach.
    copy_czech_catalogue_to(temp / "app/evil/LC_MESSAGES/vornix.mo");
    const std::string diagnostic = select("../evil");
    // Only the path is refused: the code stays selected, the texts are English and the diagnostic
    // names the code.
    EXPECT_EQ(get_language(), "../evil");
    EXPECT_EQ(_(kMessage), kMessage);
    EXPECT_NE(diagnostic.find("'../evil'"), std::string::npos) << diagnostic;
}

}  // namespace
}  // namespace vornix
