// The layout check of a compiled message catalogue (".mo"), kept apart from the toolkit that
// reads the catalogue so that it can be tested and fuzzed without a window.
#pragma once

#include <string>
#include <string_view>

namespace vornix {

// Checks the bytes of a message catalogue before the toolkit reads them (its reader trusts
// the counts and offsets and crashes on a file cut short): the magic number in either byte
// order, a known revision, and every table and string within the file. Returns the fault,
// or "" for a sound file.
std::string message_catalogue_fault(std::string_view bytes);

}  // namespace vornix
