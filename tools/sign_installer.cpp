// The maker's signing tool for update installers (Ed25519, libsodium). The private key
// lives in a file of its own outside the repository; the program holds only the public key
// (the CMake option VORNIX_RELEASE_PUBLIC_KEY).
//
//   sign_installer new-key KEY_FILE          a new key pair: the private key into KEY_FILE
//                                            (readable by its owner alone, never replacing
//                                            a file), its public key printed
//   sign_installer public-key KEY_FILE       the public key of KEY_FILE, printed
//   sign_installer sign KEY_FILE INSTALLER   INSTALLER.sig beside the installer: the 64
//                                            bytes of its detached signature
//
// A public key is printed as the 64 hexadecimal digits the build option and the setting
// "update_public_key" take. The key file holds the 32-byte seed as 64 hexadecimal digits.
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

using Seed = std::array<unsigned char, crypto_sign_SEEDBYTES>;
using PublicKey = std::array<unsigned char, crypto_sign_PUBLICKEYBYTES>;
using SecretKey = std::array<unsigned char, crypto_sign_SECRETKEYBYTES>;

int usage() {
    std::cerr << "usage: sign_installer new-key KEY_FILE\n"
                 "       sign_installer public-key KEY_FILE\n"
                 "       sign_installer sign KEY_FILE INSTALLER\n";
    return 2;
}

int fail(const std::string& message) {
    std::cerr << "sign_installer: " << message << "\n";
    return 1;
}

std::string hex(const unsigned char* bytes, std::size_t size) {
    std::string text(2 * size + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.pop_back();
    return text;
}

bool read_seed(const std::string& path, Seed& seed) {
    std::ifstream in(path);
    std::string text;
    if (!(in >> text) || text.size() != 2 * seed.size()) return false;
    std::size_t length = 0;
    return sodium_hex2bin(seed.data(), seed.size(), text.data(), text.size(), nullptr, &length,
                          nullptr) == 0 &&
           length == seed.size();
}

void key_pair(const Seed& seed, PublicKey& public_key, SecretKey& secret_key) {
    crypto_sign_seed_keypair(public_key.data(), secret_key.data(), seed.data());
}

int new_key(const std::string& path) {
    Seed seed;
    randombytes_buf(seed.data(), seed.size());
    // Created here and only here: an existing key is never replaced.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    if (fd < 0) return fail("cannot create " + path + " (does it exist already?)");
    const std::string text = hex(seed.data(), seed.size()) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(path.c_str());
        return fail("cannot write " + path);
    }
    PublicKey public_key;
    SecretKey secret_key;
    key_pair(seed, public_key, secret_key);
    sodium_memzero(seed.data(), seed.size());
    sodium_memzero(secret_key.data(), secret_key.size());
    std::cout << hex(public_key.data(), public_key.size()) << "\n";
    return 0;
}

int public_key(const std::string& path) {
    Seed seed;
    if (!read_seed(path, seed)) return fail("no key in " + path);
    PublicKey public_key;
    SecretKey secret_key;
    key_pair(seed, public_key, secret_key);
    sodium_memzero(secret_key.data(), secret_key.size());
    std::cout << hex(public_key.data(), public_key.size()) << "\n";
    return 0;
}

int sign(const std::string& key_path, const std::string& installer_path) {
    Seed seed;
    if (!read_seed(key_path, seed)) return fail("no key in " + key_path);
    std::ifstream in(installer_path, std::ios::binary);
    if (!in) return fail("cannot read " + installer_path);
    const std::string installer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail("cannot read " + installer_path);
    PublicKey public_key;
    SecretKey secret_key;
    key_pair(seed, public_key, secret_key);
    sodium_memzero(seed.data(), seed.size());
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    const auto* bytes = reinterpret_cast<const unsigned char*>(installer.data());
    crypto_sign_detached(signature.data(), nullptr, bytes, installer.size(), secret_key.data());
    sodium_memzero(secret_key.data(), secret_key.size());
    // Checked as the program will check it before it is kept.
    if (crypto_sign_verify_detached(signature.data(), bytes, installer.size(), public_key.data()) != 0)
        return fail("the signature does not check");
    const std::string signature_path = installer_path + ".sig";
    std::ofstream out(signature_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(signature.data()), signature.size());
    out.close();
    if (!out) return fail("cannot write " + signature_path);
    std::cout << signature_path << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (sodium_init() < 0) return fail("libsodium cannot start");
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "new-key" && argc == 3) return new_key(argv[2]);
    if (command == "public-key" && argc == 3) return public_key(argv[2]);
    if (command == "sign" && argc == 4) return sign(argv[2], argv[3]);
    return usage();
}
