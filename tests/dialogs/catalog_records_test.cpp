// The catalogue without a window: what is read from the server's document, in which order it
// is listed, what is said of a record, and which programs the new-program notice names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "common/collation.h"
#include "dialogs/catalog_records.h"

namespace vornix {
namespace {

using Json = nlohmann::json;

// Reduces the records to one field, in list order, so that one comparison covers content, order
// and count.
std::vector<std::string> names_of(const std::vector<CatalogRecord>& records) {
    std::vector<std::string> names;
    for (const CatalogRecord& record : records) names.push_back(record.name);
    return names;
}

std::vector<std::string> urls_of(const std::vector<CatalogRecord>& records) {
    std::vector<std::string> urls;
    for (const CatalogRecord& record : records) urls.push_back(record.url);
    return urls;
}

// A record needs a name key and a url or file key. The file value is used when url is missing,
// null or empty. Valid JSON that is no array gives an empty list, not an error, and elements that
// are no objects are passed over.
TEST(CatalogDocument, AcceptsEntriesWithANameAndAnAddress) {
    struct Case {
        const char* what;
        const char* document;
        std::vector<std::string> names;
        std::vector<std::string> urls;
    };
    // The keys decide, not their values: an entry with an empty url and no file is kept with an
    // empty address, while one with neither key is dropped. A null name is read as empty text and
    // the number 7 as "7".
    const Case cases[] = {
        {"empty array", "[]", {}, {}},
        {"top level object", R"({"name": "A", "url": "a.bas"})", {}, {}},
        {"top level number", "42", {}, {}},
        {"url wins over file", R"([{"name": "A", "url": "a.bas", "file": "b.bas"}])", {"A"}, {"a.bas"}},
        {"file when url is missing", R"([{"name": "A", "file": "f.txt"}])", {"A"}, {"f.txt"}},
        {"file when url is empty", R"([{"name": "A", "url": "", "file": "f.txt"}])", {"A"}, {"f.txt"}},
        {"file when url is null", R"([{"name": "A", "url": null, "file": "f.txt"}])", {"A"}, {"f.txt"}},
        {"empty url and no file", R"([{"name": "A", "url": ""}])", {"A"}, {""}},
        {"no name", R"([{"url": "a.bas"}])", {}, {}},
        {"neither url nor file", R"([{"name": "A", "author": "X"}])", {}, {}},
        {"elements that are no objects", R"(["A", 3, null, [1], {"name": "B", "url": "b"}])",
         {"B"}, {"b"}},
        {"empty name is kept", R"([{"name": "", "url": "x.bas"}])", {""}, {"x.bas"}},
        {"null name is empty", R"([{"name": null, "url": "x.bas"}])", {""}, {"x.bas"}},
        {"number as name and url", R"([{"name": 7, "url": 12}])", {"7"}, {"12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<CatalogRecord> records = read_catalog(c.document);
        EXPECT_EQ(names_of(records), c.names);
        EXPECT_EQ(urls_of(records), c.urls);
    }
}

// The year stays a JSON value: 1993 is kept as a number, and a missing year becomes the empty
// string, not null. An unknown key such as x is ignored.
TEST(CatalogDocument, KeepsAuthorYearAndInstructionsAndDefaultsTheMissingOnes) {
    const auto records = read_catalog(
        R"([{"name": "Hra", "author": "Eva", "year": 1993, "url": "h.bas", "instructions": "h.txt", "x": 1},
            {"name": "Demo", "file": "d.bas"}])");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].author, "Eva");
    EXPECT_EQ(records[0].year, Json(1993));
    EXPECT_EQ(records[0].instructions, "h.txt");
    EXPECT_EQ(records[1].author, "");
    EXPECT_EQ(records[1].year, Json(""));
    EXPECT_EQ(records[1].instructions, "");
}

// Neither FF nor FE can occur in UTF-8. Each is replaced separately, so two bad bytes give two
// replacement characters, and the rest of the entry survives.
TEST(CatalogDocument, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    const std::string body = "[{\"name\": \"Hra \xff\xfe\", \"url\": \"a.bas\"}]";
    const auto records = read_catalog(body);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "Hra \xEF\xBF\xBD\xEF\xBF\xBD");
}

// Text that is not JSON raises an error, unlike valid JSON of the wrong shape, so a caller can
// tell a broken answer from an empty catalogue.
TEST(CatalogDocument, AMalformedDocumentIsAnErrorWithADescription) {
    for (const char* body : {"", "[", "[{\"name\": }]", "<html>Not found</html>"}) {
        SCOPED_TRACE(body);
        try {
            read_catalog(body);
            // Reached only when read_catalog returned. ADD_FAILURE records the failure without
            // leaving the loop, so the other bodies are still tried.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("the catalog is not valid JSON: "),
                      std::string::npos)
                << error.what();
        }
    }
    // Nesting far deeper than any catalogue is refused, not followed.
    EXPECT_THROW(read_catalog(std::string(100000, '[') + std::string(100000, ']')),
                 std::runtime_error);
}

// The catalogue's names are Czech: they are in Czech order under an English locale as under
// a Czech one (the locale named by the environment, LC_ALL here).
class CatalogOrder : public ::testing::TestWithParam<const char*> {
  protected:
    // The old value is saved before it is overwritten, and the sorting locale is set up after
    // LC_ALL has the parameter's value, so that this happens under it. When the ASSERT fails,
    // GoogleTest skips the test body but still calls TearDown, which puts the variable back.
    void SetUp() override {
        if (const char* old = std::getenv("LC_ALL")) saved_ = old;
        setenv("LC_ALL", GetParam(), 1);
        ASSERT_TRUE(init_czech_locale_for_sort());
    }
    void TearDown() override {
        // Unset and empty are different states of the variable, so one that was unset is removed
        // again, not set to empty text.
        if (saved_)
            setenv("LC_ALL", saved_->c_str(), 1);
        else
            unsetenv("LC_ALL");
        // The environment belongs to the whole process, so the locale is set up once more under
        // the restored value for the tests that follow.
        init_czech_locale_for_sort();
    }
    // Holds nothing when LC_ALL was not set. It is a copy, because the text getenv points to may
    // change with the next setenv.
    std::optional<std::string> saved_;
};

INSTANTIATE_TEST_SUITE_P(UserLocales, CatalogOrder,
                         ::testing::Values("cs_CZ.UTF-8", "en_US.UTF-8", "de_DE.UTF-8", "C"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // Test names may hold only letters, digits and underscores, so the
                             // part from the dot on is cut: cs_CZ.UTF-8 gives cs_CZ. For C, find
                             // returns npos and substr keeps the whole name.
                             return name.substr(0, name.find('.'));
                         });

// In Czech, č is a letter of its own after c, and ch is one after h. Chata therefore follows Hora,
// though by its bytes it would come before Cibule. Capitals do not split the list: zebra stands
// before Žába because z precedes ž.
TEST_P(CatalogOrder, NamesAreInCzechAlphabeticalOrder) {
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {{"Čáp", "Cibule"}, {"Cibule", "Čáp"}},
        {{"Chata", "Čáp", "Hora", "Cibule"}, {"Cibule", "Čáp", "Hora", "Chata"}},
        {{"Žába", "zebra", "ulice", "řeka", "rak", "chata", "hrad", "čaj", "cesta"},
         {"cesta", "čaj", "hrad", "chata", "rak", "řeka", "ulice", "zebra", "Žába"}},
    };
    for (const Case& c : cases) {
        std::vector<CatalogRecord> records;
        for (const std::string& name : c.given) records.push_back({.name = name});
        sort_catalog(records);
        EXPECT_EQ(names_of(records), c.listed);
    }
}

