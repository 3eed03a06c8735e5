/*
 * Checks how an address from outside becomes a full HTTPS address, and how the server's own base
 * address is chosen. A relative address is trimmed, percent-encoded and appended to a base folder;
 * one that could leave the folder or HTTPS gives nullopt. The base comes from the environment
 * variable, the setting or the built-in host, in that order, and a value that cannot be used gives
 * way to the next.
 */
#include "net/outside_address.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vornix {
namespace {

// Ends in a slash because the resolved address is appended directly; an empty address gives the
// folder itself.
constexpr const char* BASE = "https://h.example/vornix/interpreter/programs/";

TEST(OutsideAddress, RelativeAddressesStayInsideTheFolderPercentEncoded) {
    // Leading slashes are dropped, so "//other.example/x.txt" names a folder here and not another
    // host. A "%" stays when two hex digits follow and becomes %25 otherwise: "50%zz.txt" gives
    // "50%25zz.txt". "?" and "#" are encoded as parts of the name, and dots matter only when they
    // fill a whole segment, so "a..b/..c" is kept.
    const struct {
        const char* address;
        const char* resolved;  // after BASE
    } cases[] = {
        {"a.txt", "a.txt"},
        {"/a.txt", "a.txt"},
        {"///a.txt", "a.txt"},
        {"  dir/a b.txt \n", "dir/a%20b.txt"},
        {"my%20prog.bas", "my%20prog.bas"},  // an escape is kept as it is
        {"100%.txt", "100%25.txt"},
        {"50%zz.txt", "50%25zz.txt"},
        {"\xC5\x99" "e\xC4\x8Dka.txt", "%C5%99e%C4%8Dka.txt"},
        {"a?b#c", "a%3Fb%23c"},
        {"a\\b.txt", "a%5Cb.txt"},
        {"a..b/..c", "a..b/..c"},
        {"a..\\b\\..c%2Fd", "a..%5Cb%5C..c%2Fd"},
        {"//other.example/x.txt", "other.example/x.txt"},
        {"", ""},
        {"dir/", "dir/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(resolve_outside_address(c.address, BASE), std::string(BASE) + c.resolved);
    }
}

// A segment of one or two dots is refused even where it would stay inside, as in "./x" or "a/..".
// The dots count in their escaped form as well: "%2e%2E/x.txt" is read as "../x.txt". Text before
// a colon is taken as a scheme, which rules out "C:x.txt", and an https address needs a host.
TEST(OutsideAddress, NothingClimbsOutOfTheFolderOrLeavesHttps) {
    for (const char* address :
         {"../x.txt", "a/../../x.txt", "..", "a/..", "./x", "%2e%2E/x.txt", "a/%2E/b",
          "http://h.example/a.txt", "HTTP://h.example/a.txt", "file:///etc/passwd",
          "javascript:alert(1)", "ftp://h.example/x", "mailto:a@b", "C:x.txt", "https://",
          "https:///path",
          // Servers that read "\\" or an escaped "/" as a separator would climb with these.
          "..\\x.txt", "a\\..\\..\\x.txt", "%2e%2e%5Cx.txt", "..%2Fx.txt", "a%2f..%2f..%2fx.txt"}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(resolve_outside_address(address, BASE), std::nullopt);
    }
}

// Here the "?" keeps its meaning as the start of a query, while in a relative address it is
// encoded. The scheme comes out in small letters and a blank as %20.
TEST(OutsideAddress, AbsoluteHttpsAddressesAreKept) {
    const struct {
        const char* address;
        const char* resolved;
    } cases[] = {
        {"https://other.example/a.txt", "https://other.example/a.txt"},
        {"HTTPS://other.example/a.txt", "https://other.example/a.txt"},
        {" https://other.example/a b.txt ", "https://other.example/a%20b.txt"},
        {"https://127.0.0.1:8443/x?y=1", "https://127.0.0.1:8443/x?y=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(resolve_outside_address(c.address, BASE), std::optional<std::string>(c.resolved));
    }
}

// Sets or removes VORNIX_SERVER for one test.
class ServerVariable {
public:
    explicit ServerVariable(const char* value) {
        // The old value is copied into a string, because the pointer from getenv may no longer be
        // valid after setenv.
        if (const char* old = std::getenv("VORNIX_SERVER")) old_ = old;
        if (value) setenv("VORNIX_SERVER", value, 1);
        else unsetenv("VORNIX_SERVER");
    }
    // An empty old_ means the variable did not exist, so it is removed again and not set to an
    // empty text.
    ~ServerVariable() {
        if (old_) setenv("VORNIX_SERVER", old_->c_str(), 1);
        else unsetenv("VORNIX_SERVER");
    }

private:
    std::optional<std::string> old_;
};

TEST(ServerAddress, TheVariableThenTheSettingThenTheBuiltInHost) {
    const std::string built_in = "https://" + std::string(setting::server_host.info().default_text);
    const struct {
        const char* variable;
        const char* host;  // the setting; null: not in the settings
        std::string base;
    } cases[] = {
        {nullptr, nullptr, built_in},
        {nullptr, "mirror.example", "https://mirror.example"},
        {nullptr, "127.0.0.1:8443", "https://127.0.0.1:8443"},
        {nullptr, "[::1]:8443", "https://[::1]:8443"},
        {nullptr, "evil.example/path?x", built_in},
        {nullptr, "user@evil.example", built_in},
        {nullptr, "", built_in},
        {nullptr, "h:99999x", built_in},
        {"https://127.0.0.1:4443/", nullptr, "https://127.0.0.1:4443"},
        {"https://127.0.0.1:4443", "mirror.example", "https://127.0.0.1:4443"},
        {"http://127.0.0.1:4443", "mirror.example", "https://mirror.example"},
        {"", nullptr, built_in},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable ? c.variable : "-") + " " + (c.host ? c.host : "-"));
        ServerVariable variable(c.variable);
        Settings settings = Settings::object();
        // Added only when given, so that an absent setting and an empty one are separate cases.
        if (c.host) settings["server_host"] = c.host;
        EXPECT_EQ(server_base_address(settings), c.base);
        EXPECT_EQ(server_address(settings, CATALOGUE_PATH), c.base + std::string(CATALOGUE_PATH));
    }
}

// The host's default is read from the setting's description, so it applies although the key is
// absent from the default settings.
TEST(ServerAddress, TheHostIsNotWrittenIntoTheDefaultSettings) {
    EXPECT_FALSE(make_default_settings("/tmp").contains("server_host"));
    EXPECT_FALSE(setting::server_host.info().in_defaults);
}

}  // namespace
}  // namespace vornix
