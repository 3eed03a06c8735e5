/*
 * Checks installer signatures with a table of installers, signatures and keys, each row with the
 * one result it must give. The fixture signs an installer file with one key pair and keeps the
 * public key of a second; the test derives its damaged variants from these good values. A mismatch
 * is expected where the parts have the right form but do not belong together, while a key or
 * signature of the wrong form has a result of its own.
 */
#include "updates/installer_signature.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/app/temp_folder.h"
#include "tests/support/signing_key.h"

namespace vornix {
namespace {

using testing::TempFolder;
using testing::write_bytes;

// A key pair of openssl's own and a signature made by openssl, so the check is proved
// against an independent signer.
class SignedInstaller : public ::testing::Test {
protected:
    void SetUp() override {
        installer_ = "#!/bin/sh\necho installed > \"$1\"\n";
        write_bytes(dir_ / "installer", installer_);
        signature_ = key_.sign_file(dir_ / "installer");
        public_key_ = key_.public_key_hex();
        other_key_ = other_.public_key_hex();
    }

    // Declared before the keys: members are initialised in this order, and both keys take its
    // path. Their different names keep the two pairs apart in the one folder.
    TempFolder dir_;
    testing::SigningKey key_{dir_.path(), "key"};
    testing::SigningKey other_{dir_.path(), "other"};
    std::string installer_;
    std::string signature_;
    std::string public_key_;
    std::string other_key_;
};

TEST_F(SignedInstaller, StartsOnlyWhatTheKeysOwnerSigned) {
    ASSERT_EQ(signature_.size(), 64u);
    ASSERT_EQ(public_key_.size(), 64u);
    std::string tampered = installer_;
    // The last character is the line end, so this flips the lowest bit of the closing quote: 0x22
    // becomes 0x23, a "#". The length stays the same and only the content differs.
    tampered[tampered.size() - 2] ^= 0x01;
    std::string bad_signature = signature_;
    // One bit changes and the size stays 64, so the result must be a mismatch and not
    // bad_signature_file, which the table expects for sizes 0, 63 and 65.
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
