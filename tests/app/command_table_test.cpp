// The command table: every command has its row and its place, no shortcut is taken twice,
// no two menus of the menu bar share their Alt letter in any language, and a command runs
// its handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "app/command_table.h"
#include "app/lang.h"
#include "common/i18n.h"
#include "common/paths.h"
#include "common/text.h"
#include "temp_folder.h"

namespace vornix {
namespace {

// The last enumerator of CommandId.
constexpr int kCommandCount = static_cast<int>(CommandId::about) + 1;

// An accelerator with its modifiers in one order and its key in upper case.
std::string normalised(const std::string& accelerator) {
    // "Shift+Ctrl+s" is cut into SHIFT, CTRL and S; the key S is set aside, the rest is sorted,
    // and "CTRL+SHIFT+S" comes out. The accelerator must not be empty, as the last part is read
    // without a check.
    std::vector<std::string> parts;
    std::stringstream in(accelerator);
    for (std::string part; std::getline(in, part, '+');) {
        std::transform(part.begin(), part.end(), part.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        parts.push_back(part);
    }
    // The key leaves the list before the sort; otherwise "Ctrl+A" would sort its A in front of
    // CTRL.
    const std::string key = parts.back();
    parts.pop_back();
    std::sort(parts.begin(), parts.end());
    std::string out;
    for (const std::string& modifier : parts) out += modifier + "+";
    return out + key;
}

// Checks the rows first and then the menus, counting how often each command is placed and holding
// its row to the rules for a command inside or outside the menus.
TEST(CommandTable, EveryCommandHasOneRowAndOnePlace) {
    const CommandTable table;
    std::set<CommandId> seen;
    for (const Command& row : table.rows()) EXPECT_TRUE(seen.insert(row.id).second);
    // With no id seen twice, an equal count means that none is missing. kCommandCount is taken
    // from CommandId::about, so a command added after that one must move the constant too.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kCommandCount));

    std::map<CommandId, int> places;
    for (const Menu& menu : table.menus()) {
        EXPECT_TRUE(menu.title && *menu.title);
        for (const MenuEntry& entry : menu.entries) {
            // A first use of [] starts the count at 0. Items of a submenu count in the same map,
            // so a command both in a menu and in a submenu reaches 2 and fails below.
            if (entry.type == MenuEntry::Type::command) ++places[entry.command];
            if (entry.type == MenuEntry::Type::submenu) {
                EXPECT_TRUE(entry.title && *entry.title);
                EXPECT_FALSE(entry.items.empty());
                for (CommandId id : entry.items) ++places[id];
            }
        }
    }
    for (const Command& row : table.rows()) {
        SCOPED_TRACE(static_cast<int>(row.id));
        // count() asks without adding an entry, which [] would do for a command that has no place.
        if (places.count(row.id)) {
            // A menu item shows its label and help.
            EXPECT_EQ(places[row.id], 1);
            ASSERT_TRUE(row.label && *row.label);
            ASSERT_TRUE(row.help && *row.help);
        } else {
            // A command outside the menus is reached by its key alone.
            ASSERT_TRUE(row.accelerator);
            EXPECT_TRUE(row.window_accelerator);
        }
        // A radio command must have no shortcut, so by the branch above it has to stand in a menu.
        if (row.kind == CommandKind::radio) {
            EXPECT_FALSE(row.accelerator);
        }
    }
}

// Shortcuts are compared in their normalised form, so a different order of modifiers or letter
// case cannot hide a clash.
TEST(CommandTable, NoTwoCommandsShareAShortcut) {
    const CommandTable table;
    std::map<std::string, CommandId> taken;
    for (const Command& row : table.rows()) {
        // A row without a shortcut holds a null pointer, which must not reach the std::string that
        // normalised takes.
        if (!row.accelerator) continue;
        // emplace leaves an existing entry alone, so on a clash `it` still points to the first
        // owner and the message can name both commands.
        const auto [it, inserted] = taken.emplace(normalised(row.accelerator), row.id);
        EXPECT_TRUE(inserted) << row.accelerator << " of command " << static_cast<int>(row.id)
                              << " belongs to command " << static_cast<int>(it->second);
    }
    // Tests the helper itself: if it stopped unifying spellings, the loop above could pass without
    // proving anything.
    EXPECT_EQ(normalised("Shift+Ctrl+s"), normalised("Ctrl+Shift+S"));
}

// The letter after the single "&" of a translated menu title, in lower case; empty when the
// title has none.
std::u32string mnemonic(const std::string& title) {
    // In UTF-32 an accented letter is one element; in UTF-8 the single step after "&" would take
    // only its first byte.
    const std::u32string text = utf8_to_u32(title);
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != U'&') continue;
        // Both characters of the pair are skipped. In "A && &B" the second "&" would otherwise be
        // read as a marker for the blank after it, instead of the result "b".
        if (text[i + 1] == U'&') {
            ++i;  // "&&" shows a literal "&"
            continue;
        }
        return to_lower(text.substr(i + 1, 1));
    }
    return {};
}

TEST(CommandTable, EachMenuOfTheBarHasAnAltLetterOfItsOwnInEveryLanguage) {
    set_app_dir(testing::build_program_folder());
    const CommandTable table;
    for (const char* code : {"cs", "sk", "es", "en"}) {
        SCOPED_TRACE(code);
        set_language(code);
        // A new map for each language, since letters need to differ only within one menu bar.
        std::map<std::u32string, std::string> taken;
        for (const Menu& menu : table.menus()) {
            const std::string title = _(menu.title);
            const std::u32string letter = mnemonic(title);
            // Reported apart from a clash, because two titles without a letter would also collide
            // on the empty key.
            EXPECT_FALSE(letter.empty()) << title;
            const auto [it, inserted] = taken.emplace(letter, title);
            EXPECT_TRUE(inserted) << title << " shares its letter with " << it->second;
        }
    }
    // The language and the folder are shared by the whole test process, so both are put back for
    // the tests that follow. The loop uses only EXPECT, so a failure there still reaches these
    // lines.
    set_translator(nullptr);
    set_app_dir("");
}

TEST(CommandTable, ShortcutsAreModifiersAndOneKey) {
    const std::set<std::string> modifiers = {"Ctrl", "Shift", "Alt"};
    const CommandTable table;
    for (const Command& row : table.rows()) {
        if (!row.accelerator) continue;
        SCOPED_TRACE(row.accelerator);
        std::vector<std::string> parts;
        std::stringstream in(row.accelerator);
        for (std::string part; std::getline(in, part, '+');) parts.push_back(part);
        const std::string key = parts.back();
        parts.pop_back();
        for (const std::string& modifier : parts) EXPECT_TRUE(modifiers.count(modifier));
        // Stricter than the comparison of shortcuts: "Ctrl+s" fails here, although normalised
        // treats it as "Ctrl+S".
        const bool letter = key.size() == 1 && std::isupper(static_cast<unsigned char>(key[0]));
        // The size test comes first, so a lone "F" counts as a letter and std::stoi is not given
        // an empty string. F1 to F12 pass; a digit key such as "1" does not.
        const bool function_key = key.size() >= 2 && key[0] == 'F' &&
                                  std::stoi(key.substr(1)) >= 1 && std::stoi(key.substr(1)) <= 12;
        EXPECT_TRUE(letter || function_key);
    }
}

TEST(CommandTable, ACommandRunsItsOwnHandlerAndOneWithoutAHandlerNothing) {
    CommandTable table;
    int exits = 0;
    int opens = 0;
    table.set_handler(CommandId::exit, [&] { ++exits; });
    table.set_handler(CommandId::open_program, [&] { ++opens; });

    // No handler is set for this command, so the call must simply return, and the counts below
    // show that it ran neither of the others.
    table.run(CommandId::toggle_window);
    table.run(CommandId::exit);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(opens, 0);
    table.run(CommandId::open_program);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(opens, 1);
}

TEST(CommandTable, EnabledAndCheckedComeFromTheirPredicates) {
    CommandTable table;
    EXPECT_TRUE(table.is_enabled(CommandId::pause_program));  // no predicate: enabled
    EXPECT_FALSE(table.is_checked(CommandId::echo_words));    // no predicate: unchecked
    // The predicates capture this by reference. Changing it later without setting them again
    // proves that they are asked at each call and their answer is not stored.
    bool running = false;
    table.set_enabled(CommandId::pause_program, [&] { return running; });
    table.set_checked(CommandId::echo_words, [&] { return running; });
    EXPECT_FALSE(table.is_enabled(CommandId::pause_program));
    EXPECT_FALSE(table.is_checked(CommandId::echo_words));
    running = true;
    EXPECT_TRUE(table.is_enabled(CommandId::pause_program));
    EXPECT_TRUE(table.is_checked(CommandId::echo_words));
}

}  // namespace
}  // namespace vornix
