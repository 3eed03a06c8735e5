/*
 * Lists the places where a user's files may be, each with a label. list_drives takes the mount
 * table's text from a DriveSource, parses it, keeps the mounts that pass holds_user_files and asks
 * the source for the label of each device. system_drive_source supplies the Linux versions of both
 * calls; another source can replace them, and either may be left unset.
 */
#include "dialogs/drive_list.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/i18n.h"

namespace vornix {

namespace {

namespace fs = std::filesystem;

// Octal escapes of the mount table: "\040" blank, "\011" tab, "\012" line break, "\134" backslash.
std::string decode_mount_field(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Three more characters must follow the backslash; a shorter tail is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            const bool octal = std::all_of(digits.begin(), digits.end(),
                                           [](char c) { return c >= '0' && c <= '7'; });
            if (octal) {
                const int value = (digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0');
                // Three octal digits reach 511, which does not fit in a byte, so larger values
                // stay as text, as does zero. For "\040" the value is 0*64 + 4*8 + 0 = 32, a
                // blank.
                if (value > 0 && value < 256) {
                    out += static_cast<char>(value);
                    i += 3;
                    continue;
                }
            }
        }
        out += field[i];
    }
    return out;
}

// The slash check keeps to whole path components: "/dev/sda1" is under "/dev", but "/device" is
// not.
bool under(const std::string& path, std::string_view tree) {
    return path == tree || (path.size() > tree.size() && path.compare(0, tree.size(), tree) == 0 &&
                            path[tree.size()] == '/');
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::vector<MountEntry> parse_mount_table(std::string_view text) {
    std::vector<MountEntry> entries;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, mount_point, type;
        // Splitting comes before decoding, because a decoded blank inside a mount point would
        // break the field in two. Lines with fewer than three fields are skipped, and further
        // fields are ignored.
        if (!(fields >> device >> mount_point >> type)) continue;
        entries.push_back({decode_mount_field(device), decode_mount_field(mount_point),
                           decode_mount_field(type)});
    }
    return entries;
}

bool holds_user_files(const MountEntry& entry) {
    const std::string& point = entry.mount_point;
    if (point.empty() || point.front() != '/') return false;
    static constexpr std::string_view system_trees[] = {"/proc", "/sys", "/dev", "/boot",
                                                        "/snap", "/etc"};
    for (std::string_view tree : system_trees)
        if (under(point, tree)) return false;
    // Removable media are commonly mounted below "/run/media", so that part of "/run" is kept.
    if (under(point, "/run") && !under(point, "/run/media")) return false;
    static constexpr std::string_view network_types[] = {"nfs", "nfs4", "cifs", "smb3",
                                                         "smbfs", "fuse.sshfs"};
    // Network shares are accepted before the device test at the end, which they would fail because
    // their source is not a path under "/dev/".
    if (std::find(std::begin(network_types), std::end(network_types), entry.type) !=
        std::end(network_types))
        return true;
    // Disk images of installed packages are mounted from loop devices as squashfs.
    if (entry.type == "squashfs" || under(entry.device, "/dev/loop")) return false;
    // Drops mounts without a device node, such as tmpfs.
    return entry.device.rfind("/dev/", 0) == 0;
}

// Turns each "\x" with two hex digits into one byte: "MY\x20DISK" gives 2*16 + 0 = 32, hence "MY
// DISK". Characters of several UTF-8 bytes are put together again byte by byte.
std::string decode_label_name(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const int high = hex_digit(name[i + 2]);
            const int low = hex_digit(name[i + 3]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 3;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

std::string Drive::row_text() const { return root + " (" + label + ")"; }

DriveSource system_drive_source() {
    DriveSource source;
    source.read_mount_table = [] {
        // If the file cannot be opened, the text is empty and list_drives still returns the root.
        std::ifstream in("/proc/self/mounts");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    source.label_of = [](const std::string& device) -> std::string {
        std::error_code ec;
        // The entries in by-label are links to device nodes, so both sides are resolved before
        // they are compared.
        const fs::path wanted = fs::weakly_canonical(device, ec);
        if (ec) return "";
        for (fs::directory_iterator it("/dev/disk/by-label", ec), end; !ec && it != end;
             it.increment(ec)) {
            // A separate error code, so that a link that cannot be resolved is passed over without
            // ending the loop through ec.
            std::error_code link_error;
            if (fs::weakly_canonical(it->path(), link_error) == wanted && !link_error)
                return decode_label_name(it->path().filename().string());
        }
        return "";
    };
    return source;
}

std::vector<Drive> list_drives(const DriveSource& source) {
    struct Found {
        std::string root;
        std::string device;
    };
    // The root is listed first even when the table is empty; without a device it gets the default
    // label.
    std::vector<Found> found{{"/", ""}};
    const std::string table = source.read_mount_table ? source.read_mount_table() : std::string();
    for (const MountEntry& entry : parse_mount_table(table)) {
        const bool is_root = entry.mount_point == "/";
        // The root skips the filter, so its device is recorded whatever its type.
        if (!is_root && !holds_user_files(entry)) continue;
        auto same = std::find_if(found.begin(), found.end(),
                                 [&](const Found& f) { return f.root == entry.mount_point; });
        if (same != found.end())
            same->device = entry.device;
        else
            found.push_back({entry.mount_point, entry.device});
    }
    std::vector<Drive> drives;
    for (const Found& f : found) {
        std::string label;
        if (!f.device.empty() && source.label_of) label = source.label_of(f.device);
        drives.push_back({f.root, label.empty() ? _("Local Disk") : label});
    }
    return drives;
}

}  // namespace vornix
