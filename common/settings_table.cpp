/*
 * Builds the default settings from the row table and reads and writes single settings in the JSON
 * object. The reads look a value up through stored(), which yields null for a missing key or a
 * wrong JSON type, and the caller then falls back to the row's default or to no value. The writes
 * store what they are given, without checking ranges or choices. Nothing is locked or kept between
 * calls.
 */
#include "common/settings_table.h"

#include <cmath>
#include <filesystem>
#include <limits>

namespace vornix {

namespace {

// The stored value of `key` when `accept` takes it, else null.
template <typename Accept>
const Settings* stored(const Settings& settings, std::string_view key, Accept accept) {
    if (!settings.is_object()) return nullptr;
    auto it = settings.find(key);
    if (it == settings.end() || !accept(*it)) return nullptr;
    // The pointer leads into the caller's settings object, so it must be used before that object
    // changes.
    return &*it;
}

const Settings* stored_text(const Settings& settings, std::string_view key) {
    return stored(settings, key, [](const Settings& v) { return v.is_string(); });
}

}  // namespace

Settings setting_default(const SettingRow& row, const std::string& documents_dir) {
    switch (row.type) {
        case SettingType::boolean:
            return row.default_bool;
        case SettingType::integer:
            return row.default_int;
        case SettingType::text:
            return std::string(row.default_text);
        // Null is the stored form of "no value"; read_setting turns it back into an empty
        // optional.
        case SettingType::nullable_text:
            return nullptr;
        case SettingType::folder:
            return (std::filesystem::path(documents_dir) / row.default_text).string();
        case SettingType::text_list:
            // An explicit array is needed because a default-constructed Settings would be null,
            // not an empty list.
            return Settings::array();
    }
    return nullptr;
}

Settings make_default_settings(const std::string& documents_dir) {
    Settings defaults = Settings::object();
    for (const SettingRow& row : SETTING_ROWS) {
        // Keys are added in row order, and the ordered JSON object keeps it, so moving a row
        // changes the order of the defaults.
        if (row.in_defaults) defaults[std::string(row.key)] = setting_default(row, documents_dir);
    }
    return defaults;
}

bool read_setting(const Settings& settings, BoolSetting key) {
    // The type must match exactly: a stored 1 or "true" is not a boolean and gives the default.
    const Settings* value =
        stored(settings, key.key(), [](const Settings& v) { return v.is_boolean(); });
    return value ? value->get<bool>() : key.info().default_bool;
}

int read_setting(const Settings& settings, IntSetting key) {
    // Reading through the double version shares its type check and default. A stored 7.9 becomes
    // 7, and 1e300 becomes the largest int. The row's min and max are not applied, so a voice_rate
    // of 50 comes back as 50.
    const double number = read_setting_number(settings, key);
    // A value outside int (a hand-edited 1e300) would make the conversion undefined.
    if (!std::isfinite(number)) return key.info().default_int;
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    if (number <= lowest) return std::numeric_limits<int>::min();
    if (number >= highest) return std::numeric_limits<int>::max();
    return static_cast<int>(number);
}

double read_setting_number(const Settings& settings, IntSetting key) {
    const Settings* value =
        stored(settings, key.key(), [](const Settings& v) { return v.is_number(); });
    return value ? value->get<double>() : key.info().default_int;
}

std::string read_setting(const Settings& settings, TextSetting key) {
    // An empty string is still a text, so it is returned as stored and not replaced by the
    // default.
    const Settings* value = stored_text(settings, key.key());
    return value ? value->get<std::string>() : std::string(key.info().default_text);
}

std::optional<std::string> read_setting(const Settings& settings, NullableTextSetting key) {
    const Settings* value = stored_text(settings, key.key());
    if (!value) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::string> read_setting(const Settings& settings, FolderSetting key) {
    const Settings* value = stored_text(settings, key.key());
    // No default is filled in here, because it depends on the documents folder, which this
    // function does not receive; the caller must handle an empty result.
    if (!value) return std::nullopt;
    return value->get<std::string>();
}

std::string read_setting_choice(const Settings& settings, TextSetting key) {
    if (const Settings* value = stored_text(settings, key.key())) {
        const std::string& text = value->get_ref<const std::string&>();
        // The comparison is exact, so a stored "EN" for language gives "cs". A row without
        // choices, such as server_host, matches nothing and yields its default even when a text is
        // stored; read those with read_setting.
        for (std::string_view choice : key.info().choices)
            if (choice == text) return text;
    }
    return std::string(key.info().default_text);
}

void write_setting(Settings& settings, BoolSetting key, bool value) {
    // Indexing replaces an existing value or appends a new key. A null settings value becomes an
    // object first, while another non-object type makes the JSON library throw.
    settings[std::string(key.key())] = value;
}

void write_setting(Settings& settings, IntSetting key, int value) {
    settings[std::string(key.key())] = value;
}

void write_setting(Settings& settings, TextSetting key, const std::string& value) {
    settings[std::string(key.key())] = value;
}

void write_setting(Settings& settings, NullableTextSetting key,
                   const std::optional<std::string>& value) {
    // Clearing the value stores null and does not erase the key, so the key keeps its place in the
    // file.
    if (value)
        settings[std::string(key.key())] = *value;
    else
        settings[std::string(key.key())] = nullptr;
}

void write_setting(Settings& settings, FolderSetting key, const std::string& value) {
    settings[std::string(key.key())] = value;
}

}  // namespace vornix
