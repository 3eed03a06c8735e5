/*
 * Collects the answers of one INPUT statement over as many lines as it takes. The number of
 * answers so far is the only progress kept: it selects the next variable, the prompt and the end,
 * so a caller repeats prompt() and take_line() until finished().
 */
#include "input/input_turns.h"

#include "common/i18n.h"
#include "common/text.h"
#include "input/input_field.h"

namespace vornix {

InputTurns::InputTurns(std::optional<std::string> prompt, std::vector<bool> is_text)
    : prompt_(std::move(prompt)), is_text_(std::move(is_text)) {}

std::string InputTurns::prompt() const {
    if (prompt_ && answers_.empty()) return *prompt_;
    return _("Enter data");
}

std::string InputTurns::echo(std::string_view typed_line) {
    return u32_to_utf8(strip(utf8_to_u32(typed_line))) + "\n";
}

bool InputTurns::take_line(std::u32string_view typed_line) {
    if (finished()) return true;
    const std::u32string trimmed = strip(typed_line);
    if (trimmed.empty()) {
        answers_.emplace_back(std::nullopt);
        return true;
    }
    // For a number, a text and a number, "5, hi, x" stores 5 and hi and returns false at x; the
    // next line then starts with the third variable.
    for (std::u32string& answer : split_input_answers(trimmed)) {
        // Drops surplus pieces and keeps the index into is_text_ in range.
        if (finished()) break;
        if (answer.empty()) {
            answers_.emplace_back(std::nullopt);
        } else if (is_text_[answers_.size()] || reads_as_float(answer)) {
            answers_.emplace_back(std::move(answer));
        } else {
            return false;
        }
    }
    return true;
}

std::string InputTurns::retype_message() { return _("Please re-type"); }

}  // namespace vornix
