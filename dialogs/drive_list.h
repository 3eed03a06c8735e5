// The drives of the folder chooser: the mounted file systems that hold the user's files,
// read from the system's mount table (not its pseudo file systems: proc, sysfs, tmpfs,
// cgroups, snap images and the like), each labelled with its volume label from
// /dev/disk/by-label, or "Local Disk" without one. The root "/" is always the first drive.
//
// Reading the mount table and the labels goes through DriveSource, a seam that tests
// replace with a table of their own. Linux has no drive letters: a drive is its mount point.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vornix {

// One line of the mount table: the mounted device, where it is mounted, its type.
struct MountEntry {
    std::string device;
    std::string mount_point;
    std::string type;
};

// The lines of a mount table in the form of /proc/self/mounts ("device mount-point type
// options dump pass"), with the octal escapes of blanks and backslashes ("\040") decoded.
// Lines with fewer than three fields are skipped; nothing throws.
std::vector<MountEntry> parse_mount_table(std::string_view text);

// Whether the mounted file system holds files for users: a block device (not a loop image)
// or a network share, mounted outside the system's own trees (/proc, /sys, /dev, /run
// except /run/media, /boot, /snap, /etc).
bool holds_user_files(const MountEntry& entry);

// A volume label as the names of /dev/disk/by-label write it: "\x20" and the like decoded.
std::string decode_label_name(std::string_view name);

struct Drive {
    std::string root;   // the mount point
    std::string label;  // the volume label, or the translation of "Local Disk"
    // The row of the drive list: the root and the label in parentheses ("/media/usb (DATA)").
    std::string row_text() const;
};

struct DriveSource {
    // The text of the mount table; empty when it cannot be read.
    std::function<std::string()> read_mount_table;
    // The volume label of a device; empty when it has none.
    std::function<std::string(const std::string& device)> label_of;
};

// /proc/self/mounts, and the labels of /dev/disk/by-label (links to the devices).
DriveSource system_drive_source();

// "/" first, then every other mount point that holds user files, once each, in the order of
// the mount table (the label of a mount point mounted twice is the later device's).
std::vector<Drive> list_drives(const DriveSource& source);

}  // namespace vornix
