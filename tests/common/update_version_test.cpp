/*
 * Checks how version texts are judged, parsed and ordered, and which download an update search
 * settles on. The first tests feed literal texts to the parser and the file decoder. The last one
 * runs find_update_candidate against FakeServer, whose fetcher answers from a map and logs each
 * path, and outcome_text turns the result variant into one string that a table row can hold. Each
 * row gets a fresh server, so no request count carries over to the next.
 */
#include "common/update_version.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vornix {
namespace {

// A tuple holds at least three numbers, padded with zeros, then a release flag and a beta number.
// 1.38 gives (1, 38, 0, 1, 0) and 1.38beta1 gives (1, 38, 0, 0, 1). A fourth number goes before
// the flag and makes the tuple longer.
TEST(UpdateVersion, ValidatesAndParsesVersionTexts) {
    struct Case {
        const char* text;
        bool valid;
        const char* tuple;  // "()" when it does not parse
    };
    // White space is dropped at the ends but not inside, leading zeros vanish, and beta needs its
    // number. The 23-digit number does not fit in 64 bits, yet must come out digit for digit.
    const Case cases[] = {
        {"1.38beta1", true, "(1, 38, 0, 0, 1)"},
        {"1.38", true, "(1, 38, 0, 1, 0)"},
        {"1.38.0", true, "(1, 38, 0, 1, 0)"},
        {"1.37", true, "(1, 37, 0, 1, 0)"},
        {"1.38BETA2", true, "(1, 38, 0, 0, 2)"},
        {"1.2.3.1", true, "(1, 2, 3, 1, 1, 0)"},
        {"1.1", true, "(1, 1, 0, 1, 0)"},
        {"7", true, "(7, 0, 0, 1, 0)"},
        {"  1.2\r\n", true, "(1, 2, 0, 1, 0)"},
        {"01.002", true, "(1, 2, 0, 1, 0)"},
        {"99999999999999999999999.1", true, "(99999999999999999999999, 1, 0, 1, 0)"},
        {"", false, "()"},
        {"stable", false, "()"},
        {"1 .2", false, "()"},
        {"v1.2", false, "()"},
        {"1..2", false, "()"},
        {"1.2.", false, "()"},
        {".1", false, "()"},
        {"1.2beta", false, "()"},
        {"beta1", false, "()"},
        {"1.2-beta1", false, "()"},
        {"\xEF\xBB\xBF" "1.2", false, "()"},  // a byte-order mark is not white space
        {"1.\xEF\xBF\xBD", false, "()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(_is_valid_version(c.text), c.valid);
        EXPECT_EQ(_parse_ver(c.text).text(), c.tuple);
    }
}

TEST(UpdateVersion, OrdersVersionsByTheirNumbers) {
    struct Case {
        const char* older;
        const char* newer;
    };
    const Case cases[] = {
        {"1.38beta1", "1.38"},
        {"1.37", "1.38beta1"},
        {"1.38beta2", "1.38beta10"},  // numbers, not text
        {"1.2.3", "1.2.3.1"},
        // The fourth number stands before the release flag: 1.2.3.0 is older than 1.2.3.
        {"1.2.3.0", "1.2.3"},
        {"1.9", "1.10"},
        {"99999999999999999998", "99999999999999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.older) + " < " + c.newer);
        EXPECT_LT(_parse_ver(c.older), _parse_ver(c.newer));
        EXPECT_GT(_parse_ver(c.newer), _parse_ver(c.older));
    }
    EXPECT_EQ(_parse_ver("1.38"), _parse_ver("1.38.0"));
    // The empty tuple of a text that does not parse is older than even version 0, which is (0, 0,
    // 0, 1, 0).
    EXPECT_LT(VersionTuple(), _parse_ver("0"));
}

// The byte FF cannot occur in UTF-8 and becomes the replacement character EF BF BD, while a
// byte-order mark stays in the text, where the version check refuses it.
TEST(UpdateVersion, VersionFileTextIsDecodedAndTrimmed) {
    EXPECT_EQ(version_file_text("1.2\r\n"), "1.2");
    EXPECT_EQ(version_file_text(" \t1.3beta1\n"), "1.3beta1");
    EXPECT_EQ(version_file_text("1.2\xFF"), "1.2\xEF\xBF\xBD");
    EXPECT_EQ(version_file_text("\xEF\xBB\xBF" "1.2\n"), "\xEF\xBB\xBF" "1.2");
}

// A fake server: the body of each path, or a failure when the path has none.
struct FakeServer {
    std::map<std::string, std::string> files;
    std::vector<std::string> requested;

    // The fetcher holds a pointer to this server, so the server must outlive it. The path is
    // logged before the lookup, so a request that fails is counted too.
    VersionFetcher fetcher() {
        return [this](const char* path) {
            requested.emplace_back(path);
            const auto file = files.find(path);
            if (file == files.end()) return VersionFetch{std::nullopt, "HTTP 404 Not Found"};
            return VersionFetch{file->second, ""};
        };
    }
};

std::string outcome_text(const UpdateSearchOutcome& outcome) {
    // One overload for each alternative: std::visit does not compile when an alternative has none
    // that fits.
    struct Describe {
        std::string operator()(const UpdateFetchFailed& f) const { return "fetch failed: " + f.error; }
        std::string operator()(const UpdateVersionInvalid&) const { return "invalid version"; }
        std::string operator()(const UpdateComparisonFailed&) const { return "comparison failed"; }
        std::string operator()(const NoNewerVersion&) const { return "no newer version"; }
        std::string operator()(const UpdateCandidate& c) const {
            return c.candidate_version + " " + c.installer_path;
        }
    };
    return std::visit(Describe{}, outcome);
}

TEST(UpdateVersion, FindsTheCandidateOfTheChannel) {
    const std::string stable_installer = STABLE_INSTALLER_PATH;
    const std::string beta_installer = BETA_INSTALLER_PATH;
    struct Case {
        const char* name;
        const char* running;
        const char* channel;
        const char* stable_file;  // nullptr: the request fails
        const char* beta_file;    // nullptr: 404
        std::string expected;
        // One when the stable answer ends the search or the channel is not exactly "beta", two
        // when the beta file is asked for as well.
        int requests;
    };
    const Case cases[] = {
        {"stable newer", "1.1", "stable", "1.2", "1.3beta1", "1.2 " + stable_installer, 1},
        {"beta newest", "1.1", "beta", "1.2", "1.3beta1", "1.3beta1 " + beta_installer, 2},
        {"beta older than release", "1.1", "beta", "1.2", "1.2beta4", "1.2 " + stable_installer, 2},
        {"beta older than running", "1.1", "beta", "1.1", "1.1beta9", "no newer version", 2},
        // Newer than the stable release is not enough: the running version must be passed.
        {"beta newer than stable, not than running", "1.4", "beta", "1.2", "1.3beta1",
         "no newer version", 2},
        {"beta file missing", "1.1", "beta", "1.2", nullptr, "1.2 " + stable_installer, 2},
        {"beta file not a version", "1.1", "beta", "1.2", "soon", "1.2 " + stable_installer, 2},
        {"beta file empty", "1.1", "beta", "1.1", "\n", "no newer version", 2},
        {"same as running", "1.1", "stable", "1.1.0", nullptr, "no newer version", 1},
        {"older than running", "1.1", "stable", "1.0", nullptr, "no newer version", 1},
        {"channel in other case", "1.1", "Beta", "1.2", "1.3beta1", "1.2 " + stable_installer, 1},
        {"stable with CR LF", "1.1", "stable", "1.2\r\n", nullptr, "1.2 " + stable_installer, 1},
        {"letter case kept", "1.1", "beta", "1.1", "1.2BETA1\n", "1.2BETA1 " + beta_installer, 2},
        {"stable empty", "1.1", "beta", "", "1.3beta1", "invalid version", 1},
        {"stable a word", "1.1", "beta", "new", "1.3beta1", "invalid version", 1},
        {"stable after a mark", "1.1", "stable", "\xEF\xBB\xBF" "1.2", nullptr, "invalid version", 1},
        {"stable unreachable", "1.1", "beta", nullptr, "1.3beta1",
         "fetch failed: HTTP 404 Not Found", 1},
        {"running version broken", "dev", "stable", "1.2", nullptr, "comparison failed", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server;
        // A null pointer leaves the path out of the map and so gives the 404, while an empty text
        // is stored and comes back as a body that is no version.
        if (c.stable_file) server.files[STABLE_VERSION_PATH] = c.stable_file;
        if (c.beta_file) server.files[BETA_VERSION_PATH] = c.beta_file;
        EXPECT_EQ(outcome_text(find_update_candidate(server.fetcher(), c.channel, c.running)),
                  c.expected);
        // ASSERT, because the next line reads element 0 and an empty log has none.
        ASSERT_EQ(server.requested.size(), static_cast<std::size_t>(c.requests));
        EXPECT_EQ(server.requested[0], STABLE_VERSION_PATH);
    }
}

}  // namespace
}  // namespace vornix
