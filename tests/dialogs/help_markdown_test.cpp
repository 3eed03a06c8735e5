/*
 * Checks the path from help markdown to speakable text, one layer at a time: inline markup within
 * a string, then whole pages split into rows with their second-level headings, then pages read
 * from disk. The first two layers run on literals and need no files. The last one writes small
 * files to a temporary folder and also covers paths that cannot be read, where the error message
 * takes the place of the page text.
 */
#include "dialogs/help_markdown.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/temp_folder.h"

namespace vornix {
namespace {

// The expected texts pin down side effects too: underscores inside a_b_c go as if they were
// emphasis, and of the six stars in "**bold *inner* text**" four go while one stays at each end.
TEST(HelpMarkdown, InlineMarkupIsRemovedRuleByRule) {
    const struct {
        const char* markdown;
        const char* plain;
    } cases[] = {
        {"__init__.py", "init.py"},
        {"a_b_c", "abc"},
        {"file_name_here", "filenamehere"},
        {"2*3*4", "234"},
        {"***all*** **bold** *it* ___u3___ __u2__ _u1_", "all bold it u3 u2 u1"},
        {"![alt](pic.png) and ![](empty.png)", "alt and "},
        {"[text](https://x.example/a)", "text"},
        {"[![logo](l.png)](home.md)", "logo"},
        {"[](nothing.md)", "[](nothing.md)"},
        {"**bold *inner* text**", "*bold inner text*"},
        {"`code` and ``two`` and ```x`", "code and two and x"},
        {"`` `", " "},
        {"`` x", "`` x"},
        {"*across\nlines*", "*across\nlines*"},
        {"\\*escaped\\* > quote - item <b>html</b> <https://a.example>",
         "\\escaped\\ > quote - item <b>html</b> <https://a.example>"},
        {"Příliš *žluťoučký* kůň", "Příliš žluťoučký kůň"},
        {"[a]\n(b)", "[a]\n(b)"},
        {"[a\nb](c)", "a\nb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markdown);
        EXPECT_EQ(_inline_md_to_plain(c.markdown), c.plain);
    }
}

TEST(HelpMarkdown, RowsAndSecondLevelHeadings) {
    const struct {
        const char* why;
        const char* markdown;
        const char* text;
        // Each heading pairs its text with a zero-based row of the plain text, not of the
        // markdown. In the table case "## H" is the fourth markdown line, but the separator row is
        // dropped, so its row is 2.
        std::vector<HelpHeading> headings;
    } cases[] = {
        {"an empty page", "", "", {}},
        {"heading rows", "# Title\n## Keys\ntext\n### Detail\n## **Run**  \n",
         "Title\nKeys\ntext\nDetail\nRun", {{"Keys", 1}, {"Run", 4}}},
        {"two hashes without white space", "##Title", "##Title", {}},
        {"two hashes and two spaces", "##  ", "", {{"", 0}}},
        {"two hashes and one space", "## ", "", {}},
        {"spaces before the hashes", "  ## Not", "  ## Not", {}},
        {"seven hashes", "####### Deep", "####### Deep", {}},
        {"six hashes", "###### Six", "Six", {}},
        {"a table's separator row is dropped", "| a | b |\n|---|:-:|\n| 1 | 2 |\n## H",
         "| a | b |\n| 1 | 2 |\nH", {{"H", 2}}},
        {"a link definition is dropped", "[ref]: https://x.example\n## After",
         "After", {{"After", 0}}},
        {"not a link definition", "[ref]:x\n[]: y", "[ref]:x\n[]: y", {}},
        {"empty lines stay", "a\n\n\nb\n", "a\n\n\nb", {}},
        {"every line boundary", "a\r\nb\rc\vd\x1c" "e\xc2\x85" "f\xe2\x80\xa8g", "a\nb\nc\nd\ne\nf\ng", {}},
        {"a byte-order mark stays", "\xEF\xBB\xBF## H", "\xEF\xBB\xBF## H", {}},
        {"a heading's inline markup", "## `RUN` and _GOTO_", "RUN and GOTO",
         {{"RUN and GOTO", 0}}},
        {"two equal headings", "## A\nx\n## A", "A\nx\nA", {{"A", 0}, {"A", 2}}},
        {"tabs count as white space", "##\tTab\n#\tone", "Tab\none", {{"Tab", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const PlainHelpPage page = md_to_plain_text(c.markdown);
        EXPECT_EQ(page.text, c.text);
        EXPECT_EQ(page.headings, c.headings);
    }
}

TEST(HelpMarkdown, AFileThatCannotBeReadGivesItsMessage) {
    testing::TempFolder temp;
    const std::filesystem::path dir = temp.path();
    // Returns the path it wrote, so a file can be created and named in one step.
    const auto write = [&](const char* name, const std::string& bytes) {
        testing::write_bytes(dir / name, bytes);
        return dir / name;
    };
    const std::string good = write("good.md", "## Start\nBody");
    // 0xE8 opens a three-byte UTF-8 sequence and 0x61 cannot continue it, so the file exists but
    // does not decode.
    const std::string latin = write("latin.md", "\xE8\x61");
    const std::string missing = (dir / "missing.md").string();
    const std::string folder = dir.string();

    const PlainHelpPage page = _md_to_plain_text_with_headings(good);
    EXPECT_EQ(page.text, "Start\nBody");
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(page.headings, (std::vector<HelpHeading>{{"Start", 0}}));
    // Undecodable, absent and a folder: the three share one message, which repeats the path as it
    // was passed.
    for (const std::string& path : {latin, missing, folder}) {
        SCOPED_TRACE(path);
        const PlainHelpPage failed = _md_to_plain_text_with_headings(path);
        EXPECT_EQ(failed.text, "Could not load help file: " + path);
        EXPECT_TRUE(failed.headings.empty());
    }
}

}  // namespace
}  // namespace vornix
