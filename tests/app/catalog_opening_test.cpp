// A catalogue program without a window: which address a record downloads, how its bytes
// are opened, what the editor gets and what is said.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/catalog_opening.h"

namespace vornix {
namespace {

// The final "/" matters, because a relative record is joined straight onto this text.
const std::string kFolder = "https://127.0.0.1:8443/vornix/interpreter/programs/";

// Each record is planned against kFolder. The address to fetch is normalised, while the usage data
// keeps the record as written apart from the blanks around it: "/games/x.bas" keeps its "/" there
// and loses it in the address.
TEST(CatalogDownloadPlan, AddressOpenerAndUsageData) {
    // An empty `final_url` means that the record must be refused. The opener and usage of such a
    // row are fillers that are never compared.
    struct Case {
        const char* record;
        std::optional<std::string> final_url;
        CatalogOpener opener;
        const char* usage;
    };
    // The ending picks the opener in any letter case: ".bas" and ".BAS" are tokenised, ".TXT" is a
    // listing, and a name without an ending is a guess.
    const Case cases[] = {
        {"https://example.org/x.bas", "https://example.org/x.bas", CatalogOpener::tokenised,
         "https://example.org/x.bas"},
        {"  HTTPS://Example.org/Hra.TXT ", "https://Example.org/Hra.TXT", CatalogOpener::listing,
         "HTTPS://Example.org/Hra.TXT"},
        {"games/x.bas", kFolder + "games/x.bas", CatalogOpener::tokenised, "games/x.bas"},
        {"/games/x.bas", kFolder + "games/x.bas", CatalogOpener::tokenised, "/games/x.bas"},
        {"X.BAS", kFolder + "X.BAS", CatalogOpener::tokenised, "X.BAS"},
        {"návod.txt", kFolder + "n%C3%A1vod.txt", CatalogOpener::listing, "návod.txt"},
        {"hra bez konce", kFolder + "hra%20bez%20konce", CatalogOpener::guess, "hra bez konce"},
        // Anything after the name leaves the kind to the bytes.
        {"https://example.org/x.bas?v=2", "https://example.org/x.bas?v=2", CatalogOpener::guess,
         "https://example.org/x.bas?v=2"},
        // Absolute addresses only over HTTPS; relative ones never leave the folder.
        {"http://example.org/x.bas", std::nullopt, CatalogOpener::guess, ""},
        {"HTTP://example.org/x.bas", std::nullopt, CatalogOpener::guess, ""},
        {"file:///etc/passwd", std::nullopt, CatalogOpener::guess, ""},
        {"../x.bas", std::nullopt, CatalogOpener::guess, ""},
        {"games/../../x.bas", std::nullopt, CatalogOpener::guess, ""},
        {"%2e%2e/x.bas", std::nullopt, CatalogOpener::guess, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        const std::optional<CatalogDownloadPlan> plan = plan_catalog_download(c.record, kFolder);
        // This has to be an ASSERT, since the lines below read both optionals. A mismatch ends the
        // whole test, so later rows are not tried.
        ASSERT_EQ(plan.has_value(), c.final_url.has_value());
        if (!plan) continue;
        EXPECT_EQ(plan->final_url, *c.final_url);
        EXPECT_EQ(plan->opener, c.opener);
        EXPECT_EQ(plan->usage_data, c.usage);
    }
}

// Binary mode keeps every byte of a tokenised file as it is on disk. A file that cannot be opened
// gives an empty string, which shows up only as failed comparisons in the tests.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VORNIX_TEST_DATA_DIR) + "/bas/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text that program.bas must turn into, whether it is opened as tokenised or by guess. Its
// five numbered lines are the 5 expected in the `lines` column.
const char* const kListing =
    "10 REM Převod teplot\n20 DATA -5, 1.5E-7, \"A,B\":PRINT \"Čas\"\n30 READ A, B, C$\n"
    "40 PRINT A; TAB(5); B, C$:GOTO 60\n60 IF A <= 0 THEN PRINT \"záporné\" ELSE END\n";

TEST(CatalogOpening, TokenisedFilesListingsAndFilesOfNoKnownKind) {
    const std::string program = fixture("program.bas");
    // Three kinds of line end in one text, "\r\n", "\r" and "\n", so that the listing rows prove
    // each of them becomes a single "\n".
    const std::string text = "10 PRINT \"Ahoj\"\r\n20 GOTO 10\r30 END\n";
    // 0x31 is the character "1", the first byte of the listing above, read where the header byte
    // should be.
    const std::string header_error =
        "Error: This is not a valid Vornix BASIC file. Header ID byte is 0x31, expected 0xC2.";
    // `lines` tells two results apart: nullopt when the bytes were taken as text and there is no
    // line list, and 0 when they were read as tokenised but gave no line.
    struct Case {
        const char* what;
        std::string bytes;
        CatalogOpener opener;
        bool suppress;
        std::string editor;
        std::optional<size_t> lines;
        bool erase;
        std::string sentence;
        std::vector<std::string> errors;
    };
    // Suppressing errors empties the error list and also shortens the sentence, even for a sound
    // program, which loses its "successfully". The same listing erases the output when it was
    // guessed, but not when it was opened as a listing.
    const Case cases[] = {
        {"tokenised", program, CatalogOpener::tokenised, false, kListing, 5, true,
         "Program loaded from catalog successfully.", {}},
        {"tokenised, errors suppressed", program, CatalogOpener::tokenised, true, kListing, 5,
         true, "Program loaded from catalog.", {}},
        {"a listing under .bas", text, CatalogOpener::tokenised, false, "", 0, true,
         "Program loaded from catalog with 1 error(s):", {header_error}},
        {"a listing under .bas, errors suppressed", text, CatalogOpener::tokenised, true, "", 0,
         true, "Program loaded from catalog.", {}},
        {"listing", text, CatalogOpener::listing, false,
         "10 PRINT \"Ahoj\"\n20 GOTO 10\n30 END\n", std::nullopt, false,
         "Text program loaded from catalog into the editor.", {}},
        {"listing with bytes that are not UTF-8", "10 REM \xff\n", CatalogOpener::listing, false,
         "10 REM \xEF\xBF\xBD\n", std::nullopt, false,
         "Text program loaded from catalog into the editor.", {}},
        {"no kind, tokenised", program, CatalogOpener::guess, false, kListing, 5, true,
         "Program loaded.", {}},
        {"no kind, a listing", text, CatalogOpener::guess, false,
         "10 PRINT \"Ahoj\"\n20 GOTO 10\n30 END\n", std::nullopt, true,
         "Program loaded as text.", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CatalogOpening opening = open_catalog_download(c.bytes, c.opener, c.suppress);
        EXPECT_EQ(opening.editor_text, c.editor);
        // The optional is mapped to its size, so that a missing list and an empty one stay
        // different in the comparison.
        EXPECT_EQ(opening.lines ? std::optional<size_t>(opening.lines->size()) : std::nullopt,
                  c.lines);
        EXPECT_EQ(opening.erase_output, c.erase);
        EXPECT_EQ(opening.sentence, c.sentence);
        EXPECT_EQ(opening.errors, c.errors);
        // No column is needed, as the flag follows the opener asked for: a guess that ends up as
        // text still expects false.
        EXPECT_EQ(opening.run_setting_read_after_sentence, c.opener == CatalogOpener::listing);
    }
}

// The same damaged bytes go through both openers. A guess reports the number 4 in its sentence and
// hands over no messages, while the tokenised opener hands over all four.
TEST(CatalogOpening, ADamagedFileOfNoKnownKindOnlyCountsItsErrors) {
    const std::string damaged = fixture("damaged.BAS");
    const CatalogOpening guessed = open_catalog_download(damaged, CatalogOpener::guess, false);
    // Checked before the list is read. It must also hold something, so damage does not throw away
    // the lines that could be read.
    ASSERT_TRUE(guessed.lines);
    EXPECT_FALSE(guessed.lines->empty());
    EXPECT_EQ(guessed.sentence, "Program loaded with errors: 4");
    EXPECT_TRUE(guessed.errors.empty());
    // With errors suppressed, the sentence is the one a sound program gets from a guess.
    EXPECT_EQ(open_catalog_download(damaged, CatalogOpener::guess, true).sentence, "Program loaded.");
    const CatalogOpening tokenised = open_catalog_download(damaged, CatalogOpener::tokenised, false);
    EXPECT_EQ(tokenised.sentence, "Program loaded from catalog with 4 error(s):");
    EXPECT_EQ(tokenised.errors.size(), 4u);
}

}  // namespace
}  // namespace vornix