// The sort must be stable. The urls serve as marks: the Hra records 1, 3 and 4 keep their order
// and Abc, number 2, moves to the front, which gives 2, 1, 3, 4.
TEST_P(CatalogOrder, EqualNamesKeepTheOrderOfTheFile) {
    std::vector<CatalogRecord> records = {
        {.name = "Hra", .url = "1"}, {.name = "Abc", .url = "2"}, {.name = "Hra", .url = "3"},
        {.name = "Hra", .url = "4"}};
    sort_catalog(records);
    EXPECT_EQ(urls_of(records), (std::vector<std::string>{"2", "1", "3", "4"}));
}

// A year of zero is spoken as unknown, whether it is 0, 0.0 or the text "0", while an empty or
// null year leaves nothing after the comma. An empty author keeps its place between the commas.
// The hint is added only when the instructions hold more than blanks.
TEST(CatalogRecordSpeech, YearAuthorAndHint) {
    struct Case {
        CatalogRecord record;
        const char* text;
        const char* with_hint;
    };
    const Case cases[] = {
        {{.name = "Hangman", .author = "", .year = 0, .instructions = "h.txt"},
         "Hangman, , unknown", "Hangman, , unknown. Press F2 for instructions"},
        {{.name = "Hra", .author = "Eva", .year = "0"}, "Hra, Eva, unknown", "Hra, Eva, unknown"},
        {{.name = "Hra", .author = "Eva", .year = 1993}, "Hra, Eva, 1993", "Hra, Eva, 1993"},
        {{.name = "Hra", .author = "Eva", .year = "1991"}, "Hra, Eva, 1991", "Hra, Eva, 1991"},
        {{.name = "Hra", .author = "Eva", .year = ""}, "Hra, Eva, ", "Hra, Eva, "},
        {{.name = "Hra", .author = "Eva", .year = nullptr}, "Hra, Eva, ", "Hra, Eva, "},
        {{.name = "Hra", .author = "Eva", .year = 0.0}, "Hra, Eva, unknown", "Hra, Eva, unknown"},
        // Instructions of blanks only open nothing, so nothing invites the user to F2.
        {{.name = "Hra", .author = "Eva", .year = 1993, .instructions = " \t "},
         "Hra, Eva, 1993", "Hra, Eva, 1993"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.with_hint);
        EXPECT_EQ(catalog_record_text(c.record), c.text);
        EXPECT_EQ(catalog_record_text_with_hint(c.record), c.with_hint);
    }
}

