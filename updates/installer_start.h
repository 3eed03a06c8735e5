// The installer of a new version: downloaded with its detached signature into a private
// folder, checked against the maker's public key, and only then, the very file that was
// checked, made executable and started as a process of its own that the application
// neither waits for nor lends any of its open descriptors. No arguments are passed to it:
// whatever it asks, it asks the user itself.
//
// Threads: any but the GUI thread (the download blocks); no shared state.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

namespace vornix {

// The installer's name inside its download folder, and its signature's.
inline constexpr char INSTALLER_FILE_NAME[] = "vornix_update_setup";
inline constexpr char INSTALLER_SIGNATURE_NAME[] = "vornix_update_setup.sig";

struct InstallerPlan {
    std::string installer_url;    // the full HTTPS address; the signature is at url + ".sig"
    std::string public_key;       // the setting "update_public_key", as it was at the start
    std::string download_parent;  // where the private download folder is made
    // The longest the installer's transfer may take, and its signature's.
    std::chrono::milliseconds installer_timeout{10 * 60 * 1000};
    std::chrono::milliseconds signature_timeout{20000};
};

struct InstallerResult {
    bool started = false;
    std::string error;  // translated, when not started
};

// Checks the key first (a missing or broken key downloads nothing), then downloads the
// signature and the installer, writes both as new files of a fresh private folder, reads
// the installer back from its file and checks what was read, makes that open file
// executable and starts it detached. Nothing is started when any step fails or `cancelled`
// turns true before the start; the folder is then removed. A started installer keeps its
// folder, since it runs from there.
InstallerResult download_and_start_installer(const InstallerPlan& plan,
                                             const std::atomic<bool>* cancelled = nullptr);

// Starts the program at `path` without arguments in a new session, as a grandchild that
// is reaped at once, so that it outlives the application and is never waited for. Its
// standard input and output are /dev/null; no other descriptor of this process reaches it.
// False, with the translated reason in `error`, when it could not be started (a failed
// exec included).
bool start_detached(const std::string& path, std::string& error);

}  // namespace vornix
