// The settings file "settings.json" in the per-user folder: loading at start (first start,
// first start after an update, the installation's user id, a damaged file), and saving. The
// keys, their defaults and their typed reads are the table of common/settings_table.h.
//
// The settings are one flat JSON object whose members keep their order: the twenty keys of
// the defaults first, then every other key in the order it was first added. Keys the
// program does not know survive every save.
#pragma once

#include <functional>
#include <string>

#include "common/settings_table.h"

namespace vornix {

inline constexpr char APP_VERSION[] = "1.1";

// Reports a message (already translated and filled in) to the user; the application's
// services pass their error box. Without one, the message is dropped.
using SettingsErrorReporter = std::function<void(const std::string& message)>;

// The name of the file in the configuration folder, and of the copy kept of a damaged one.
inline constexpr char SETTINGS_FILE_NAME[] = "settings.json";
inline constexpr char SETTINGS_BACKUP_SUFFIX[] = ".damaged";

// The file's text: 4-space indentation, every character outside ASCII as a \u escape, keys
// in the object's order, no line break after the closing brace.
std::string settings_to_text(const Settings& settings);

// Writes `settings` to `path` through a temporary file renamed over it, so a failed save
// leaves the previous file whole. A failure is reported with "Error saving settings: %s" and
// not passed on; the result says whether the file was written.
bool save_settings(const Settings& settings, const std::string& path,
                   const SettingsErrorReporter& report_error);

// What the loader leaves for the main window.
struct LoadedSettings {
    Settings settings;
    std::string settings_file;    // full path of "settings.json"
    bool is_first_run = false;    // no file existed at this start
    std::string programs_folder;  // the setting "programs_folder", created when missing
    std::string backup_file;      // where a damaged file was kept, else empty
};

// Loads the settings at start:
//  - the defaults overlaid with every member of the file (the file's value wins, also null;
//    members the defaults lack are kept); with no file, the defaults, written at once, and
//    is_first_run;
//  - a file that cannot be read, is not a JSON object, or nests deeper than MAX_JSON_DEPTH
//    (common/json_read.h) is reported with "Error reading settings, using default values:
//    %s", renamed to "settings.json.damaged" (replacing an older copy) so nothing of it is
//    lost, and the defaults are used and written;
//  - a missing or empty "user_id" gets a new random version-4 UUID, and the file is saved;
//  - "last_run_version" missing or empty is set to `app_version` with
//    "first_run_after_update" false; a different version sets it to `app_version` with
//    "first_run_after_update" true; both save the file;
//  - the programs folder is created with its parents when missing (a failure is ignored).
// `config_dir` is the per-user folder (get_base_config_dir); `documents_dir` the user's
// documents folder. Never throws for the file's contents.
LoadedSettings init_settings(const std::string& config_dir, const std::string& documents_dir,
                             const SettingsErrorReporter& report_error,
                             const std::string& app_version = APP_VERSION);

// The member "language" of the settings file in `config_dir`, read on its own at start
// before the main window exists: "cs" when the file, the member or the JSON is missing or
// unreadable; "" when the member is not a text (so no catalogue and the English name).
std::string read_saved_language(const std::string& config_dir);

// The start-up action: "startupaction" when it is "conversational", "menu" or "catalog";
// any other value, or none, counts as "conversational" (otherwise interactive mode would
// wait for a start-up screen that never opens).
std::string get_startup_action(const Settings& settings);

// A new random UUID of version 4 in its 36-character lower-case text form.
std::string make_uuid4();

}  // namespace vornix
