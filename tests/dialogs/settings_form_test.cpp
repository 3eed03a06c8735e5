// The settings dialog's values without its window: loading the stored settings into the
// controls' values, handing them back on OK, the profiles, the programs folder check and
// the spoken description of a control.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "dialogs/settings_form.h"

namespace vornix {
namespace {

// The order matters: tests compare voice positions with these indexes, so "slovak" is position 2.
const std::vector<std::string> kVoices = {"czech", "English (Great Britain)", "slovak"};

Settings parse(const char* json) { return Settings::parse(json); }

// One stored settings object, followed through loading and OK. The shown and the written key are
// kept apart so that a failure tells whether loading or storing went wrong.
struct ChoiceCase {
    const char* stored;     // the settings object
    TextSetting key;
    const char* shown;      // the key the choice selects
    const char* written;    // what OK writes for that key
};

// An unknown or wrongly typed value falls back to a fixed entry, while a missing after-run key is
// worked out from older keys. So "sleep" shows startup_screen, but an empty object shows
// conversational. Among the older keys, quit_after_run on gives close, and
// set_conversational_after_run off gives startup_screen.
TEST(SettingsFormTest, ChoicesTakeTheStoredKeyOrTheirFirstEntry) {
    const ChoiceCase cases[] = {
        {R"({"startupaction": "menu"})", setting::startup_action, "menu", "menu"},
        {R"({"startupaction": "tv"})", setting::startup_action, "conversational", "conversational"},
        {R"({"startupaction": 7})", setting::startup_action, "conversational", "conversational"},
        {R"({"update_channel": "beta"})", setting::update_channel, "beta", "beta"},
        {R"({"update_channel": "nightly"})", setting::update_channel, "stable", "stable"},
        {R"({"after_run_action": "close"})", setting::after_run_action, "close", "close"},
        {R"({"after_run_action": "sleep"})", setting::after_run_action, "startup_screen", "startup_screen"},
        // No after-run key (or null): derived from the older keys.
        {R"({"quit_after_run": true})", setting::after_run_action, "close", "close"},
        {R"({"after_run_action": null, "quit_after_run": true})", setting::after_run_action, "close", "close"},
        {R"({})", setting::after_run_action, "conversational", "conversational"},
        {R"({"quit_after_run": false, "set_conversational_after_run": true})", setting::after_run_action,
         "conversational", "conversational"},
        {R"({"set_conversational_after_run": false})", setting::after_run_action, "startup_screen",
         "startup_screen"},
        {R"({"language": "sk"})", setting::language, "sk", "sk"},
        {R"({"language": "es"})", setting::language, "cs", "cs"},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.stored);
        const Settings stored = parse(c.stored);
        SettingsForm form(stored, kVoices);
        EXPECT_EQ(form.get(c.key), c.shown);
        // The form was not touched, so what is written here comes from loading alone. The
        // setting's own key names the JSON member to look up.
        EXPECT_EQ(form.store(stored).settings[std::string(c.key.key())], c.written);
    }
}

// Changed means different from what was stored, not that the user moved the choice. A stored "es"
// is loaded as "cs", so plain OK already counts as a change and writes "cs". With nothing stored,
// the form shows "cs" as well, but OK then writes no key.
TEST(SettingsFormTest, TheLanguageIsWrittenOnlyWhenItChanged) {
    struct Case {
        const char* stored;
        // Positions follow the language list: 0 is cs, 1 is en and 2 is sk.
        int select;  // -1: leave the choice as loaded
        bool changed;
        const char* written;  // "" when no "language" key is written
    } cases[] = {
        {R"({})", -1, false, ""},
        {R"({"language": "cs"})", -1, false, "cs"},
        {R"({"language": "es"})", -1, true, "cs"},
        {R"({})", 1, true, "en"},
        {R"({"language": "en"})", 2, true, "sk"},
        {R"({"language": "en"})", 1, false, "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const Settings stored = parse(c.stored);
        SettingsForm form(stored, kVoices);
        // Selecting the position that is already shown, as in the last case, must not count as a
        // change.
        if (c.select >= 0) form.set_choice_position(setting::language, c.select);
        const auto result = form.store(stored);
        EXPECT_EQ(result.language_changed, c.changed);
        // An empty expected string stands for an absent key, so the other branch asks whether the
        // key exists instead of reading its value.
        if (*c.written)
            EXPECT_EQ(result.settings["language"], c.written);
        else
            EXPECT_FALSE(result.settings.contains("language"));
    }
}

// The comparison is made when the form is stored, so passing through another language leaves no
// trace. Position 0 is what the empty settings showed at the start.
TEST(SettingsFormTest, ChangingTheLanguageAndBackIsNoChange) {
    const Settings stored = parse(R"({})");
    SettingsForm form(stored, kVoices);
    form.set_choice_position(setting::language, 1);
    form.set_choice_position(setting::language, 0);
    EXPECT_FALSE(form.store(stored).language_changed);
}

// A stored name that is not among the offered voices gives position -1, and OK then writes an
// empty name over it. This also happens when no voices are offered at all: "czech" with an empty
// list is written back as "".
TEST(SettingsFormTest, TheVoiceIsOneOfTheOfferedOrNone) {
    struct Case {
        const char* stored;
        // Differs per case, as the result depends on the offered list as much as on the stored
        // name. The list holding one empty string shows that an empty stored name selects nothing,
        // even where it would match.
        std::vector<std::string> voices;
        int position;
        const char* written;
    } cases[] = {
        {R"({"voice_name": "slovak"})", kVoices, 2, "slovak"},
        {R"({"voice_name": "klingon"})", kVoices, -1, ""},
        {R"({"voice_name": null})", kVoices, -1, ""},
        {R"({"voice_name": ""})", {""}, -1, ""},
        {R"({"voice_name": "czech"})", {}, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const Settings stored = parse(c.stored);
        SettingsForm form(stored, c.voices);
        EXPECT_EQ(form.voice_position(), c.position);
        EXPECT_EQ(form.store(stored).settings["voice_name"], c.written);
    }
}

// Values outside a slider's range move to its nearest end: pitch 35 becomes 20 and rate -4 becomes
// 0. A fraction is cut, not rounded, so 55.9 gives 55. Text in place of a number gives the
// default, 10 for the rate. The value 1e300 does not fit an int, so it has to be limited before it
// is converted.
TEST(SettingsFormTest, NumbersAreHeldWithinTheirSliders) {
    struct Case {
        const char* stored;
        IntSetting key;
        int shown;
    } cases[] = {
        {R"({"voice_pitch": 15})", setting::voice_pitch, 15},
        {R"({"voice_pitch": 35})", setting::voice_pitch, 20},
        {R"({"voice_rate": -4})", setting::voice_rate, 0},
        {R"({"voice_rate": "fast"})", setting::voice_rate, 10},
        {R"({"voice_volume": 55.9})", setting::voice_volume, 55},
        {R"({"sound_volume": 1e300})", setting::sound_volume, 100},
        {R"({})", setting::sound_volume, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SettingsForm form(parse(c.stored), kVoices);
        EXPECT_EQ(form.get(c.key), c.shown);
    }
}

// Storing starts from the settings passed in and overwrites the handled keys, so members the form
// knows nothing about, such as user_id, come through unchanged. Handled keys that were absent are
// added with their loaded values.
TEST(SettingsFormTest, OkWithoutChangesWritesEveryHandledKeyAndKeepsTheRest) {
    const Settings stored = parse(R"({"user_id": "abc", "catalog_last_seen_ids": ["1"],
        "quit_after_run": true, "voice_enabled": false, "programs_folder": "/tmp/p",
        "voice_rate": 3, "sounds_enabled": false})");
    SettingsForm form(stored, kVoices);
    const Settings out = form.store(stored).settings;
    EXPECT_EQ(out["user_id"], "abc");
    EXPECT_EQ(out["catalog_last_seen_ids"], Settings::parse(R"(["1"])"));
    EXPECT_EQ(out["quit_after_run"], true);
    EXPECT_EQ(out["voice_enabled"], false);
    EXPECT_EQ(out["sounds_enabled"], false);
    EXPECT_EQ(out["voice_rate"], 3);
    EXPECT_EQ(out["programs_folder"], "/tmp/p");
    // The key was not stored. It is derived from quit_after_run and written out beside it, and the
    // older key stays as well.
    EXPECT_EQ(out["after_run_action"], "close");
    for (const char* key : {"check_updates_on_start", "collect_analytics", "startupaction",
                            "update_channel", "voice_name", "voice_pitch", "voice_volume",
                            "sound_volume", "run_after_open_from_catalog",
                            "suppress_load_errors_after_loading", "announce_running_on_start",
                            "set_conversational_after_run"})
        EXPECT_TRUE(out.contains(key)) << key;
    // The keys already there keep their places.
    EXPECT_EQ(out.begin().key(), "user_id");
}

// The stored values are chosen to differ from what the default profile sets, for example pitch 3
// against 10 and channel beta against stable. A control that a profile wrongly touches, or wrongly
// leaves alone, therefore shows up in the table.
TEST(SettingsFormTest, ProfilesSetTheirControlsAndLeaveTheOthers) {
    const Settings stored = parse(R"({"language": "en", "voice_name": "slovak",
        "programs_folder": "/x", "voice_pitch": 3, "voice_enabled": false,
        "set_conversational_after_run": false, "update_channel": "beta",
        "collect_analytics": false})");
    struct Case {
        const char* profile;
        const char* startup;
        bool run_after_open;
        bool suppress_errors;
        bool announce_running;
        const char* after_run;
        // Separate from after_run: the programmer profile selects conversational there, yet this
        // value stays off as stored.
        bool set_conversational;
        int pitch;
        bool voice_enabled;
        const char* channel;
        bool analytics;
    } cases[] = {
        {"game", "catalog", true, true, false, "startup_screen", false, 3, false, "beta", false},
        {"programmer", "conversational", false, false, true, "conversational", false, 3, false,
         "beta", false},
        {"default", "conversational", false, false, true, "startup_screen", true, 10, true,
         "stable", true},
        // No after-run key: derived from "set_conversational_after_run" off.
        {"unknown", "conversational", false, false, true, "startup_screen", false, 3, false,
         "beta", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        // A fresh form for each profile, since profiles add up on one form and an earlier one
        // would colour the next result.
        SettingsForm form(stored, kVoices);
        // An unknown name changes nothing, so the last case shows the values as loaded.
        form.apply_profile(c.profile);
        EXPECT_EQ(form.get(setting::startup_action), c.startup);
        EXPECT_EQ(form.get(setting::run_after_open_from_catalog), c.run_after_open);
        EXPECT_EQ(form.get(setting::suppress_load_errors_after_loading), c.suppress_errors);
        EXPECT_EQ(form.get(setting::announce_running_on_start), c.announce_running);
        EXPECT_EQ(form.get(setting::after_run_action), c.after_run);
        EXPECT_EQ(form.get(setting::set_conversational_after_run), c.set_conversational);
        EXPECT_EQ(form.get(setting::voice_pitch), c.pitch);
        EXPECT_EQ(form.get(setting::voice_enabled), c.voice_enabled);
        EXPECT_EQ(form.get(setting::update_channel), c.channel);
        EXPECT_EQ(form.get(setting::collect_analytics), c.analytics);
        // No profile touches the language, the voice or the folder.
        EXPECT_EQ(form.get(setting::language), "en");
        EXPECT_EQ(form.voice_position(), 2);
        EXPECT_EQ(form.programs_folder(), "/x");
    }
}

// Profiles are applied on top of the current values, not of the stored ones. The pitch goes from 4
// to 10 with the default profile and stays 10 after the game profile, while the startup action
// ends as the second profile's catalog.
TEST(SettingsFormTest, TwoProfilesInARowLeaveTheSecondsValues) {
    SettingsForm form(parse(R"({"voice_pitch": 4})"), kVoices);
    form.apply_profile("default");
    form.apply_profile("game");
    EXPECT_EQ(form.get(setting::startup_action), "catalog");
    EXPECT_EQ(form.get(setting::after_run_action), "startup_screen");
    // Only the default profile sets the pitch.
    EXPECT_EQ(form.get(setting::voice_pitch), 10);
}

TEST(SettingsFormTest, ChoicesShowTheirLabels) {
    EXPECT_EQ(choice_label_text(setting::language, 0), "Čeština");
    EXPECT_EQ(choice_label_text(setting::language, 2), "Slovenčina");
    EXPECT_EQ(choice_label_text(setting::startup_action, 2), "Program catalog");
    EXPECT_EQ(choice_label_text(setting::update_channel, 1), "Stable and beta versions (for testers)");
    EXPECT_EQ(choice_label_text(setting::after_run_action, 1), "Switch to Conversational mode");
    // Position 3 has no entry, and the answer is an empty label instead of an error.
    EXPECT_EQ(choice_label_text(setting::after_run_action, 3), "");
}

// Gives each test a real folder with one ordinary file in it, because the check looks at the disk
// and may create folders.
class ProgramsFolderCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        root_ = std::filesystem::temp_directory_path() /
                ("vornix-folder-check-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_);
        std::ofstream(root_ / "file.txt") << "x";
    }
    // Also removes the folders that the check itself creates below root_. It runs after a failed
    // expectation too.
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::filesystem::path root_;
};

// Refusals come as a message and acceptance as an empty optional. The path below file.txt is
// refused because a folder cannot be made inside a file, whereas new/deeper is accepted although
// neither level exists beforehand.
TEST_F(ProgramsFolderCheckTest, RefusesWhatCannotHoldPrograms) {
    struct Case {
        std::string folder;
        bool accepted;
        // Just the beginning of the message is compared, so its remaining words can change freely.
        // It is not used for accepted folders.
        const char* message_start;
    } cases[] = {
        {"", false, "Enter the folder"},
        {"relative/folder", false, "The folder for saved programs must be a full path"},
        {(root_ / "file.txt").string(), false, "This is not a folder"},
        {(root_ / "file.txt" / "below").string(), false, "The folder for saved programs cannot be created"},
        {root_.string(), true, ""},
        {(root_ / "new" / "deeper").string(), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const auto problem = check_programs_folder(c.folder);
        EXPECT_EQ(!problem, c.accepted);
        // Searching from position 0 alone makes rfind a prefix test. The condition keeps an
        // accepted folder's empty result from being dereferenced.
        if (problem) EXPECT_EQ(problem->rfind(c.message_start, 0), 0u) << *problem;
    }
    // A folder that did not exist yet was made.
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "new" / "deeper"));
}

// Label and value are joined by a colon and a space, and leaving out the label gives the value
// alone. Where there is no value, a list or button falls back to its label even if the label was
// not asked for, and a list without either says "List". A choice without a value keeps the
// separator, giving "Voice: ".
TEST(DescribeControlTest, LabelAndValueBySeparatorAndKind) {
    struct Case {
        ControlKind kind;
        const char* label;
        const char* value;
        // Told apart from an empty value, because a control with nothing selected is described
        // differently from one whose text is empty.
        bool has_value;
        bool include_label;
        const char* spoken;
    } cases[] = {
        {ControlKind::list_box, "Categories", "General", true, true, "Categories: General"},
        {ControlKind::list_box, "Categories", "Voice", true, false, "Voice"},
        {ControlKind::list_box, "Profiles", "", false, true, "Profiles"},
        {ControlKind::list_box, "Profiles", "", false, false, "Profiles"},
        {ControlKind::list_box, "", "", false, false, "List"},
        {ControlKind::check_box, "Enable TTS", "checked", true, true, "Enable TTS: checked"},
        {ControlKind::check_box, "Enable TTS", "not checked", true, false, "not checked"},
        {ControlKind::slider, "Voice pitch", "50", true, true, "Voice pitch: 50"},
        {ControlKind::slider, "", "50", true, true, "50"},
        {ControlKind::choice, "Voice", "", false, true, "Voice: "},
        {ControlKind::text_field, "Folder with saved programs", "/a", true, true,
         "Folder with saved programs: /a"},
        {ControlKind::text_field, "Folder with saved programs", "/a", true, false, "/a"},
        {ControlKind::button, "Voice test", "", false, false, "Voice test"},
        {ControlKind::other, "Something", "", false, false, ""},
        {ControlKind::other, "Something", "", false, true, "Something"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe_control(c.kind, c.label, c.value, c.has_value, c.include_label), c.spoken)
            << c.label << " / " << c.value;
}

// The scaled sliders run from 0 to 20 and are spoken as 0 to 100, so position 11 is spoken as 55.
// Unscaled ones speak the position itself: 37 stays 37.
TEST(DescribeControlTest, PitchAndRateAreSpokenInStepsOfFive) {
    struct Case {
        int position;
        bool scaled;
        const char* spoken;
    } cases[] = {{0, true, "0"}, {10, true, "50"}, {11, true, "55"}, {20, true, "100"},
                 {100, false, "100"}, {37, false, "37"}};
    for (const Case& c : cases) EXPECT_EQ(slider_value(c.position, c.scaled), c.spoken);
}

}  // namespace
}  // namespace vornix
