// The public key that an update's installer is checked with: the maker's release key built
// into the program (the CMake option VORNIX_RELEASE_PUBLIC_KEY, empty in the repository),
// unless the setting "update_public_key" names another.
//
// Threads: any; no state.
#pragma once

#include <string>
#include <string_view>

namespace vornix {

// The built-in key's 64 hexadecimal digits; empty when the build was given none.
std::string_view built_in_public_key();

// The key to check installers with: `setting` (the setting "update_public_key") when it
// holds more than white space, the built-in key otherwise.
std::string installer_public_key(std::string_view setting);

}  // namespace vornix
