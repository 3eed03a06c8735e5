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

KeyEcho::Echo KeyEcho::character_echo(char32_t c) const {
    Echo echo;
    if (mode_ == KeyEchoMode::voice)
        echo.speak_character = true;
    else
        echo.cue = echo_sound_name(c);
    return echo;
}

void KeyEcho::word_of(bool during_run) {
    if (during_run == word_of_run_) return;
    word_buffer_.clear();
    word_of_run_ = during_run;
}

std::u32string KeyEcho::end_word() {
    std::u32string word;
    if (mode_ == KeyEchoMode::words) word.swap(word_buffer_);
    word_buffer_.clear();
    return word;
}

KeyEcho::Echo KeyEcho::typed(char32_t c, bool during_run) {
    word_of(during_run);
    Echo echo = character_echo(c);
    if (mode_ == KeyEchoMode::words) update_word_buffer(word_buffer_, c);
    if (c == U' ') echo.word = end_word();
    return echo;
}

KeyEcho::Echo KeyEcho::typed_in_field(char32_t c) { return typed(c, false); }

KeyEcho::Echo KeyEcho::typed_during_run(char32_t c) { return typed(c, true); }

std::u32string KeyEcho::space_during_run() {
    word_of(true);
    return end_word();
}

std::u32string key_buffer_text(const KeyBufferValue& value) {
    if (const int* code = std::get_if<int>(&value)) {
        if (*code >= 0 && *code <= 255) return std::u32string(1, static_cast<char32_t>(*code));
        return {};
    }
    return std::get<std::u32string>(value);
}

}  // namespace vornix
