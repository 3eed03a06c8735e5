#include "common/json_read.h"

namespace vornix {

std::string json_error_text(const std::exception& error) {
    std::string text = error.what();
    if (text.rfind("[json.exception.", 0) == 0) {
        if (size_t end = text.find("] "); end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

}  // namespace vornix
