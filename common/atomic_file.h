// Files users keep (programs, settings, ram.dat) are written to a temporary file in the
// target's folder, flushed to disk and renamed over the target, so a failure never leaves a
// half-written file or loses the previous one.
#pragma once

#include <string>
#include <string_view>

namespace vornix {

// Replaces (or creates) `path` with `contents`. Throws std::runtime_error with a description
// on failure; the target is then unchanged and no temporary file is left behind.
void write_file_atomically(const std::string& path, std::string_view contents);

// Like write_file_atomically, but never replaces an existing file: throws
// std::runtime_error when `path` exists (checked again at the moment of linking it into
// place, so two writers cannot both succeed).
void write_new_file_atomically(const std::string& path, std::string_view contents);

// Reads a whole file as bytes; throws std::runtime_error with a description on failure.
std::string read_file(const std::string& path);

}  // namespace vornix