// The no-break space counts as blank too. When trimming leaves nothing, the result is nullopt and
// not an empty address.
TEST(CatalogRecordSpeech, InstructionsAddressIsTrimmed) {
    EXPECT_EQ(catalog_instructions_address({.instructions = "  navod.txt \n"}), "navod.txt");
    EXPECT_EQ(catalog_instructions_address({.instructions = " \u00a0"}), std::nullopt);
    EXPECT_EQ(catalog_instructions_address({.instructions = ""}), std::nullopt);
}

// A missing value, or one that is no array, reads as no identifiers. Within an array the empty
// text, null, 0 and false are dropped, while 5 becomes "5".
TEST(CatalogSeenIds, StoredValuesAreReadAsTextWithoutTheEmptyOnes) {
    struct Case {
        const char* stored;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {R"({})", {}},
        {R"({"catalog_last_seen_ids": "a.bas"})", {}},
        {R"({"catalog_last_seen_ids": {"a": 1}})", {}},
        {R"({"catalog_last_seen_ids": ["a.bas", "", null, 0, false, 5, "b.bas"]})",
         {"a.bas", "5", "b.bas"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(read_seen_catalog_ids(Settings::parse(c.stored)), c.ids);
    }
}

CatalogRecord program(std::string name, std::string url = "") {
    // The address is built before the next line moves the name away. Since an empty url is
    // replaced here, a row that needs an empty address builds its record directly.
    if (url.empty()) url = name + ".bas";
    return {.name = std::move(name), .url = std::move(url)};
}

// A program is new when its identifier is not in seen. The identifier is the trimmed url, or the
// trimmed name when the url is blank. The message names programs in catalogue order, while the
// stored list is sorted, free of duplicates and without identifiers that left the catalogue, such
// as gone.bas. Two records with one url count as two programs but store one identifier.
TEST(CatalogNewPrograms, MessageAndStoredIdentifiers) {
    const std::vector<CatalogRecord> three = {program("Hra"), program("Demo"), program("Kostky")};
    const std::vector<CatalogRecord> six = {program("A"), program("B"), program("C"),
                                            program("D"), program("E"), program("F")};
    struct Case {
        const char* what;
        std::vector<CatalogRecord> records;
        // An empty list means a first load, which announces nothing. Rows that expect a message
        // therefore hold at least one identifier, if only gone.bas or o, which match no record.
        std::vector<std::string> seen;
        std::optional<std::string> message;
        // nullopt leaves the remembered list alone, which is not the same as storing an empty one.
        std::optional<std::vector<std::string>> stored;
    };
    const Case cases[] = {
        {"first load stores silently", three, {}, std::nullopt,
         std::vector<std::string>{"Demo.bas", "Hra.bas", "Kostky.bas"}},
        {"nothing new", three, {"Demo.bas", "Hra.bas", "Kostky.bas"}, std::nullopt,
         std::vector<std::string>{"Demo.bas", "Hra.bas", "Kostky.bas"}},
        {"one new", {program("Old"), program("Hra")}, {"Old.bas"},
         "1 new program was added to the catalog: Hra.",
         std::vector<std::string>{"Hra.bas", "Old.bas"}},
        {"three new in display order", three, {"gone.bas"},
         "3 new programs were added to the catalog: Hra, Demo and Kostky.",
         std::vector<std::string>{"Demo.bas", "Hra.bas", "Kostky.bas"}},
        // The longer form starts at five names.
        {"four new", {six.begin(), six.begin() + 4}, {"gone.bas"},
         "4 new programs were added to the catalog: A, B, C and D.",
         std::vector<std::string>{"A.bas", "B.bas", "C.bas", "D.bas"}},
        {"five new", {six.begin(), six.begin() + 5}, {"gone.bas"},
         "A total of 5 new programs were added to the catalog: A, B, C, D and E.",
         std::vector<std::string>{"A.bas", "B.bas", "C.bas", "D.bas", "E.bas"}},
        {"six new", six, {"gone.bas"},
         "A total of 6 new programs were added to the catalog: A, B, C, D, E and F.",
         std::vector<std::string>{"A.bas", "B.bas", "C.bas", "D.bas", "E.bas", "F.bas"}},
        {"same url, two names", {program("Hra", "x.bas"), program("Hra 2", "x.bas")}, {"o"},
         "2 new programs were added to the catalog: Hra and Hra 2.",
         std::vector<std::string>{"x.bas"}},
        {"blank url: the name identifies", {program("Old"), {.name = " Nova ", .url = "  "}},
         {"Old.bas"}, "1 new program was added to the catalog: Nova.",
         std::vector<std::string>{"Nova", "Old.bas"}},
        {"blank url and name take no part", {program("Old"), {.name = " ", .url = " "}},
         {"Old.bas"}, std::nullopt, std::vector<std::string>{"Old.bas"}},
        {"blank names: the identifiers stand in", {{.name = "", .url = "n.bas"}}, {"o"},
         "1 new program was added to the catalog: n.bas.", std::vector<std::string>{"n.bas"}},
        // A failed or empty download keeps what was remembered: nothing is stored, so the
        // next good load still announces what is new.
        {"empty catalogue stores nothing", {}, {"Hra.bas"}, std::nullopt, std::nullopt},
        {"no identifiers stores nothing", {{.name = "", .url = ""}}, {"Hra.bas"}, std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CatalogNotice notice = check_new_catalog_programs(c.records, c.seen);
        EXPECT_EQ(notice.message, c.message);
        EXPECT_EQ(notice.ids_to_store, c.stored);
    }
}

// The empty load must store nothing. Had it stored an empty list, the third call would look like a
// first load, and Demo would be remembered without a message.
TEST(CatalogNewPrograms, AFailedLoadBetweenTwoGoodOnesStillAnnouncesTheNewProgram) {
    Settings settings = Settings::object();
    // Captures settings by reference, so each call reads what the ones before it stored.
    auto load = [&](const std::vector<CatalogRecord>& records) {
        CatalogNotice notice = check_new_catalog_programs(records, read_seen_catalog_ids(settings));
        if (notice.ids_to_store) write_seen_catalog_ids(settings, *notice.ids_to_store);
        return notice.message;
    };
    EXPECT_EQ(load({program("Hra")}), std::nullopt);
    EXPECT_EQ(load({}), std::nullopt);
    EXPECT_EQ(load({program("Hra"), program("Demo")}),
              "1 new program was added to the catalog: Demo.");
    EXPECT_EQ(settings["catalog_last_seen_ids"], Settings::parse(R"(["Demo.bas", "Hra.bas"])"));
}

// Commas separate the names up to the last two, which are joined by "and" with no comma before it.
TEST(CatalogNewPrograms, NamesAreJoinedWithAnd) {
    EXPECT_EQ(join_catalog_names({}), "");
    EXPECT_EQ(join_catalog_names({"Hra"}), "Hra");
    EXPECT_EQ(join_catalog_names({"Hra", "Demo"}), "Hra and Demo");
    EXPECT_EQ(join_catalog_names({"Hra", "Demo", "Kostky"}), "Hra, Demo and Kostky");
}

}  // namespace
}  // namespace vornix
