// The spoken application menu's model: the texts shown and spoken for each kind of entry, and
// the walk through its levels that the user makes with Enter and Escape.
#include <gtest/gtest.h>

#include "dialogs/application_menu_model.h"

namespace vornix {
namespace {

MenuNode command(std::string label, std::string shortcut, int id, bool enabled = true) {
    MenuNode node;
    node.label = std::move(label);
    node.shortcut = std::move(shortcut);
    node.id = id;
    node.enabled = enabled;
    return node;
}

MenuNode submenu(std::string label, std::vector<MenuNode> children) {
    MenuNode node;
    node.label = std::move(label);
    node.is_submenu = true;
    node.children = std::move(children);
    return node;
}

// A small menu bar: File with two commands, Input with a submenu of its own.
std::vector<MenuNode> menu_bar() {
    return {
        submenu("File", {command("Open program", "Ctrl+O", 11), command("Exit", "Alt+F4", 12)}),
        submenu("Input", {submenu("Keyboard echo", {command("Characters", "", 21),
                                                    command("Words", "", 22)}),
                          command("Pause program", "Shift+F2", 23, false)}),
    };
}

TEST(ApplicationMenuTexts, RowAndSpokenTextOfEachKindOfEntry) {
    struct Case {
        MenuNode node;
        const char* row;
        const char* spoken;
    };
    const Case cases[] = {
        {submenu("File", {}), "File", "File, Submenu"},
        {command("Open program", "Ctrl+O", 1), "Open program (Ctrl+O)", "Open program, Ctrl+O"},
        {submenu("Keyboard echo", {}), "Keyboard echo", "Keyboard echo, Submenu"},
        {command("Pause program", "Shift+F2", 2, false), "Pause program (Shift+F2)",
         "Pause program, Shift+F2, unavailable"},
        {command("Clear memory", "", 3), "Clear memory", "Clear memory"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(menu_row_text(c.node), c.row);
        EXPECT_EQ(menu_item_text(c.node), c.spoken);
    }
}

TEST(ApplicationMenuModel, IsEmptyUntilTheTopLevelIsShown) {
    ApplicationMenuModel model(menu_bar());
    EXPECT_FALSE(model.shown());
    EXPECT_TRUE(model.current_items().empty());
    EXPECT_EQ(model.selected(), -1);
    EXPECT_EQ(model.title(), "Main menu");
    // Enter on nothing does nothing; Escape at the top ends the menu.
    EXPECT_EQ(model.activate(0).kind, ApplicationMenuModel::Activation::Kind::none);
    EXPECT_FALSE(model.back().has_value());
}

TEST(ApplicationMenuModel, EnterAndEscapeWalkTheLevelsAndSayWhereTheUserIs) {
    ApplicationMenuModel model(menu_bar());
    EXPECT_EQ(model.show_top_level(), "Main menu. File, Submenu");
    EXPECT_EQ(model.selected(), 0);

    // Input, then its submenu: two levels deep, each titled with its label.
    model.select(1);
    auto opened = model.activate(1);
    EXPECT_EQ(opened.kind, ApplicationMenuModel::Activation::Kind::opened_submenu);
    EXPECT_EQ(opened.speech, "Keyboard echo, Submenu");
    EXPECT_EQ(model.title(), "Input");
    EXPECT_EQ(model.activate(0).speech, "Characters");
    EXPECT_EQ(model.title(), "Keyboard echo");
    EXPECT_EQ(model.depth(), 2u);

    // Escape goes back with the row that was opened selected, never saying the title.
    EXPECT_EQ(model.back(), std::optional<std::string>("Keyboard echo, Submenu"));
    EXPECT_EQ(model.title(), "Input");
    EXPECT_EQ(model.selected(), 0);
    EXPECT_EQ(model.back(), std::optional<std::string>("Input, Submenu"));
    EXPECT_EQ(model.title(), "Main menu");
    EXPECT_EQ(model.selected(), 1);
    EXPECT_FALSE(model.back().has_value());
}

TEST(ApplicationMenuModel, EnterOnACommandChoosesItEvenWhenItIsUnavailable) {
    ApplicationMenuModel model(menu_bar());
    model.show_top_level();
    model.activate(1);
    model.select(1);
    EXPECT_EQ(model.item_text(1), "Pause program, Shift+F2, unavailable");
    const auto chosen = model.activate(1);
    EXPECT_EQ(chosen.kind, ApplicationMenuModel::Activation::Kind::chose_command);
    EXPECT_EQ(chosen.command_id, 23);
    // Rows outside the level have no text and select nothing.
    EXPECT_EQ(model.item_text(-1), "");
    EXPECT_EQ(model.item_text(2), "");
    model.select(5);
    EXPECT_EQ(model.selected(), -1);
}

TEST(ApplicationMenuModel, WithoutAMenuBarOnlyTheTitleIsSpoken) {
    ApplicationMenuModel model({});
    EXPECT_EQ(model.show_top_level(), "Main menu");
    EXPECT_EQ(model.selected(), -1);
    EXPECT_FALSE(model.back().has_value());
}

}  // namespace
}  // namespace vornix
