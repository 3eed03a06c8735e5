// What the help browser lists, without a window: the topics that a language's help index
// links to, and the level of a topic's second-level headings.
//
// Help folder: <help_root>/<language>, holding "index.md" (its Markdown links name the topic
// pages in list order) and the pages; a language without its own "index.md" uses "cs".
//
// Threads: any; reads files, keeps no state.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vornix {

struct HelpEntry {
    enum class Type {
        topic,            // a page without second-level headings: opened at once
        expandable,       // a page with them: opens the heading level
        show_from_start,  // the heading level's first row: the page from its beginning
        heading,          // the page from this heading on
    };
    std::string label;  // as the index or the page writes it
    Type type = Type::topic;
    std::string md_path;
    std::vector<std::string> headings;         // expandable: the page's heading texts
    std::optional<std::string> heading_text;   // heading: the row to start at
    std::string topic_label;                   // heading level: the topic's label
};

// The help folder of `language`: its own when it has "index.md", else the Czech one. A
// code that is not two or three lower-case letters is never put into a path (Czech then).
std::string help_folder(const std::string& help_root, const std::string& language);

// The root entries: one per link of the index whose target is not an "http://" or
// "https://" address (letter case significant), in link order. A target's final ".html" or
// ".md" (any case) becomes ".md", and ".md" is added when it does not end so. No readable
// index: no entries.
std::vector<HelpEntry> _build_topics(const std::string& help_root, const std::string& language);

// The second-level heading texts of a page, as the page's conversion to plain text shows
// them (so each names a row of the converted page); none for a page that cannot be read.
std::vector<std::string> _get_h2_headings(const std::string& md_path);

// The heading level of an expandable topic: "Show from beginning" (translated), then one
// entry per heading.
std::vector<HelpEntry> heading_level(const HelpEntry& topic);

// What is spoken for an entry: its label, with ", " and the translated "Expandable" for an
// expandable topic.
std::string entry_speech(const HelpEntry& entry);

}  // namespace vornix
