/*
 * Exercises loading, repairing and saving the JSON settings, along with the separate readers for
 * the start language and start action and the identifier generator. Most tests put raw bytes into
 * settings.json inside a fresh temporary folder, call load(), then compare the returned object,
 * the file as it now stands on disk and the messages gathered in reported. The file has to be in
 * place before load(), because a missing one counts as a first start. Messages add up over several
 * loads until a test clears them.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

// The order is part of the check, since tests compare this list with keys_of() element by element.
// A new default belongs at the position where the program writes it, not simply at the end.
const std::vector<std::string> kDefaultKeys = {
    "programs_folder",      "voice_enabled",
    "voice_name",           "voice_rate",
    "voice_pitch",          "voice_volume",
    "sounds_enabled",       "sound_volume",
    "last_run_version",     "first_run_after_update",
    "check_updates_on_start", "update_channel",
    "run_after_open_from_catalog", "suppress_load_errors_after_loading",
    "announce_running_on_start", "after_run_action",
    "set_conversational_after_run", "catalog_last_seen_ids",
    "collect_analytics",    "user_id"};

// Returns the keys in the object's own iteration order, unsorted, so a default written in the
// wrong place fails the comparison as surely as a missing one.
std::vector<std::string> keys_of(const Settings& settings) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : settings.items()) keys.push_back(key);
    return keys;
}

// Checks the length first, which keeps the fixed indexes below inside the string. Upper-case hex
// digits are refused, so the generator is held to lower case.
bool is_uuid4(const std::string& text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    // Index 14 opens the third group and carries the version. Index 19 opens the fourth, where the
    // variant bits 10 at the top leave only 8, 9, a and b.
    return text[14] == '4' && std::string("89ab").find(text[19]) != std::string::npos;
}

class SettingsFileTest : public ::testing::Test {
protected:
    // Must stay the first member: the paths below are built from it, and members are initialised
    // in the order of their declaration.
    TempFolder temp;
    std::string config_dir = temp / "config";
    std::string documents_dir = temp / "Dokumenty";
    std::string settings_path = config_dir + "/settings.json";
    std::vector<std::string> reported;

    // Creates only the configuration folder. The documents folder stays missing, so a first start
    // has to create the whole path to the programs folder.
    void SetUp() override { fs::create_directories(config_dir); }

    // Passes APP_VERSION unless told otherwise, while the tests expect the stored version to be
    // the literal "1.1". Raising the constant means changing those expectations and the sample
    // files too.
    LoadedSettings load(const std::string& version = APP_VERSION) {
        return init_settings(config_dir, documents_dir,
                             [this](const std::string& m) { reported.push_back(m); }, version);
    }
    Settings file_contents() { return Settings::parse(read_bytes(settings_path)); }
};

TEST_F(SettingsFileTest, FirstStartWritesTheTwentyDefaultsInOrder) {
    LoadedSettings loaded = load();

    EXPECT_TRUE(loaded.is_first_run);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(loaded.settings_file, settings_path);
    Settings saved = file_contents();
    EXPECT_EQ(keys_of(saved), kDefaultKeys);
    // Equality with the returned object shows that load() itself wrote the file, as this test
    // never saves.
    EXPECT_EQ(saved, loaded.settings);
    EXPECT_TRUE(is_uuid4(saved["user_id"].get<std::string>())) << saved["user_id"];
    EXPECT_EQ(saved["last_run_version"], "1.1");
    EXPECT_EQ(saved["first_run_after_update"], false);
    EXPECT_EQ(saved["voice_name"], nullptr);
    EXPECT_EQ(saved["voice_rate"], 10);
    EXPECT_EQ(saved["after_run_action"], "startup_screen");
    EXPECT_EQ(saved["catalog_last_seen_ids"], Settings::array());

    const std::string folder = documents_dir + "/Vornix Basic";
    EXPECT_EQ(saved["programs_folder"], folder);
    EXPECT_EQ(loaded.programs_folder, folder);
    EXPECT_TRUE(fs::is_directory(folder));
    // Neither key is written as a default; their readers supply a fallback when the key is absent,
    // "cs" for the language and "conversational" for the start action.
    EXPECT_FALSE(saved.contains("language"));
    EXPECT_FALSE(saved.contains("startupaction"));

    // The second start is no first start and keeps the identifier.
    LoadedSettings again = load();
    // The first load left a file with the current version in it, so this one sees neither a first
    // start nor an update.
    EXPECT_FALSE(again.is_first_run);
    EXPECT_EQ(again.settings["user_id"], saved["user_id"]);
    EXPECT_EQ(again.settings["first_run_after_update"], false);
}

TEST_F(SettingsFileTest, TheFileLayoutIsIndentedAsciiWithoutTrailingNewline) {
    Settings settings = Settings::object();
    settings["folder"] = "C:\\Programy Žába";
    settings["ids"] = {"a", "b"};
    settings["none"] = Settings::array();
    // U+1F600 lies above the 16-bit range, so the escaped form needs a surrogate pair: 0x1F600 -
    // 0x10000 = 0xF600, whose upper ten bits give d83d and lower ten de00.
    settings["emoji"] = "\xF0\x9F\x98\x80";
    settings["flag"] = true;
    settings["name"] = nullptr;
    settings["count"] = 7;
    EXPECT_EQ(settings_to_text(settings),
              "{\n"
              "    \"folder\": \"C:\\\\Programy \\u017d\\u00e1ba\",\n"
              "    \"ids\": [\n"
              "        \"a\",\n"
              "        \"b\"\n"
              "    ],\n"
              "    \"none\": [],\n"
              "    \"emoji\": \"\\ud83d\\ude00\",\n"
              "    \"flag\": true,\n"
              "    \"name\": null,\n"
              "    \"count\": 7\n"
              "}");
}

TEST_F(SettingsFileTest, NonAsciiFolderIsStoredEscapedAndReadBackUnchanged) {
    const std::string folder = temp / "Programy Příliš žluťoučký";
    // The letters go in as raw UTF-8. With no user_id in the file, load() has to write it back,
    // and that rewritten text is what the checks below read.
    write_bytes(settings_path, "{\"programs_folder\": \"" + folder + "\"}");
    LoadedSettings loaded = load();

    EXPECT_EQ(loaded.programs_folder, folder);
    EXPECT_TRUE(fs::is_directory(folder));
    const std::string text = read_bytes(settings_path);
    // The cast matters where char is signed: a byte such as 0xC5 would be negative there and pass
    // as smaller than 0x80.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    EXPECT_NE(text.find("P\\u0159\\u00edli\\u0161 \\u017elu\\u0165ou\\u010dk\\u00fd"),
              std::string::npos)
        << text;
    EXPECT_EQ(load().settings["programs_folder"], folder);
}

TEST_F(SettingsFileTest, UnknownAndPartialKeysSurviveInTheirPlaces) {
    // The current version and a user_id are given so that load() finds nothing to update.
    write_bytes(settings_path,
                R"({"zz_custom": {"x": [1]}, "voice_rate": "fast", "language": "sk",)"
                R"( "user_id": "keep-me", "last_run_version": "1.1", "startupaction": "menu"})");
    LoadedSettings loaded = load();
    EXPECT_FALSE(loaded.is_first_run);
    EXPECT_TRUE(reported.empty());

    // Nothing changed, so nothing was written yet; the next save writes the whole object.
    ASSERT_TRUE(save_settings(loaded.settings, loaded.settings_file, nullptr));
    Settings saved = file_contents();
    // Known keys take their default places even when the file lists them elsewhere, as voice_rate
    // and user_id do here. The unknown ones follow in the order of the file.
    std::vector<std::string> expected = kDefaultKeys;
    expected.insert(expected.end(), {"zz_custom", "language", "startupaction"});
    EXPECT_EQ(keys_of(saved), expected);
    EXPECT_EQ(saved["voice_rate"], "fast");  // the file's value wins, whatever its type
    EXPECT_EQ(saved["zz_custom"], Settings::parse(R"({"x": [1]})"));
    EXPECT_EQ(saved["user_id"], "keep-me");
    EXPECT_EQ(saved["voice_volume"], 100);
}

TEST_F(SettingsFileTest, VersionTrackingAndUserId) {
    struct Case {
        const char* file;
        bool saved;                   // the start wrote the file
        bool first_run_after_update;  // afterwards
    };
    // An earlier version that differs sets the flag, and the number 1.0 counts as one. A null or
    // absent version clears it, even if it was true. With an equal version the stored flag stays
    // as it was and nothing is written.
    const Case cases[] = {
        {R"({"user_id": "u", "last_run_version": "1.0"})", true, true},
        {R"({"user_id": "u", "last_run_version": "1.1", "first_run_after_update": true})", false,
         true},
        {R"({"user_id": "u", "last_run_version": "1.1"})", false, false},
        {R"({"user_id": "u", "last_run_version": ""})", true, false},
        {R"({"user_id": "u", "last_run_version": null, "first_run_after_update": true})", true,
         false},
        {R"({"user_id": "u", "last_run_version": 1.0})", true, true},
        {R"({"user_id": "u"})", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        write_bytes(settings_path, c.file);
        LoadedSettings loaded = load();
        EXPECT_EQ(loaded.settings["first_run_after_update"], c.first_run_after_update);
        EXPECT_EQ(loaded.settings["last_run_version"], "1.1");
        EXPECT_EQ(loaded.settings["user_id"], "u");
        if (c.saved) {
            EXPECT_EQ(file_contents(), loaded.settings);
        } else {
            // Compared as bytes, because a rewrite would turn the one-line sample into the
            // indented layout even with equal values.
            EXPECT_EQ(read_bytes(settings_path), c.file);
        }
    }
}

TEST_F(SettingsFileTest, EmptyOrMissingUserIdGetsANewOne) {
    std::set<std::string> ids;
    for (const char* file : {R"({"user_id": ""})", R"({"user_id": null})", "{}"}) {
        SCOPED_TRACE(file);
        write_bytes(settings_path, file);
        const std::string id = load().settings["user_id"].get<std::string>();
        EXPECT_TRUE(is_uuid4(id)) << id;
        // The new identifier must reach the disk, or each start would get a different one.
        EXPECT_EQ(file_contents()["user_id"], id);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 3u);
}

TEST_F(SettingsFileTest, ADamagedFileIsKeptAsBackupAndReplacedByDefaults) {
    const std::string damaged_files[] = {
        R"({"voice_rate": 5, "language": "sk")",  // cut off
        "[1, 2]",                                // not an object
        "{\"programs_folder\": \"\xff\xfe\"}",    // not UTF-8
        "",
    };
    for (const std::string& damaged : damaged_files) {
        SCOPED_TRACE(damaged);
        reported.clear();
        write_bytes(settings_path, damaged);
        LoadedSettings loaded = load();

        ASSERT_EQ(reported.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. The length check after it requires some reason behind the prefix.
        EXPECT_EQ(reported[0].rfind("Error reading settings, using default values: ", 0), 0u)
            << reported[0];
        EXPECT_GT(reported[0].size(), std::string("Error reading settings, using default values: ").size());
        // Defaults are used, yet a file was there, so this does not count as a first start.
        EXPECT_FALSE(loaded.is_first_run);
        EXPECT_EQ(loaded.backup_file, settings_path + ".damaged");
        // Every pass uses the same backup name, so a later damaged file has to replace the earlier
        // backup.
        EXPECT_EQ(read_bytes(settings_path + ".damaged"), damaged);
        Settings saved = file_contents();
        EXPECT_EQ(keys_of(saved), kDefaultKeys);
        EXPECT_EQ(saved["voice_rate"], 10);
        EXPECT_TRUE(is_uuid4(saved["user_id"].get<std::string>()));
        EXPECT_EQ(saved["first_run_after_update"], false);
    }
}

TEST_F(SettingsFileTest, AFileNestedTooDeeplyIsTreatedAsDamaged) {
    // 50 000 levels (300 KB) would take the indented writer gigabytes to write back.
    std::string deep;
    // The text is well-formed JSON, so only its depth can get it refused. At four spaces a level,
    // opening and closing lines would add up to about 2 x 4 x 50000² / 2 = 10^10 bytes.
    for (int i = 0; i < 50000; ++i) deep += "{\"a\":";
    deep += "1" + std::string(50000, '}');
    write_bytes(settings_path, deep);
    LoadedSettings loaded = load();

    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].rfind("Error reading settings, using default values: ", 0), 0u)
        << reported[0];
    EXPECT_EQ(loaded.backup_file, settings_path + ".damaged");
    EXPECT_EQ(read_bytes(settings_path + ".damaged"), deep);
    EXPECT_EQ(keys_of(file_contents()), kDefaultKeys);
    EXPECT_LT(read_bytes(settings_path).size(), 2000u);
    // The replaced file holds defaults without a language, hence the fallback.
    EXPECT_EQ(read_saved_language(config_dir), "cs");

    // A value nested within the limit is an ordinary unknown member and is kept.
    const std::string nested = "{\"zz\": [[[[{\"b\": [1]}]]]]}";
    write_bytes(settings_path, nested);
    reported.clear();
    EXPECT_EQ(load().settings["zz"], Settings::parse(nested)["zz"]);
    EXPECT_TRUE(reported.empty());
}

TEST_F(SettingsFileTest, AFailedSaveIsReportedAndLeavesTheOldFile) {
    // The parent folders do not exist and saving does not create them, so the write must fail.
    const std::string missing_folder_path = temp / "no/such/folder/settings.json";
    EXPECT_FALSE(save_settings(Settings::object(), missing_folder_path,
                               [this](const std::string& m) { reported.push_back(m); }));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].rfind("Error saving settings: ", 0), 0u) << reported[0];

    // A save that replaces the file leaves no temporary file behind.
    write_bytes(settings_path, "{}");
    Settings settings = Settings::object();
    settings["a"] = 1;
    EXPECT_TRUE(save_settings(settings, settings_path, nullptr));
    EXPECT_EQ(read_bytes(settings_path), "{\n    \"a\": 1\n}");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(config_dir)) {
        names.push_back(entry.path().filename().string());
    }
    // SetUp made this folder empty, so any leftover would show up as an extra name.
    EXPECT_EQ(names, std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsFileTest, AProgramsFolderThatCannotBeCreatedDoesNotStopTheStart) {
    // A plain file where a parent folder should be makes the creation fail whatever rights the
    // test runs with. The configured path is still returned as it stands, with no fallback folder
    // and no message.
    write_bytes(temp / "blocker", "a file in the way");
    write_bytes(settings_path, "{\"programs_folder\": \"" + (temp / "blocker/sub") + "\"}");
    LoadedSettings loaded = load();
    EXPECT_EQ(loaded.programs_folder, temp / "blocker/sub");
    EXPECT_TRUE(reported.empty());
}

TEST(SavedLanguage, ReadOnItsOwnWithCzechAsDefault) {
    struct Case {
        const char* file;  // nullptr: no file
        const char* language;
    };
    // A string is passed on even if it is an unlisted language like "de", and a value of another
    // type gives an empty result. No file, no such key, a non-object or broken JSON gives "cs".
    const Case cases[] = {
        {nullptr, "cs"},
        {R"({"language": "en"})", "en"},
        {R"({"language": "sk", "voice_rate": 3})", "sk"},
        {R"({"voice_rate": 3})", "cs"},
        {R"({"language": "de"})", "de"},
        {R"({"language": 5})", ""},
        {R"({"language": null})", ""},
        {"[\"en\"]", "cs"},
        {"{\"language\": \"en\"", "cs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        // A new folder for each row, so that no file from an earlier row is left when the row
        // without one runs.
        TempFolder temp;
        if (c.file) write_bytes(temp / "settings.json", c.file);
        EXPECT_EQ(read_saved_language(temp.path().string()), c.language);
    }
}

TEST(StartupAction, UnknownValuesCountAsConversational) {
    struct Case {
        const char* settings;
        const char* action;
    };
    // The match is exact and case-sensitive, so "Menu" falls back. Unlike the language, an unknown
    // string is not passed on.
    const Case cases[] = {
        {R"({"startupaction": "menu"})", "menu"},
        {R"({"startupaction": "catalog"})", "catalog"},
        {R"({"startupaction": "conversational"})", "conversational"},
        {R"({})", "conversational"},
        {R"({"startupaction": "Menu"})", "conversational"},
        {R"({"startupaction": "editor"})", "conversational"},
        {R"({"startupaction": null})", "conversational"},
        {R"({"startupaction": 1})", "conversational"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        EXPECT_EQ(get_startup_action(Settings::parse(c.settings)), c.action);
    }
}

TEST(Uuid, IsVersionFourAndDiffersEachTime) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string id = make_uuid4();
        ASSERT_TRUE(is_uuid4(id)) << id;
        seen.insert(id);
    }
    // The set drops duplicates, so a single repeated identifier would make it smaller than 200.
    EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace vornix
