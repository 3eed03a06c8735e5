#include "input/key_echo.h"

#include <unicode/uchar.h>

#include "common/text.h"

namespace vornix {

std::string echo_sound_name(char32_t c) {
    const auto code = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(code, UCHAR_LOWERCASE) && u_isalpha(code)) return "eletter";
    if (u_hasBinaryProperty(code, UCHAR_UPPERCASE) && u_isalpha(code)) return "ecapital";
    if (is_digit(c)) return "enumber";
    return "esign";
}

void update_word_buffer(std::u32string& buffer, char32_t c) {
    if (is_alpha(c) || is_numeric(c)) {
        buffer += c;
    } else if (!is_space(c)) {
        buffer.clear();
    }
}

std::u32string key_buffer_text(const KeyBufferValue& value) {
    if (const int* code = std::get_if<int>(&value)) {
        if (*code >= 0 && *code <= 255) return std::u32string(1, static_cast<char32_t>(*code));
        return {};
    }
    return std::get<std::u32string>(value);
}

}  // namespace vornix
