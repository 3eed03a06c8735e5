#include "app/usage_events.h"

#include "app/usage_event.h"
#include "net/outside_address.h"

namespace vornix {

std::optional<HttpsRequest> usage_event_request(const Settings& settings, std::string_view action,
                                                std::string_view data) {
    if (!read_setting(settings, setting::collect_analytics)) return std::nullopt;
    HttpsRequest request;
    request.url = server_address(settings, USAGE_EVENT_PATH);
    request.kind = ResponseKind::text;
    // Posted as built: the client's own form encoding would write a blank as %20.
    request.encoded_form = usage_event_body(action, data, read_setting(settings, setting::user_id));
    request.timeout = USAGE_EVENT_TIMEOUT;
    request.connect_timeout = USAGE_EVENT_TIMEOUT;
    return request;
}

bool send_usage_event(const Settings& settings, std::string_view action, std::string_view data) {
    std::optional<HttpsRequest> request = usage_event_request(settings, action, data);
    if (!request) return false;
    try {
        // No completion: the reply and every failure are dropped.
        https_fetch_async(std::move(*request), {});
    } catch (...) {
        // A thread that cannot be started loses its event, as a failed transfer would.
        return false;
    }
    return true;
}

}  // namespace vornix
