// An Ed25519 key pair made by openssl in a test's own folder, its public key as the 64
// hexadecimal digits of the setting "update_public_key", and detached signatures made by
// openssl (`pkeyutl -sign -rawin`), so the installer check is proved against an
// independent signer.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace vornix::testing {

class SigningKey {
public:
    // The key's files are `folder`/`name`.pem and its DER public key beside it.
    SigningKey(const std::filesystem::path& folder, const std::string& name = "signing")
        : pem_((folder / (name + ".pem")).string()) {
        run("openssl genpkey -algorithm ed25519 -out '" + pem_ + "'");
        run("openssl pkey -in '" + pem_ + "' -pubout -outform DER -out '" + pem_ + ".der'");
        std::ifstream in(pem_ + ".der", std::ios::binary);
        const std::string der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (der.size() < 32) throw std::runtime_error("openssl gave no public key");
        // The raw key is the last 32 bytes of the DER form.
        for (std::size_t i = der.size() - 32; i < der.size(); ++i) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(der[i]));
            public_key_hex_ += pair;
        }
    }

    const std::string& public_key_hex() const { return public_key_hex_; }

    // The 64-byte signature of the bytes of the file at `path`.
    std::string sign_file(const std::string& path) const {
        const std::string out = path + ".made.sig";
        run("openssl pkeyutl -sign -rawin -inkey '" + pem_ + "' -in '" + path + "' -out '" + out + "'");
        std::ifstream in(out, std::ios::binary);
        std::string signature((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::filesystem::remove(out);
        return signature;
    }

    // The signature of `bytes` (written to a scratch file beside the key first).
    std::string sign(const std::string& bytes) const {
        const std::string scratch = pem_ + ".message";
        {
            std::ofstream out(scratch, std::ios::binary);
            out << bytes;
        }
        std::string signature = sign_file(scratch);
        std::filesystem::remove(scratch);
        return signature;
    }

private:
    static void run(const std::string& command) {
        if (std::system((command + " 2>/dev/null").c_str()) != 0)
            throw std::runtime_error("failed: " + command);
    }

    std::string pem_;
    std::string public_key_hex_;
};

}  // namespace vornix::testing
