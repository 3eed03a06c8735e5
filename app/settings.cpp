#include "app/settings.h"

#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#include "common/atomic_file.h"
#include "common/format.h"
#include "common/i18n.h"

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

bool is_unset_member(const Settings& settings, const char* key) {
    auto it = settings.find(key);
    return it == settings.end() || is_unset(*it);
}

// The parser's description without its "[json.exception.parse_error.101] " prefix.
std::string error_text(const std::exception& error) {
    std::string text = error.what();
    if (text.rfind("[json.exception.", 0) == 0) {
        if (size_t end = text.find("] "); end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

void report(const SettingsErrorReporter& report_error, const std::string& message) {
    if (report_error) report_error(message);
}

// Reads and parses the file; throws std::runtime_error (read) or nlohmann's parse_error.
Settings read_settings_object(const std::string& path) {
    Settings parsed = Settings::parse(read_file(path));
    if (!parsed.is_object()) throw std::runtime_error("the settings are not a JSON object");
    return parsed;
}

}  // namespace

Settings make_default_settings(const std::string& documents_dir) {
    Settings defaults = Settings::object();
    defaults["programs_folder"] = (fs::path(documents_dir) / "Vornix Basic").string();
    defaults["voice_enabled"] = true;
    defaults["voice_name"] = nullptr;
    defaults["voice_rate"] = 10;
    defaults["voice_pitch"] = 10;
    defaults["voice_volume"] = 100;
    defaults["sounds_enabled"] = true;
    defaults["sound_volume"] = 100;
    defaults["last_run_version"] = nullptr;
    defaults["first_run_after_update"] = false;
    defaults["check_updates_on_start"] = true;
    defaults["update_channel"] = "stable";
    defaults["run_after_open_from_catalog"] = false;
    defaults["suppress_load_errors_after_loading"] = false;
    defaults["announce_running_on_start"] = true;
    defaults["after_run_action"] = "startup_screen";
    defaults["set_conversational_after_run"] = true;
    defaults["catalog_last_seen_ids"] = Settings::array();
    defaults["collect_analytics"] = true;
    defaults["user_id"] = nullptr;
    return defaults;
}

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
        report(report_error, format_message(_("Error saving settings: %s"), {error_text(error)}));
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
                                  {error_text(error)}));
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

    if (is_unset_member(loaded.settings, "user_id")) {
        loaded.settings["user_id"] = make_uuid4();
        save();
    }

    try {
        auto last = loaded.settings.find("last_run_version");
        if (last == loaded.settings.end() || is_unset(*last)) {
            loaded.settings["first_run_after_update"] = false;
            loaded.settings["last_run_version"] = app_version;
            save();
        } else if (!last->is_string() || last->get<std::string>() != app_version) {
            loaded.settings["first_run_after_update"] = true;
            loaded.settings["last_run_version"] = app_version;
            save();
        }
    } catch (const std::exception&) {
        // Version tracking never stops the start.
    }

    const Settings& folder = loaded.settings["programs_folder"];
    loaded.programs_folder = folder.is_string() ? folder.get<std::string>()
                                                : defaults["programs_folder"].get<std::string>();
    std::error_code mkdir_error;
    if (!loaded.programs_folder.empty()) fs::create_directories(loaded.programs_folder, mkdir_error);
    return loaded;
}

std::string read_saved_language(const std::string& config_dir) {
    try {
        const std::string path = (fs::path(config_dir) / SETTINGS_FILE_NAME).string();
        std::error_code ec;
        if (!fs::exists(path, ec)) return "cs";
        Settings parsed = Settings::parse(read_file(path));
        if (!parsed.is_object()) return "cs";
        auto it = parsed.find("language");
        if (it == parsed.end()) return "cs";
        return it->is_string() ? it->get<std::string>() : std::string();
    } catch (const std::exception&) {
        return "cs";
    }
}

std::string get_startup_action(const Settings& settings) {
    auto it = settings.find("startupaction");
    if (it != settings.end() && it->is_string()) {
        const std::string action = it->get<std::string>();
        if (action == "conversational" || action == "menu" || action == "catalog") return action;
    }
    return "conversational";
}

}  // namespace vornix
