// Files users keep (programs, settings, ram.dat) are written to a temporary file in the
// target's folder, flushed to disk and renamed over the target, so a failure never leaves a
// half-written file or loses the previous one.
#pragma once

#include <string>
#include <string_view>

namespace vornix {

// Replaces (or creates) `path` with `contents`: a temporary file in the same folder, flushed
// to the device, renamed over the target, then the folder itself synced. Throws
// std::runtime_error with a description on failure; the target is then the old file or, when
// only the folder's sync failed, the new one, and no temporary file is left behind. A
// temporary file that a killed save left in the folder is removed first.
void write_file_atomically(const std::string& path, std::string_view contents);

// Like write_file_atomically, but never replaces an existing file: throws
// std::runtime_error when `path` exists (checked again at the moment the file is put into
// place, so two writers cannot both succeed). Also on file systems without hard links.
void write_new_file_atomically(const std::string& path, std::string_view contents);

// Reads a whole file as bytes; throws std::runtime_error with a description on failure.
std::string read_file(const std::string& path);

}  // namespace vornix
