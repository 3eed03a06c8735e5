// Anonymous usage events: the application's start and each program downloaded from the
// catalogue are reported to the maker's web server, best effort and unheard. Nothing is
// sent while the setting "collect_analytics" is false; nothing is spoken, shown or retried
// when a report fails.
//
// Threads: both functions on the GUI thread, which owns the settings. The settings are read
// when the call is made and the transfer runs on a thread of its own with those copies, so a
// later change of the settings (a user who turns the events off) never races with it.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "common/settings_table.h"
#include "net/https_client.h"

namespace vornix {

// The longest one report may take, its connection included; the reply is never read, so a
// slow server only keeps this thread.
inline constexpr std::chrono::milliseconds USAGE_EVENT_TIMEOUT{3000};

// The POST of one event: to the usage-event endpoint of the server the settings name, its
// body from usage_event_body with the settings' "user_id" ("unknown" without one). None
// when "collect_analytics" is false.
std::optional<HttpsRequest> usage_event_request(const Settings& settings, std::string_view action,
                                                std::string_view data);

// Starts the report of one event on a thread of its own and returns at once; true when one
// was started. The thread never touches a window or the speech, and a report still running
// when the application closes is cut short (stop_https_transfers).
bool send_usage_event(const Settings& settings, std::string_view action, std::string_view data);

}  // namespace vornix
