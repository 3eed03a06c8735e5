// One INPUT statement answered line by line, without a window: which prompt each turn shows
// and speaks, how a typed line is cut into answers, when "Please re-type" is said, and what
// the output area shows of the typed line. The window's run controller and the console
// driver both follow it, so INPUT answers the same in either.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornix {

class InputTurns {
public:
    // `prompt`: the statement's own prompt (UTF-8), or none when it has none; `is_text`:
    // for each variable asked for, whether it holds a text.
    InputTurns(std::optional<std::string> prompt, std::vector<bool> is_text);

    // Whether every variable has its answer.
    bool finished() const { return answers_.size() >= is_text_.size(); }

    // The prompt of the next turn, translated: the statement's own prompt until the first
    // answer is taken, after that (and for a statement without one) "Enter data". Empty
    // means that nothing is shown or spoken.
    std::string prompt() const;

    // What the output area shows of a typed line after the prompt: the line stripped, and
    // the end of the line.
    static std::string echo(std::string_view typed_line);

    // Takes one typed line. An empty line answers one variable with its default; any other
    // line is cut at its commas, each piece answering the next variable (pieces beyond the
    // last variable are dropped). True when every piece was taken; false when a piece for a
    // numeric variable does not read as a number: the answers taken before it stay, the rest
    // of the line is dropped, and the caller says retype_message() and asks again.
    bool take_line(std::u32string_view typed_line);

    // "Please re-type", translated.
    static std::string retype_message();

    // One answer per variable answered so far, in order: the answer's text, or none for an
    // empty answer (the variable keeps the default of its kind: the empty text or 0).
    const std::vector<std::optional<std::u32string>>& answers() const { return answers_; }

private:
    std::optional<std::string> prompt_;
    std::vector<bool> is_text_;
    std::vector<std::optional<std::u32string>> answers_;
};

}  // namespace vornix
