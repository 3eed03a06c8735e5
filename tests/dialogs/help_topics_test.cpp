/*
 * Builds small help folders on disk and checks the topic list made from a language's index.md.
 * Each accepted link becomes an entry with a label and a page path, and the linked page's
 * second-level headings decide whether the entry expands. An expandable entry is then turned into
 * its own list of rows. The remaining tests cover the choice of language folder and an index that
 * is missing or undecodable.
 */
#include "dialogs/help_topics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/temp_folder.h"

namespace vornix {
namespace {

using testing::TempFolder;
using testing::write_bytes;

std::vector<std::string> pages(const std::vector<HelpEntry>& topics, const std::string& folder) {
    std::vector<std::string> names;
    for (const HelpEntry& t : topics)
        names.push_back(std::filesystem::relative(t.md_path, folder).string());
    return names;
}

TEST(HelpTopics, LinkTargetsNameMarkdownPagesAndWebAddressesAreSkipped) {
    TempFolder help;
    write_bytes(help / "cs/index.md",
                "# Help\n- [A](a.html)\n- [B](b.MD) and [C](c)\n[D](d.txt) [E](e.md)\n"
                "[Web](https://x.example/) [Old](http://x.example/) [Caps](HTTPS://x.example)\n"
                "![Picture](pic.png) [](empty.md) [Two\nlines](two.md)\n");
    const auto topics = _build_topics(help.path().string(), "cs");
    EXPECT_EQ(pages(topics, help / "cs"),
              (std::vector<std::string>{"a.md", "b.md", "c.md", "d.txt.md", "e.md",
                                        "HTTPS:/x.example.md", "pic.png.md", "two.md"}));
    std::vector<std::string> labels;
    for (const HelpEntry& t : topics) labels.push_back(t.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"A", "B", "C", "D", "E", "Caps", "Picture", "Two\nlines"}));
}

TEST(HelpTopics, APageWithSecondLevelHeadingsExpands) {
    TempFolder help;
    // missing.md is not written, yet its link must still give a plain topic.
    write_bytes(help / "en/index.md", "[Keys](keys.md) [Deep](deep.md) [Missing](missing.md)");
    write_bytes(help / "en/keys.md", "# Keys\n## Setup\ntext\n### Detail\n## **Run** it  \n## Setup\n");
    write_bytes(help / "en/deep.md", "### Only deeper\n#### and deeper\n");
    const auto topics = _build_topics(help.path().string(), "en");
    ASSERT_EQ(topics.size(), 3u);
    EXPECT_EQ(topics[0].type, HelpEntry::Type::expandable);
    EXPECT_EQ(topics[0].headings, (std::vector<std::string>{"Setup", "Run it", "Setup"}));
    EXPECT_EQ(entry_speech(topics[0]), "Keys, Expandable");
    EXPECT_EQ(topics[1].type, HelpEntry::Type::topic);
    EXPECT_EQ(entry_speech(topics[1]), "Deep");
    EXPECT_EQ(topics[2].type, HelpEntry::Type::topic);

    const auto level = heading_level(topics[0]);
    ASSERT_EQ(level.size(), 4u);
    EXPECT_EQ(level[0].label, "Show from beginning");
    EXPECT_EQ(level[0].type, HelpEntry::Type::show_from_start);
    EXPECT_FALSE(level[0].heading_text);
    // Row 0 is the show-from-start row, so row i belongs to heading i - 1; three headings give
    // four rows.
    for (std::size_t i = 1; i < level.size(); ++i) {
        EXPECT_EQ(level[i].type, HelpEntry::Type::heading);
        EXPECT_EQ(level[i].heading_text, topics[0].headings[i - 1]);
        EXPECT_EQ(level[i].topic_label, "Keys");
        EXPECT_EQ(level[i].md_path, topics[0].md_path);
        EXPECT_EQ(entry_speech(level[i]), level[i].label);
    }
}

TEST(HelpTopics, ALanguageWithoutAnIndexFallsBackToCzech) {
    TempFolder help;
    write_bytes(help / "cs/index.md", "[Klávesy](klavesy.md)");
    // The page alone does not make sk usable, because the folder is chosen by its index.
    write_bytes(help / "sk/klavesy.md", "## not read: Slovak has no index");
    const struct {
        std::string language;
        std::string folder;
    } cases[] = {{"sk", "cs"}, {"cs", "cs"}, {"../cs", "cs"}, {"", "cs"}, {"EN", "cs"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(help_folder(help.path().string(), c.language), help / c.folder);
        const auto topics = _build_topics(help.path().string(), c.language);
        ASSERT_EQ(topics.size(), 1u);
        EXPECT_EQ(topics[0].md_path, help / "cs/klavesy.md");
    }
}

TEST(HelpTopics, AnIndexThatCannotBeReadGivesNoTopics) {
    TempFolder help;
    EXPECT_TRUE(_build_topics(help.path().string(), "cs").empty());
    // 0xE8 followed by a full stop is not valid UTF-8, so the index is refused as a whole, not
    // link by link.
    write_bytes(help / "cs/index.md", "[A](\xE8.md)");
    EXPECT_TRUE(_build_topics(help.path().string(), "cs").empty()) << "not UTF-8";
    EXPECT_TRUE(_get_h2_headings(help / "none.md").empty());
}

}  // namespace
}  // namespace vornix
