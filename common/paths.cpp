/*
 * Finds the settings folder from the environment and the program's own files from the executable's
 * location. The settings folder is worked out and created at each call; the executable's folder is
 * found once, and set_app_dir can override it at any time.
 */
#include "common/paths.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "common/language.h"

namespace vornix {
namespace fs = std::filesystem;

std::string get_base_config_dir() {
    fs::path dir;
    if (const char* override_dir = std::getenv("VORNIX_CONFIG_DIR"); override_dir && *override_dir) {
        // Used as given, without the subfolders added below.
        dir = override_dir;
    } else {
        fs::path base;
        // A relative XDG_CONFIG_HOME is invalid and must be ignored, or the settings would
        // follow the working directory.
        if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && *xdg == '/') {
            base = xdg;
        } else if (const char* home = std::getenv("HOME"); home && *home) {
            base = fs::path(home) / ".config";
        } else {
            throw std::runtime_error("no home folder is set (HOME)");
        }
        dir = base / "Kelmor" / "VornixBasicInterpreter";
    }
    std::error_code ec;
    // A folder that already exists is not an error.
    fs::create_directories(dir, ec);
    if (ec) throw std::runtime_error(dir.string() + ": " + ec.message());
    return dir.string();
}

namespace {

std::mutex app_dir_mutex;
std::string app_dir_override;

std::string executable_dir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the working directory stands in.
    if (ec || exe.empty()) return fs::current_path(ec).string();
    return exe.parent_path().string();
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

}  // namespace

std::string get_app_dir() {
    {
        std::lock_guard lock(app_dir_mutex);
        // Tested before the cached folder, so an override works even after the first call, and an
        // empty one brings the cached folder back.
        if (!app_dir_override.empty()) return app_dir_override;
    }
    static const std::string dir = executable_dir();
    return dir;
}

void set_app_dir(const std::string& dir) {
    std::lock_guard lock(app_dir_mutex);
    app_dir_override = dir;
}

std::string get_app_path(const std::string& relative_path) {
    return (fs::path(get_app_dir()) / relative_path).string();
}

std::string get_language_file_path(const std::string& base_name, const std::string& lang,
                                   const std::string& extension) {
    const std::string fallback = get_app_path(base_name + "_cs." + extension);
    // Keeps separators and dots from the code out of the file name.
    if (!is_safe_language_code(lang)) return fallback;
    const std::string specific = get_app_path(base_name + "_" + lang + "." + extension);
    // For "help", "sk" and "txt" this tries help_sk.txt, then help_cs.txt; if neither exists, the
    // caller gets the first path.
    if (exists(specific)) return specific;
    if (exists(fallback)) return fallback;
    return specific;
}

}  // namespace vornix
