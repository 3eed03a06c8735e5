/*
 * Chooses the installer key: a setting of only white space, such as " \n", yields the compiled-in
 * key, while any other is returned untrimmed.
 */
#include "updates/release_key.h"

#ifndef VORNIX_RELEASE_PUBLIC_KEY
#define VORNIX_RELEASE_PUBLIC_KEY ""
#endif

namespace vornix {

std::string_view built_in_public_key() { return VORNIX_RELEASE_PUBLIC_KEY; }

std::string installer_public_key(std::string_view setting) {
    const bool blank = setting.find_first_not_of(" \t\r\n") == std::string_view::npos;
    return std::string(blank ? built_in_public_key() : setting);
}

}  // namespace vornix
