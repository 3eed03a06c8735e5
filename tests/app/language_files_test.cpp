/*
 * Loads the pronunciation and braille tables of a language and checks the maps, paths and warnings
 * that come back. The tables in the build's program folder are checked for completeness, while the
 * fixture writes small JSON files into a temporary folder and passes reload_language_files
 * callbacks that record their calls. The tables are looked for in the process-wide program folder,
 * so set_app_dir has to come before a load and is cleared afterwards.
 */
#include "app/language_files.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "common/paths.h"
#include "common/text.h"
#include "temp_folder.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_bytes;

TEST(PronunciationTables, EachLanguageNamesAllPunctuationAndSymbols) {
    // The space and the 32 ASCII punctuation signs.
    const std::string ascii_signs = " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
    for (const char* lang : {"cs", "sk", "en"}) {
        SCOPED_TRACE(lang);
        const std::string path = testing::build_program_folder() + "/pronunciation_" + lang + ".json";
        ASSERT_TRUE(fs::exists(path));
        set_app_dir(testing::build_program_folder());
        std::vector<std::string> warnings;
        PronunciationMap map =
            load_pronunciation_map(lang, [&](const std::string& m) { warnings.push_back(m); });
        // Cleared before the checks, because a failing ASSERT leaves the function at once and the
        // folder would stay set for later tests.
        set_app_dir("");
        EXPECT_TRUE(warnings.empty());
        // The file holds exactly what was loaded: no member was dropped for its type.
        EXPECT_EQ(map.size(), nlohmann::json::parse(testing::read_bytes(path)).size());
        for (char c : ascii_signs) {
            auto it = map.find(std::string(1, c));
            ASSERT_NE(it, map.end()) << "no entry for '" << c << "'";
            EXPECT_FALSE(it->second.empty());
        }
        for (const auto& [key, spoken] : map) {
            // Counted in characters, not bytes: "€" is one character but three bytes in UTF-8.
            EXPECT_EQ(utf8_to_u32(key).size(), 1u) << key;
            // A name equal to its sign would be no better than no entry, as spoken_char already
            // falls back to the character itself.
            EXPECT_NE(spoken, key);
        }
    }
}

// A character without an entry comes back as UTF-8 text, also from an empty map, so the caller
// always has something to speak.
TEST(PronunciationTables, SpokenCharFallsBackToTheCharacter) {
    const PronunciationMap map = {{" ", "mezera"}, {"€", "euro"}};
    EXPECT_EQ(spoken_char(map, U' '), "mezera");
    EXPECT_EQ(spoken_char(map, U'€'), "euro");
    EXPECT_EQ(spoken_char(map, U'ž'), "ž");
    EXPECT_EQ(spoken_char({}, U'A'), "A");
}

class LanguageFilesTest : public ::testing::Test {
protected:
    TempFolder temp;
    std::vector<std::string> warnings;
    std::vector<std::string> braille_paths;
    LanguageFileNotifier notify = [this](const std::string& m) { warnings.push_back(m); };
    // Notes the path without opening the file, so a test need not write a braille table to see
    // which one was chosen.
    BrailleHandlerBuilder builder = [this](const std::string& path) {
        braille_paths.push_back(path);
    };

    void SetUp() override { set_app_dir(temp.path().string()); }
    void TearDown() override { set_app_dir(""); }
};

TEST_F(LanguageFilesTest, EnglishWithoutItsOwnTableUsesTheCzechOneSilently) {
    // The number under "x" is not a spoken text: the loader drops that member without a warning
    // and keeps the rest.
    write_bytes(temp / "pronunciation_cs.json", R"({".": "tečka", "x": 5})");
    write_bytes(temp / "braille_cs.json", "{}");
    LanguageFiles files = reload_language_files("en", notify, builder);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(files.pronunciation_map, (PronunciationMap{{".", "tečka"}}));
    // The path handed to the builder is the Czech one, though "en" was asked for.
    EXPECT_EQ(braille_paths, std::vector<std::string>{temp / "braille_cs.json"});
    EXPECT_EQ(files.braille_table_path, temp / "braille_cs.json");
    EXPECT_TRUE(files.braille_handler_built);
}

TEST_F(LanguageFilesTest, MissingOrBrokenTablesAreReportedAndLeaveTheMapEmpty) {
    struct Case {
        const char* file;  // content of pronunciation_sk.json, nullptr: absent
        const char* error_start;
    };
    // The rows are an absent file, a trailing comma, valid JSON of the wrong kind and a byte that
    // is not UTF-8. The absent file's reason is left open by the empty start, which matches any
    // text.
    const Case cases[] = {
        {nullptr, ""},
        {R"({"." : "bodka",})", "parse error"},
        {R"(["bodka"])", "the table is not a JSON object"},
        {"{\".\": \"bod\xff\"}", "parse error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(absent)");
        warnings.clear();
        braille_paths.clear();
        // Takes away the file of the previous row; remove does not fail when there is none.
        fs::remove(temp / "pronunciation_sk.json");
        if (c.file) write_bytes(temp / "pronunciation_sk.json", c.file);
        LanguageFiles files = reload_language_files("sk", notify, builder);

        EXPECT_TRUE(files.pronunciation_map.empty());
        ASSERT_EQ(warnings.size(), 1u);
        const std::string start =
            "WARNING: Cannot load pronunciation file (" + (temp / "pronunciation_sk.json") + "): ";
        EXPECT_EQ(warnings[0].rfind(start, 0), 0u) << warnings[0];
        // A find that starts at the prefix's end and succeeds right there means that the reason
        // follows the prefix directly.
        EXPECT_EQ(warnings[0].find(c.error_start, start.size()), start.size()) << warnings[0];
        // Needed for the absent file, whose empty start would also match a warning without a
        // reason.
        EXPECT_GT(warnings[0].size(), start.size());
        // The braille table is loaded all the same.
        EXPECT_EQ(braille_paths, std::vector<std::string>{temp / "braille_sk.json"});
    }
}

TEST_F(LanguageFilesTest, AFailingBrailleHandlerIsReported) {
    write_bytes(temp / "pronunciation_cs.json", R"({".": "tečka"})");
    // The builder's exception does not leave reload_language_files: its text ends the warning, the
    // handler counts as not built, and the pronunciation map is kept.
    LanguageFiles files = reload_language_files(
        "cs", notify, [](const std::string&) { throw std::runtime_error("bad key code"); });
    EXPECT_FALSE(files.braille_handler_built);
    EXPECT_EQ(files.pronunciation_map.size(), 1u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "WARNING: Cannot load braille file (" + (temp / "braille_cs.json") + "): bad key code");
}

}  // namespace
}  // namespace vornix
