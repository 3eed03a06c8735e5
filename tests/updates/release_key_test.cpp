// The key an installer is checked with: the setting "update_public_key" when it is set, the
// key built into the program otherwise (none in this repository's build, so every
// installer is refused until a release build gives one).
#include <gtest/gtest.h>

#include "updates/installer_signature.h"
#include "updates/release_key.h"

namespace vornix {
namespace {

TEST(ReleaseKey, TheSettingOverridesTheBuiltInKeyAndABlankOneDoesNot) {
    const std::string key(64, 'a');
    EXPECT_EQ(installer_public_key(key), key);
    // Even a key that is not valid: the check then refuses it, rather than falling back.
    EXPECT_EQ(installer_public_key("12"), "12");
    for (const char* blank : {"", "  ", "\t\n"}) {
        SCOPED_TRACE(blank);
        EXPECT_EQ(installer_public_key(blank), std::string(built_in_public_key()));
    }
}

TEST(ReleaseKey, TheBuiltInKeyIsEmptyOrAKey) {
    const std::string_view built_in = built_in_public_key();
    if (built_in.empty()) {
        EXPECT_EQ(check_public_key(installer_public_key("")), InstallerCheck::no_public_key);
    } else {
        EXPECT_EQ(check_public_key(built_in), InstallerCheck::verified);
    }
}

}  // namespace
}  // namespace vornix
