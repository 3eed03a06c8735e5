/*
 * Checks the table of settings and the functions that read and write through it. The table's rows
 * supply types, ranges, choices and defaults; the tests compare them with the default object and
 * then read from JSON that is empty, of the wrong type or out of range. Reading falls back to the
 * row's default instead of failing, and read_setting_choice also rejects text outside the row's
 * list. The last test writes values and checks the order of keys in the result.
 */
#include "common/settings_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace vornix {
namespace {

Settings parsed(const char* text) { return Settings::parse(text); }

TEST(SettingsTable, DefaultsAreTheTwentyStoredRowsInOrderWithTheirValues) {
    // Comparing the whole dump fixes the keys, their order and their values together, so adding,
    // moving or changing a default row means changing this text. The folder passed in gets a
    // subfolder appended to it.
    const Settings defaults = make_default_settings("/home/u/Dokumenty");
    EXPECT_EQ(defaults.dump(),
              R"({"programs_folder":"/home/u/Dokumenty/Vornix Basic","voice_enabled":true,)"
              R"("voice_name":null,"voice_rate":10,"voice_pitch":10,"voice_volume":100,)"
              R"("sounds_enabled":true,"sound_volume":100,"last_run_version":null,)"
              R"("first_run_after_update":false,"check_updates_on_start":true,)"
              R"("update_channel":"stable","run_after_open_from_catalog":false,)"
              R"("suppress_load_errors_after_loading":false,"announce_running_on_start":true,)"
              R"("after_run_action":"startup_screen","set_conversational_after_run":true,)"
              R"("catalog_last_seen_ids":[],"collect_analytics":true,"user_id":null})");
    for (const SettingRow& row : SETTING_ROWS) {
        SCOPED_TRACE(std::string(row.key));
        // This works both ways: a row marked in_defaults must be in the object, and a row without
        // the mark must be absent.
        EXPECT_EQ(defaults.contains(std::string(row.key)), row.in_defaults);
    }
}

TEST(SettingsTable, RowsGiveTheDialogItsRangesAndChoices) {
    for (const SettingRow& row : SETTING_ROWS) {
        SCOPED_TRACE(std::string(row.key));
        // The minimum must be below the maximum, and the default must lie within them, ends
        // included.
        if (row.type == SettingType::integer) {
            EXPECT_LT(row.min, row.max);
            EXPECT_GE(row.default_int, row.min);
            EXPECT_LE(row.default_int, row.max);
        }
        if (!row.choices.empty()) {
            // The comparison below uses default_text, which has a meaning only for text rows, so a
            // row of another type that has choices stops the test here.
            ASSERT_EQ(row.type, SettingType::text);
            EXPECT_EQ(row.choices[0], row.default_text) << "the default is offered first";
        }
    }
    EXPECT_EQ(setting::voice_rate.info().max, 20);
    EXPECT_EQ(setting::sound_volume.info().max, 100);
    EXPECT_EQ(setting::update_channel.info().choices.size(), 2u);
    // This setting has a row, and so a default when read, but is not stored among the defaults.
    // Its key has no underscore, unlike the name of the constant.
    EXPECT_FALSE(setting::startup_action.info().in_defaults);
    EXPECT_EQ(setting::startup_action.key(), "startupaction");
}

TEST(SettingsTable, AnEmptyObjectReadsEveryDefault) {
    const Settings none = Settings::object();
    EXPECT_TRUE(read_setting(none, setting::voice_enabled));
    EXPECT_FALSE(read_setting(none, setting::first_run_after_update));
    EXPECT_FALSE(read_setting(none, setting::quit_after_run));
    EXPECT_EQ(read_setting(none, setting::voice_rate), 10);
    EXPECT_EQ(read_setting(none, setting::voice_volume), 100);
    // read_setting_number returns a double where read_setting gives an int for the same kind of
    // row.
    EXPECT_EQ(read_setting_number(none, setting::sound_volume), 100.0);
    EXPECT_EQ(read_setting(none, setting::after_run_action), "startup_screen");
    EXPECT_EQ(read_setting(none, setting::update_channel), "stable");
    EXPECT_EQ(read_setting_choice(none, setting::startup_action), "conversational");
    // A text setting without a default text reads as no value, which callers can tell apart from a
    // stored text.
    EXPECT_EQ(read_setting(none, setting::voice_name), std::nullopt);
    EXPECT_EQ(read_setting(none, setting::programs_folder), std::nullopt);
    // Not an object at all reads the same.
    EXPECT_EQ(read_setting(Settings::array(), setting::voice_pitch), 10);
}

TEST(SettingsTable, ValuesOfTheWrongTypeReadAsTheDefault) {
    // Nothing is converted between types: neither the number 0 nor the text "false" switches a
    // setting off, so both switches read as their default, true. A null for after_run_action also
    // gives the default.
    const Settings s = parsed(
        R"({"voice_enabled": 0, "voice_rate": "fast", "voice_name": 5, "after_run_action": null,)"
        R"( "programs_folder": ["x"], "sounds_enabled": "false"})");
    EXPECT_TRUE(read_setting(s, setting::voice_enabled));
    EXPECT_TRUE(read_setting(s, setting::sounds_enabled));
    EXPECT_EQ(read_setting(s, setting::voice_rate), 10);
    EXPECT_EQ(read_setting(s, setting::voice_name), std::nullopt);
    EXPECT_EQ(read_setting(s, setting::after_run_action), "startup_screen");
    EXPECT_EQ(read_setting(s, setting::programs_folder), std::nullopt);
}

TEST(SettingsTable, NumbersAreCutTowardZeroAndHeldWithinInt) {
    struct Case {
        const char* file;
        int rate;
    };
    // The fraction is dropped, not rounded, so 12.9 gives 12 and -3.7 gives -3. Values beyond int
    // stop at its ends. The last one is the largest unsigned 64-bit integer, which a plain cast to
    // int would turn into -1.
    const Case cases[] = {
        {R"({"voice_rate": 15})", 15},
        {R"({"voice_rate": 12.9})", 12},
        {R"({"voice_rate": -3.7})", -3},
        {R"({"voice_rate": 40})", 40},  // outside the dialog's range, kept as stored
        {R"({"voice_rate": 1e300})", INT_MAX},
        {R"({"voice_rate": -1e300})", INT_MIN},
        {R"({"voice_rate": 18446744073709551615})", INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(read_setting(parsed(c.file), setting::voice_rate), c.rate);
    }
    // Read as a number, the same kind of setting keeps its fraction.
    EXPECT_EQ(read_setting_number(parsed(R"({"sound_volume": 50.5})"), setting::sound_volume), 50.5);
}

TEST(SettingsTable, AChoiceOutsideItsListReadsAsTheDefault) {
    struct Case {
        const char* file;
        const char* raw;     // read_setting
        const char* choice;  // read_setting_choice
    };
    // read_setting returns any stored text as it is, while read_setting_choice accepts only listed
    // texts and minds letter case: "Close" is not "close". A value of the wrong type has already
    // become the default in both.
    const Case cases[] = {
        {R"({"after_run_action": "close"})", "close", "close"},
        {R"({"after_run_action": "Close"})", "Close", "startup_screen"},
        {R"({"after_run_action": ""})", "", "startup_screen"},
        {R"({"after_run_action": 3})", "startup_screen", "startup_screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(read_setting(parsed(c.file), setting::after_run_action), c.raw);
        EXPECT_EQ(read_setting_choice(parsed(c.file), setting::after_run_action), c.choice);
    }
}

TEST(SettingsTable, WritesKeepTheKeysPlaceAndAddNewKeysAtTheEnd) {
    // The key "zz" belongs to no setting and must survive the writes unchanged.
    Settings s = parsed(R"({"voice_name": "x", "zz": 1})");
    // Writing no value stores null in the key's old place; it does not remove the key. The writes
    // below add their keys at the end in the order of the calls.
    write_setting(s, setting::voice_name, std::nullopt);
    write_setting(s, setting::voice_rate, 7);
    write_setting(s, setting::startup_action, "menu");
    write_setting(s, setting::sounds_enabled, false);
    write_setting(s, setting::programs_folder, "/p");
    EXPECT_EQ(s.dump(),
              R"({"voice_name":null,"zz":1,"voice_rate":7,"startupaction":"menu",)"
              R"("sounds_enabled":false,"programs_folder":"/p"})");
    // Reading back shows that a stored value, false included, takes precedence over the default.
    EXPECT_EQ(read_setting(s, setting::voice_rate), 7);
    EXPECT_FALSE(read_setting(s, setting::sounds_enabled));
}

}  // namespace
}  // namespace vornix
