// Addresses that come from outside the program (a catalogue record, an instruction text)
// and the address of the maker's web server.
//
// Threads: any; nothing here keeps state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/settings_table.h"

namespace vornix {

// Fixed paths on the maker's web server.
inline constexpr std::string_view CATALOGUE_PATH = "/vornix/interpreter/catalog.json";
inline constexpr std::string_view PROGRAMS_FOLDER_PATH = "/vornix/interpreter/programs/";

// The maker's web server as "https://host[:port]", without a final "/": the environment
// variable VORNIX_SERVER when it holds an HTTPS address (tests point it at their own
// server), else "https://" and the setting "server_host" when it is a plain host name or
// address with an optional port, else the built-in host. GUI thread (it reads the settings);
// a worker is handed the result.
std::string server_base_address(const Settings& settings);

// server_base_address followed by `path` (which begins with "/").
std::string server_address(const Settings& settings, std::string_view path);

// The address to fetch for `address` (white space around it ignored), or none when it may
// not be fetched:
//  - an absolute address only with the scheme https (in any letter case) and a host; any
//    other scheme ("http:", "file:", "javascript:" ...) gives none;
//  - a relative one lies inside `base_folder` (an HTTPS folder address ending in "/"): its
//    leading "/" characters are removed, and every character outside the unreserved ones
//    and "/" is percent-encoded ("%" too, unless it starts a valid escape); a segment that
//    is "." or ".." (also when escaped) gives none, so it never climbs out of the folder.
//    An empty address is the folder itself.
std::optional<std::string> resolve_outside_address(std::string_view address,
                                                   std::string_view base_folder);

}  // namespace vornix
