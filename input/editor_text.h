// What the program editor speaks, read from its text without a window: the character, the
// word and the logical line at a caret position, the long-text rule of the clipboard,
// deletion and selection messages, the speech of a selection change, and finding a text
// with case ignored. Positions index the text directly; a line break is one character.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vornix {

// A text of more than 100 characters is announced by its length.
inline constexpr size_t kLongTextLength = 100;

// The message for `text` by the long-text rule: `short_id` with the text itself, or
// `long_id` with its length when it is longer than 100 characters. Both are English ids,
// translated here.
std::string long_text_message(const std::u32string& text, const char* short_id,
                              const char* long_id);

// What the character announcement says for the caret at `pos`.
struct CaretCharacter {
    enum class Kind { edge, line_break, character };
    Kind kind = Kind::edge;
    char32_t character = 0;   // Kind::character
    bool last_of_line = false;  // the next position is a line break or the end
    bool operator==(const CaretCharacter&) const = default;
};
CaretCharacter caret_character(const std::u32string& text, long pos);

// The word at the caret: it runs out from `pos` to the nearest space, tab, line feed or
// carriage return on either side (punctuation belongs to the word); empty between blanks.
std::u32string word_at(const std::u32string& text, long pos);

// The logical line that holds `pos`, without the white space around it.
std::u32string logical_line_at(const std::u32string& text, long pos);

// The selection last spoken by the selection speech, and the speech of its next change.
class SelectionSpeech {
public:
    using SpokenForm = std::function<std::string(char32_t)>;

    // The text to speak for the selection from..to (from == to: none) in `text`, or empty
    // when nothing is to be said; the selection is remembered.
    std::string change(const std::u32string& text, long from, long to, const SpokenForm& spoken);
    // No selection is remembered: the next change counts from none.
    void forget() { from_ = to_ = -1; }
    long from() const { return from_; }
    long to() const { return to_; }

private:
    long from_ = -1;
    long to_ = -1;
};

// Where `needle` occurs in `text` with case ignored, comparing character by character with
// simple case folding so that positions stay those of `text`. Forward: the first occurrence
// at or after `cur` (`from_current`) or after it, else the first from the start. Backward:
// the last one ending at or before `cur`, else the last one of the text. None when there is
// none, or for an empty needle.
std::optional<long> find_text(const std::u32string& text, const std::u32string& needle, long cur,
                              bool forward, bool from_current);

}  // namespace vornix
