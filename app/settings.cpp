#include "app/settings.h"

#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#include "common/atomic_file.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/json_read.h"

namespace vornix {
namespace fs = std::filesystem;

namespace {

// A value that counts as "not set": null, false, zero, an empty text, list or object.
bool is_unset(const Settings& value) {
    if (value.is_null()) return true;
    if (value.is_boolean()) return !value.get<bool>();
    if (value.is_number()) return value.get<double>() == 0.0;
    if (value.is_string()) return value.get_ref<const std::string&>().empty();
    if (value.is_array() || value.is_object()) return value.empty();
    return false;
}

bool is_unset_member(const Settings& settings, std::string_view key) {
    auto it = settings.find(std::string(key));
    return it == settings.end() || is_unset(*it);
}

void report(const SettingsErrorReporter& report_error, const std::string& message) {
    if (report_error) report_error(message);
}

// Reads and parses the file; throws std::runtime_error (read, nesting too deep) or
// nlohmann's parse_error.
Settings read_settings_object(const std::string& path) {
    Settings parsed = parse_json<Settings>(read_file(path));
    if (!parsed.is_object()) throw std::runtime_error("the settings are not a JSON object");
    return parsed;
}

}  // namespace

std::string settings_to_text(const Settings& settings) {
    // Invalid UTF-8 (a folder name from the system) is written as U+FFFD rather than making
    // the save fail.
    return settings.dump(4, ' ', true, Settings::error_handler_t::replace);
}

bool save_settings(const Settings& settings, const std::string& path,
                   const SettingsErrorReporter& report_error) {
    try {
        write_file_atomically(path, settings_to_text(settings));
        return true;
    } catch (const std::exception& error) {
        report(report_error,
               format_message(_("Error saving settings: %s"), {json_error_text(error)}));
        return false;
    }
}

std::string make_uuid4() {
    std::random_device device;
    std::mt19937_64 generator((static_cast<uint64_t>(device()) << 32) ^ device());
    unsigned char bytes[16];
    for (int i = 0; i < 16; i += 8) {
        uint64_t value = generator();
        for (int j = 0; j < 8; ++j) bytes[i + j] = static_cast<unsigned char>(value >> (8 * j));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

LoadedSettings init_settings(const std::string& config_dir, const std::string& documents_dir,
                             const SettingsErrorReporter& report_error,
                             const std::string& app_version) {
    LoadedSettings loaded;
    loaded.settings_file = (fs::path(config_dir) / SETTINGS_FILE_NAME).string();
    const Settings defaults = make_default_settings(documents_dir);
    const std::string& path = loaded.settings_file;
    auto save = [&] { save_settings(loaded.settings, path, report_error); };

    std::error_code ec;
    const bool file_exists = fs::exists(fs::symlink_status(path, ec)) && !ec;
    if (file_exists) {
        try {
            Settings from_file = read_settings_object(path);
            loaded.settings = defaults;
            for (auto& [key, value] : from_file.items()) loaded.settings[key] = value;
        } catch (const std::exception& error) {
            report(report_error,
                   format_message(_("Error reading settings, using default values: %s"),
                                  {json_error_text(error)}));
            loaded.settings = defaults;
            // The defaults are written below (they carry no user id). The damaged file is
            // kept beside it first, so a passing read error or a hand-edit gone wrong does
            // not lose every setting.
            const std::string backup = path + SETTINGS_BACKUP_SUFFIX;
            std::error_code rename_error;
            fs::rename(path, backup, rename_error);
            if (!rename_error) loaded.backup_file = backup;
        }
        loaded.is_first_run = false;
    } else {
        loaded.settings = defaults;
        loaded.is_first_run = true;
        save();
    }

    if (is_unset_member(loaded.settings, setting::user_id.key())) {
        write_setting(loaded.settings, setting::user_id, make_uuid4());
        save();
    }

    try {
        // No version yet is no update; any other value, also one that is not a text (a
        // number written by hand), is an earlier version.
        const bool no_version = is_unset_member(loaded.settings, setting::last_run_version.key());
        if (no_version || read_setting(loaded.settings, setting::last_run_version) != app_version) {
            write_setting(loaded.settings, setting::first_run_after_update, !no_version);
            write_setting(loaded.settings, setting::last_run_version, app_version);
            save();
        }
    } catch (const std::exception&) {
        // Version tracking never stops the start.
    }

    const Settings default_folder = setting_default(setting::programs_folder.info(), documents_dir);
    loaded.programs_folder = read_setting(loaded.settings, setting::programs_folder)
                                 .value_or(default_folder.get<std::string>());
    std::error_code mkdir_error;
    if (!loaded.programs_folder.empty()) fs::create_directories(loaded.programs_folder, mkdir_error);
    return loaded;
}

std::string read_saved_language(const std::string& config_dir) {
    try {
        const std::string path = (fs::path(config_dir) / SETTINGS_FILE_NAME).string();
        std::error_code ec;
        const std::string fallback(setting::language.info().default_text);
        if (!fs::exists(path, ec)) return fallback;
        Settings parsed = parse_json<Settings>(read_file(path));
        if (!parsed.is_object()) return fallback;
        auto it = parsed.find(std::string(setting::language.key()));
        if (it == parsed.end()) return fallback;
        // Any text is taken (a language without a catalogue speaks English); a value that
        // is not a text selects no catalogue at all.
        return it->is_string() ? it->get<std::string>() : std::string();
    } catch (const std::exception&) {
        return std::string(setting::language.info().default_text);
    }
}

std::string get_startup_action(const Settings& settings) {
    return read_setting_choice(settings, setting::startup_action);
}

}  // namespace vornix
