/*
 * Decides whether an installer's bytes match a detached signature under a key given as text, and
 * turns the verdict into a message. Both public checks parse the key through the same helper, so
 * they accept the same keys. The full check goes from the key to the signature's length to the
 * signature itself, and the first failure is the answer.
 */
#include "updates/installer_signature.h"

#include <sodium.h>

#include <array>
#include <cstdlib>

#include "common/i18n.h"

namespace vornix {
namespace {

// Returns a view into the caller's text, which must outlive it. Text of blanks alone becomes
// empty, which the key parser reports as no_public_key; blanks between digits stay and make the
// key bad.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The key's 32 bytes from its hexadecimal digits (white space around them ignored).
InstallerCheck parse_public_key(std::string_view public_key_hex,
                                std::array<unsigned char, crypto_sign_PUBLICKEYBYTES>& key) {
    const std::string_view key_text = trimmed(public_key_hex);
    if (key_text.empty()) return InstallerCheck::no_public_key;
    std::size_t key_length = 0;
    const char* key_end = nullptr;
    // With an end pointer given, sodium_hex2bin can stop at a non-digit and still return 0, so the
    // length and end are compared as well. For 64 characters with "g" at index 10, it stops after
    // 5 bytes and the key is refused.
    if (key_text.size() != 2 * key.size() ||
        sodium_hex2bin(key.data(), key.size(), key_text.data(), key_text.size(), nullptr,
                       &key_length, &key_end) != 0 ||
        key_length != key.size() || key_end != key_text.data() + key_text.size()) {
        return InstallerCheck::bad_public_key;
    }
    // Here verified means just that the key was parsed; no signature has been looked at yet.
    return InstallerCheck::verified;
}

}  // namespace

InstallerCheck check_public_key(std::string_view public_key_hex) {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
    return parse_public_key(public_key_hex, key);
}

InstallerCheck check_installer_signature(std::string_view installer, std::string_view signature,
                                         std::string_view public_key_hex) {
    // libsodium's verification needs its initialisation once; repeating it is harmless.
    if (sodium_init() < 0) std::abort();
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
    if (const InstallerCheck parsed = parse_public_key(public_key_hex, key);
        parsed != InstallerCheck::verified)
        return parsed;
    // The verify call takes no signature length and reads crypto_sign_BYTES bytes, so a shorter
    // signature must be turned away first or it would be read past its end.
    if (signature.size() != crypto_sign_BYTES) return InstallerCheck::bad_signature_file;
    const int result = crypto_sign_verify_detached(
        reinterpret_cast<const unsigned char*>(signature.data()),
        reinterpret_cast<const unsigned char*>(installer.data()), installer.size(), key.data());
    return result == 0 ? InstallerCheck::verified : InstallerCheck::signature_mismatch;
}

std::string installer_check_message(InstallerCheck check) {
    // Without a default label, a compiler that warns about unhandled enumerators can point here
    // when one is added.
    switch (check) {
        case InstallerCheck::verified:
            return {};
        case InstallerCheck::no_public_key:
            return _("No key for checking updates is set, so the installer was not started.");
        case InstallerCheck::bad_public_key:
            return _("The key for checking updates is not valid, so the installer was not started.");
        case InstallerCheck::bad_signature_file:
            return _("The installer's signature is missing or damaged, so the installer was not started.");
        case InstallerCheck::signature_mismatch:
            return _("The installer does not match its signature, so it was not started.");
    }
    return {};
}

}  // namespace vornix
