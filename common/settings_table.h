// The settings the program knows, as one table: each key's type, default and range or
// choices. Every read and write of a known setting goes through a typed handle of this table
// (`setting::voice_rate` and so on), so each default is written here once; the loader builds
// the defaults from it and the settings dialog walks it.
//
// The settings object itself is the flat JSON object of the settings file; keys the table
// does not know stay in it untouched. Values are not checked against their types or ranges
// when the file is loaded (a hand-edited file keeps what it holds): a reader that finds a
// value of the wrong type takes the row's default instead. The ranges and choices are those
// the settings dialog offers.
//
// Threads: the application's settings object belongs to the GUI thread. It is read, written
// and replaced there only (OK in the settings dialog replaces it whole, while a program may
// be running). Every other thread, now and in what comes later (the conversational loop and
// the runs, the catalogue, the update check, usage events), works on a copy of the values it
// needs, taken on the GUI thread when the thread starts or when the settings are applied,
// and never reads the object itself.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vornix {

// The settings object; it keeps its members in the order they were added.
using Settings = nlohmann::ordered_json;

enum class SettingType {
    boolean,
    integer,
    text,           // a text; `choices` lists the values offered, when there is a fixed set
    nullable_text,  // a text or null; the default is null
    folder,         // a folder path; the default is `default_text` inside the documents folder
    text_list,      // a list of texts; the default is an empty list
};

struct SettingRow {
    std::string_view key;
    SettingType type;
    // One of the twenty keys every loaded settings object holds (written at the first
    // start); the others are present only once something has written them.
    bool in_defaults = true;
    bool default_bool = false;
    int default_int = 0;
    std::string_view default_text{};
    int min = 0;  // integer: the range offered
    int max = 0;
    std::span<const std::string_view> choices{};
};

namespace setting_choices {
inline constexpr std::string_view update_channel[] = {"stable", "beta"};
inline constexpr std::string_view after_run_action[] = {"startup_screen", "conversational",
                                                        "close"};
inline constexpr std::string_view language[] = {"cs", "en", "sk"};
inline constexpr std::string_view startup_action[] = {"conversational", "menu", "catalog"};
}  // namespace setting_choices

namespace setting_rows {
constexpr SettingRow boolean(std::string_view key, bool value) {
    return {.key = key, .type = SettingType::boolean, .default_bool = value};
}
constexpr SettingRow integer(std::string_view key, int value, int min, int max) {
    return {.key = key, .type = SettingType::integer, .default_int = value, .min = min, .max = max};
}
constexpr SettingRow text(std::string_view key, std::string_view value,
                          std::span<const std::string_view> choices) {
    return {.key = key, .type = SettingType::text, .default_text = value, .choices = choices};
}
constexpr SettingRow nullable_text(std::string_view key) {
    return {.key = key, .type = SettingType::nullable_text};
}
constexpr SettingRow not_in_defaults(SettingRow row) {
    row.in_defaults = false;
    return row;
}
}  // namespace setting_rows

// The twenty keys of the defaults in the order of the file, then the keys that only their
// writers add.
inline constexpr std::array<SettingRow, 25> SETTING_ROWS = [] {
    using namespace setting_rows;
    namespace choices = setting_choices;
    return std::array<SettingRow, 25>{{
        {.key = "programs_folder", .type = SettingType::folder, .default_text = "Vornix Basic"},
        boolean("voice_enabled", true),
        nullable_text("voice_name"),
        integer("voice_rate", 10, 0, 20),  // 10 is the voice's normal rate
        integer("voice_pitch", 10, 0, 20),
        integer("voice_volume", 100, 0, 100),
        boolean("sounds_enabled", true),
        integer("sound_volume", 100, 0, 100),  // per cent
        nullable_text("last_run_version"),
        boolean("first_run_after_update", false),
        boolean("check_updates_on_start", true),
        text("update_channel", "stable", choices::update_channel),
        boolean("run_after_open_from_catalog", false),
        boolean("suppress_load_errors_after_loading", false),
        boolean("announce_running_on_start", true),
        text("after_run_action", "startup_screen", choices::after_run_action),
        boolean("set_conversational_after_run", true),
        {.key = "catalog_last_seen_ids", .type = SettingType::text_list},
        boolean("collect_analytics", true),
        nullable_text("user_id"),
        not_in_defaults(text("language", "cs", choices::language)),
        not_in_defaults(text("startupaction", "conversational", choices::startup_action)),
        // An older form of the after-run choice, read only by the settings dialog.
        not_in_defaults(boolean("quit_after_run", false)),
        // The host of the maker's web server ("name" or "name:port"); kept out of the
        // defaults, so only a user who chose another server has it in the file.
        not_in_defaults(text("server_host", "www.kelmor.cz", {})),
        // A public key that installers must be signed with in place of the maker's key
        // built into the program (64 hexadecimal digits); empty: the built-in key.
        not_in_defaults(text("update_public_key", "", {})),
    }};
}();

// A typed handle of one row: the index of the row, checked against its type when the
// handle is made.
template <SettingType Type>
struct SettingKey {
    std::size_t row;
    constexpr const SettingRow& info() const { return SETTING_ROWS[row]; }
    constexpr std::string_view key() const { return SETTING_ROWS[row].key; }
};

