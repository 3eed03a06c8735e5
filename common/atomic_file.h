// Files users keep (programs, settings, ram.dat) are written to a temporary file in the
// target's folder, flushed to disk and renamed over the target, so a failure never leaves a
// half-written file or loses the previous one.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vornix {

// Replaces (or creates) `path` with `contents`: a temporary file in the same folder, flushed
// to the device, renamed over the target, then the folder itself synced. Throws
// std::runtime_error with a description on failure; the target is then the old file, and no
// temporary file is left behind. A temporary file that a killed save left in the folder is
// removed first. Returns "" or, when only the folder's sync failed, why: the new file is in
// place then, saved, though its entry may not be on the device yet.
std::string write_file_atomically(const std::string& path, std::string_view contents);

// Like write_file_atomically, but never replaces an existing file: throws
// std::runtime_error when `path` exists (checked again at the moment the file is put into
// place, so two writers cannot both succeed). Also on file systems without hard links or an
// exclusive rename (FAT, exFAT), where the file goes over an empty placeholder: an
// abandoned one (is_abandoned_placeholder) counts as no file.
std::string write_new_file_atomically(const std::string& path, std::string_view contents);

// True when `path` is an empty regular file that no save holds, as a save killed between
// its placeholder and its rename leaves one: no program is lost by putting a file there.
bool is_abandoned_placeholder(const std::string& path);

// Reads a whole file as bytes; throws std::runtime_error with a description on failure.
std::string read_file(const std::string& path);

// For tests: write_new_file_atomically acts as on a file system without hard links or an
// exclusive rename, and calls `after_placeholder` between making its placeholder and
// renaming its temporary over it (where a kill would leave the placeholder empty).
struct PlacementSeam {
    bool without_links = false;
    std::function<void()> after_placeholder;
};
void set_placement_seam_for_testing(PlacementSeam seam);

}  // namespace vornix
