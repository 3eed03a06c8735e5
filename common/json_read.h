// Reading JSON text that comes from a file a user or another program may have damaged.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vornix {

// Deeper nesting than this is refused: none of our files needs it, and the indented writer
// takes time and space quadratic in the depth (a 300 KB file nested 50 000 deep would be
// written back as gigabytes).
inline constexpr int MAX_JSON_DEPTH = 64;

class JsonTooDeepError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws JsonTooDeepError with its message in the interface language.
[[noreturn]] void throw_json_too_deep(int max_depth);

// Parses `text` as `Json` (nlohmann::json or nlohmann::ordered_json). Throws nlohmann's
// parse_error for invalid JSON and JsonTooDeepError when arrays and objects nest more than
// `max_depth` levels; the refusal comes at the first level too deep, before the rest is read.
template <typename Json>
Json parse_json(std::string_view text, int max_depth = MAX_JSON_DEPTH) {
    return Json::parse(text, [max_depth](int depth, typename Json::parse_event_t event, Json&) {
        if (depth >= max_depth && (event == Json::parse_event_t::object_start ||
                                   event == Json::parse_event_t::array_start)) {
            throw_json_too_deep(max_depth);
        }
        return true;
    });
}

// The description of a failure to read JSON, without nlohmann's
// "[json.exception.parse_error.101] " prefix.
std::string json_error_text(const std::exception& error);

}  // namespace vornix