// The row of `key`; names a key the table lacks, or a row of another type, fail to compile.
template <SettingType Type>
consteval SettingKey<Type> setting_key(std::string_view key) {
    for (std::size_t i = 0; i < SETTING_ROWS.size(); ++i) {
        if (SETTING_ROWS[i].key == key) {
            if (SETTING_ROWS[i].type != Type) throw "the setting has another type";
            return SettingKey<Type>{i};
        }
    }
    throw "no such setting";
}

using BoolSetting = SettingKey<SettingType::boolean>;
using IntSetting = SettingKey<SettingType::integer>;
using TextSetting = SettingKey<SettingType::text>;
using NullableTextSetting = SettingKey<SettingType::nullable_text>;
using FolderSetting = SettingKey<SettingType::folder>;
using TextListSetting = SettingKey<SettingType::text_list>;

namespace setting {
inline constexpr FolderSetting programs_folder =
    setting_key<SettingType::folder>("programs_folder");
inline constexpr BoolSetting voice_enabled = setting_key<SettingType::boolean>("voice_enabled");
inline constexpr NullableTextSetting voice_name =
    setting_key<SettingType::nullable_text>("voice_name");
inline constexpr IntSetting voice_rate = setting_key<SettingType::integer>("voice_rate");
inline constexpr IntSetting voice_pitch = setting_key<SettingType::integer>("voice_pitch");
inline constexpr IntSetting voice_volume = setting_key<SettingType::integer>("voice_volume");
inline constexpr BoolSetting sounds_enabled = setting_key<SettingType::boolean>("sounds_enabled");
inline constexpr IntSetting sound_volume = setting_key<SettingType::integer>("sound_volume");
inline constexpr NullableTextSetting last_run_version =
    setting_key<SettingType::nullable_text>("last_run_version");
inline constexpr BoolSetting first_run_after_update =
    setting_key<SettingType::boolean>("first_run_after_update");
inline constexpr BoolSetting check_updates_on_start =
    setting_key<SettingType::boolean>("check_updates_on_start");
inline constexpr TextSetting update_channel = setting_key<SettingType::text>("update_channel");
inline constexpr BoolSetting run_after_open_from_catalog =
    setting_key<SettingType::boolean>("run_after_open_from_catalog");
inline constexpr BoolSetting suppress_load_errors_after_loading =
    setting_key<SettingType::boolean>("suppress_load_errors_after_loading");
inline constexpr BoolSetting announce_running_on_start =
    setting_key<SettingType::boolean>("announce_running_on_start");
inline constexpr TextSetting after_run_action = setting_key<SettingType::text>("after_run_action");
inline constexpr BoolSetting set_conversational_after_run =
    setting_key<SettingType::boolean>("set_conversational_after_run");
inline constexpr TextListSetting catalog_last_seen_ids =
    setting_key<SettingType::text_list>("catalog_last_seen_ids");
inline constexpr BoolSetting collect_analytics =
    setting_key<SettingType::boolean>("collect_analytics");
inline constexpr NullableTextSetting user_id = setting_key<SettingType::nullable_text>("user_id");
inline constexpr TextSetting language = setting_key<SettingType::text>("language");
inline constexpr TextSetting startup_action = setting_key<SettingType::text>("startupaction");
inline constexpr BoolSetting quit_after_run = setting_key<SettingType::boolean>("quit_after_run");
inline constexpr TextSetting server_host = setting_key<SettingType::text>("server_host");
inline constexpr TextSetting update_public_key =
    setting_key<SettingType::text>("update_public_key");
}  // namespace setting

// The default value of a row as it is stored; a folder's default lies in `documents_dir`.
Settings setting_default(const SettingRow& row, const std::string& documents_dir);

// The twenty default keys, in their order.
Settings make_default_settings(const std::string& documents_dir);

// --- Reads: the stored value when it has the row's type, else the row's default ---------

bool read_setting(const Settings& settings, BoolSetting key);
// A number is cut toward zero and held within the range of int.
int read_setting(const Settings& settings, IntSetting key);
// The number as stored, fractions kept (the sound volume is taken as it is).
double read_setting_number(const Settings& settings, IntSetting key);
// Any text; also one outside the row's choices.
std::string read_setting(const Settings& settings, TextSetting key);
// Nothing when the value is not a text.
std::optional<std::string> read_setting(const Settings& settings, NullableTextSetting key);
std::optional<std::string> read_setting(const Settings& settings, FolderSetting key);
// The text when it is one of the row's choices, else the row's default.
std::string read_setting_choice(const Settings& settings, TextSetting key);

// --- Writes (the key keeps its place; a new key goes to the end) ------------------------

void write_setting(Settings& settings, BoolSetting key, bool value);
void write_setting(Settings& settings, IntSetting key, int value);
void write_setting(Settings& settings, TextSetting key, const std::string& value);
// No value writes null.
void write_setting(Settings& settings, NullableTextSetting key,
                   const std::optional<std::string>& value);
void write_setting(Settings& settings, FolderSetting key, const std::string& value);

}  // namespace vornix
