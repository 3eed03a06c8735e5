// Version texts of the maker's version files and of the running build, their order, and
// the search for an update candidate on the stable and beta channels.
//
// A version text is valid when, trimmed, it is one or more runs of decimal digits joined by
// single dots, optionally followed directly by "beta" (any letter case) and digits:
// "1.37", "1.38beta1", "1.38BETA2".
//
// Threads: any; pure functions (the search calls its fetcher on the caller's thread).
#pragma once

#include <compare>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vornix {

// The paths on the maker's web server (its base address comes from the server setting).
inline constexpr char STABLE_VERSION_PATH[] = "/vornix/interpreter/version.txt";
inline constexpr char BETA_VERSION_PATH[] = "/vornix/interpreter/beta.txt";
inline constexpr char STABLE_INSTALLER_PATH[] = "/vornix/interpreter/vornixsetup.exe";
inline constexpr char BETA_INSTALLER_PATH[] = "/vornix/interpreter/vornixsetupbeta.exe";

// The numbers of a version: the dot-separated numbers (at least three, missing ones 0,
// further ones kept), then 1 for a release or 0 for a beta, then the beta's number (0 for a
// release). Empty for a text that does not parse. Compared element by element; a proper
// prefix is the smaller. The numbers are kept as decimal digits without leading zeros, so
// a number of any length keeps its order.
class VersionTuple {
public:
    VersionTuple() = default;
    explicit VersionTuple(std::vector<std::string> numbers) : numbers_(std::move(numbers)) {}

    bool empty() const { return numbers_.empty(); }
    // "(1, 38, 0, 0, 1)", for tests and messages to the developer.
    std::string text() const;

    std::strong_ordering operator<=>(const VersionTuple& other) const;
    bool operator==(const VersionTuple& other) const = default;

private:
    std::vector<std::string> numbers_;
};

// Whether `v`, trimmed of white space, is a valid version text.
bool _is_valid_version(std::string_view v);

// The tuple of `v` trimmed; empty when a dot-separated piece is not a decimal number.
VersionTuple _parse_ver(std::string_view v);

// The text of a version file's body: decoded as UTF-8 (undecodable bytes become U+FFFD)
// and trimmed of white space, so a trailing LF or CR LF is allowed; a byte-order mark is
// not white space and stays.
std::string version_file_text(std::string_view body);

// One fetch of a version file: its body, or the translated text of the failure.
struct VersionFetch {
    std::optional<std::string> body;
    std::string error;
};
// Fetches the file at a path of the maker's web server (one request, 5-second time-out).
using VersionFetcher = std::function<VersionFetch(const char* path)>;

// The outcomes of the search.
struct UpdateFetchFailed {
    std::string error;  // the stable file could not be fetched
};
struct UpdateVersionInvalid {};      // the stable file is empty or not a version
struct UpdateComparisonFailed {};    // the running or the stable version did not parse
struct NoNewerVersion {};
struct UpdateCandidate {
    std::string candidate_version;  // as read from its file, trimmed, letter case kept
    std::string installer_path;     // STABLE_INSTALLER_PATH or BETA_INSTALLER_PATH
};
using UpdateSearchOutcome = std::variant<UpdateFetchFailed, UpdateVersionInvalid,
                                         UpdateComparisonFailed, NoNewerVersion, UpdateCandidate>;

// Reads the stable file and, when `update_channel` is exactly "beta" and the stable text is
// valid, the beta file, whose every failure is swallowed; offers the beta when it is newer
// than both the stable release and `app_version`, else the stable release when it is newer
// than `app_version`. Only strictly newer versions are offered.
UpdateSearchOutcome find_update_candidate(const VersionFetcher& fetch,
                                          std::string_view update_channel,
                                          std::string_view app_version);

}  // namespace vornix
