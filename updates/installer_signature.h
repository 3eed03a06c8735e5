// The check of a downloaded installer against its detached signature (Ed25519, the 64 bytes
// of `<installer>.sig`) with the maker's public key (updates/release_key.h): 64
// hexadecimal digits of the 32-byte key. An empty key refuses every installer.
//
// Threads: any; no state.
#pragma once

#include <string>
#include <string_view>

namespace vornix {

enum class InstallerCheck {
    verified,
    no_public_key,       // the key is empty
    bad_public_key,      // the key is not 64 hexadecimal digits
    bad_signature_file,  // the signature file is not 64 bytes
    signature_mismatch,  // the installer is not the one the key's owner signed
};

// Whether `public_key_hex` can check installers at all: `verified` when it is a key,
// `no_public_key` or `bad_public_key` otherwise.
InstallerCheck check_public_key(std::string_view public_key_hex);

// Whether `signature` is the Ed25519 signature of `installer` by `public_key_hex` (white
// space around the key ignored).
InstallerCheck check_installer_signature(std::string_view installer, std::string_view signature,
                                         std::string_view public_key_hex);

// The translated reason why the installer was not started; empty for `verified`.
std::string installer_check_message(InstallerCheck check);

}  // namespace vornix
