#include "common/paths.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace vornix {

std::string get_base_config_dir() {
    namespace fs = std::filesystem;
    fs::path dir;
    if (const char* override_dir = std::getenv("VORNIX_CONFIG_DIR"); override_dir && *override_dir) {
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
    fs::create_directories(dir, ec);
    if (ec) throw std::runtime_error(dir.string() + ": " + ec.message());
    return dir.string();
}

}  // namespace vornix
