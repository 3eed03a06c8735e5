// Help pages in Markdown made into the plain text that the text viewer shows and reads
// aloud: inline markup removed, headings without their "#" marks, link reference
// definitions and the separator rows of tables dropped; the second-level ("## ") headings
// listed with the row each stands on.
//
// Threads: any; nothing here keeps state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vornix {

struct HelpHeading {
    std::string text;  // as the page shows it, inline markup removed
    int row = 0;       // its row in the plain text, from 0
    bool operator==(const HelpHeading&) const = default;
};

struct PlainHelpPage {
    std::string text;  // rows joined by LF, no LF after the last
    std::vector<HelpHeading> headings;
};

// `text` without images (their alternative text stays), links (their text stays),
// emphasis by one to three asterisks or underscores and code spans, each removed in that
// order wherever its closing marker follows on the same line. Escapes, list and quote
// markers, HTML and autolinks stay.
std::string _inline_md_to_plain(std::string_view text);

// The page `markdown` (UTF-8) as plain text, line by line.
PlainHelpPage md_to_plain_text(std::string_view markdown);

// The page file at `md_path` as plain text. A file that cannot be read, or is not UTF-8,
// gives the translated "Could not load help file: %s" with the path, and no headings.
PlainHelpPage _md_to_plain_text_with_headings(const std::string& md_path);

}  // namespace vornix
