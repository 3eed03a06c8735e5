#include "updates/installer_signature.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/app/temp_folder.h"

namespace vornix {
namespace {

using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

void run(const std::string& command) {
    ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
}

// A key pair of openssl's own, its public key as 64 hexadecimal digits, and a signature
// made by openssl, so the check is proved against an independent signer.
class SignedInstaller : public ::testing::Test {
protected:
    void SetUp() override {
        installer_ = "#!/bin/sh\necho installed > \"$1\"\n";
        write_bytes(dir_ / "installer", installer_);
        for (const char* name : {"key", "other"}) {
            const std::string pem = dir_ / (std::string(name) + ".pem");
            run("openssl genpkey -algorithm ed25519 -out '" + pem + "'");
            run("openssl pkey -in '" + pem + "' -pubout -outform DER -out '" + pem + ".der'");
        }
        run("openssl pkeyutl -sign -rawin -inkey '" + (dir_ / "key.pem") + "' -in '" +
            (dir_ / "installer") + "' -out '" + (dir_ / "installer.sig") + "'");
        signature_ = read_bytes(dir_ / "installer.sig");
        public_key_ = hex_key("key");
        other_key_ = hex_key("other");
    }

    // The raw key is the last 32 bytes of the DER form.
    std::string hex_key(const std::string& name) const {
        const std::string der = read_bytes(dir_ / (name + ".pem.der"));
        std::string hex;
        for (std::size_t i = der.size() - 32; i < der.size(); ++i) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(der[i]));
            hex += pair;
        }
        return hex;
    }

    TempFolder dir_;
    std::string installer_;
    std::string signature_;
    std::string public_key_;
    std::string other_key_;
};

TEST_F(SignedInstaller, StartsOnlyWhatTheKeysOwnerSigned) {
    ASSERT_EQ(signature_.size(), 64u);
    ASSERT_EQ(public_key_.size(), 64u);
    std::string tampered = installer_;
    tampered[tampered.size() - 2] ^= 0x01;
    std::string bad_signature = signature_;
    bad_signature[10] ^= 0x40;
    std::string upper_key = public_key_;
    for (char& c : upper_key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        const char* name;
        std::string installer;
        std::string signature;
        std::string key;
        InstallerCheck expected;
    };
    const Case cases[] = {
        {"signed", installer_, signature_, public_key_, InstallerCheck::verified},
        {"key in capitals, a line end", installer_, signature_, upper_key + "\n",
         InstallerCheck::verified},
        {"tampered installer", tampered, signature_, public_key_, InstallerCheck::signature_mismatch},
        {"tampered signature", installer_, bad_signature, public_key_,
         InstallerCheck::signature_mismatch},
        {"another key", installer_, signature_, other_key_, InstallerCheck::signature_mismatch},
        {"installer cut short", installer_.substr(1), signature_, public_key_,
         InstallerCheck::signature_mismatch},
        {"no key", installer_, signature_, "", InstallerCheck::no_public_key},
        {"blank key", installer_, signature_, " \n", InstallerCheck::no_public_key},
        {"key too short", installer_, signature_, public_key_.substr(2),
         InstallerCheck::bad_public_key},
        {"key too long", installer_, signature_, public_key_ + "00", InstallerCheck::bad_public_key},
        {"key not hexadecimal", installer_, signature_, "zz" + public_key_.substr(2),
         InstallerCheck::bad_public_key},
        {"key with a gap", installer_, signature_,
         public_key_.substr(0, 30) + " " + public_key_.substr(31), InstallerCheck::bad_public_key},
        {"no signature", installer_, "", public_key_, InstallerCheck::bad_signature_file},
        {"signature cut short", installer_, signature_.substr(0, 63), public_key_,
         InstallerCheck::bad_signature_file},
        {"signature too long", installer_, signature_ + "x", public_key_,
         InstallerCheck::bad_signature_file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InstallerCheck check = check_installer_signature(c.installer, c.signature, c.key);
        EXPECT_EQ(check, c.expected);
        // Every refusal has its reason to be heard.
        EXPECT_EQ(installer_check_message(check).empty(), check == InstallerCheck::verified);
    }
}

}  // namespace
}  // namespace vornix
