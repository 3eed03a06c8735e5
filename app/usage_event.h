// The body of an anonymous usage event sent to the maker's web server: the fields
// "action", "data" and "uuid" in this order, form-encoded as HTML forms are
// (application/x-www-form-urlencoded): UTF-8, every byte outside the unreserved
// characters percent-encoded, a blank written as "+".
//
// Threads: any; pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vornix {

inline constexpr char USAGE_EVENT_PATH[] = "/vornix/interpreter/analytics/track.php";

// The actions the application reports.
inline constexpr char USAGE_EVENT_APP_START[] = "app_start";  // data: the running version
inline constexpr char USAGE_EVENT_PLAY_GAME[] = "play_game";  // data: the catalogue address

// `value` form-encoded: letters and digits of ASCII and "-._~" kept, a blank as "+", every
// other byte as "%" and two upper-case hexadecimal digits.
std::string form_encode(std::string_view value);

// "action=…&data=…&uuid=…"; the uuid is "unknown" when the settings hold no user id.
std::string usage_event_body(std::string_view action, std::string_view data,
                             const std::optional<std::string>& user_id);

}  // namespace vornix
