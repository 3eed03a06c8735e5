// The spoken application menu without a window: a copy of the menu bar's tree, the level
// shown now with its title and selected row, the levels above it (`navigation_stack`) and the
// texts that are shown and spoken for each row. The dialog shows and speaks what this model
// says; the tests drive it directly.
//
// Threads: GUI thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vornix {

// One entry of the menu bar, as it was when the menu was opened. A top-level node is one menu
// of the bar (title without "&", no shortcut, no id).
struct MenuNode {
    std::string label;     // translated, without mnemonic markers and without accelerator
    std::string shortcut;  // "Ctrl+O"; empty when the entry has none
    bool is_submenu = false;
    int id = 0;            // the command's toolkit id; 0 on top-level nodes
    bool enabled = true;
    std::vector<MenuNode> children;  // the entries of a submenu
};

// The list row: "Open program (Ctrl+O)".
std::string menu_row_text(const MenuNode& node);
// What is spoken for the row: "Open program, Ctrl+O", "File, Submenu",
// "Pause program, Shift+F2, unavailable".
std::string menu_item_text(const MenuNode& node);

class ApplicationMenuModel {
public:
    // What Enter on a row did.
    struct Activation {
        enum class Kind { none, opened_submenu, chose_command };
        Kind kind = Kind::none;
        int command_id = 0;   // chose_command
        std::string speech;   // opened_submenu: what is to be said now
    };

    explicit ApplicationMenuModel(std::vector<MenuNode> root);

    // Shows the top level with the title "Main menu" and its first row selected; returns
    // what is spoken: "Main menu. File, Submenu" ("Main menu" alone without any menu).
    std::string show_top_level();
    // Whether the top level has been shown; until then the level is empty.
    bool shown() const { return shown_; }

    const std::vector<MenuNode>& current_items() const;
    const std::string& title() const { return title_; }
    // -1 when no row is selected.
    int selected() const { return selected_; }
    // The user moved the selection (the list's own navigation); positions outside the level
    // select nothing.
    void select(int position);
    // The spoken text of a row of this level; empty outside it.
    std::string item_text(int position) const;
    // How many levels lie above the one shown.
    size_t depth() const { return navigation_stack_.size(); }

    // Enter on a row: a submenu is opened (its first row selected), a command chosen. The
    // command's enabled state is not consulted: the window answers for a disabled one.
    Activation activate(int position);
    // Escape: back one level with the submenu row that was opened selected, returning what
    // is spoken (its item text); none at the top level, where the menu ends.
    std::optional<std::string> back();

private:
    struct Level {
        const std::vector<MenuNode>* items;
        std::string title;
        int position;
    };
    // Shows a level and returns what is spoken for it.
    std::string switch_menu(const std::vector<MenuNode>* items, std::string title,
                            int select_index, bool announce_title);

    std::vector<MenuNode> root_menu_items_;
    const std::vector<MenuNode>* current_items_;
    std::vector<Level> navigation_stack_;
    std::string title_;
    int selected_ = -1;
    bool shown_ = false;
};

}  // namespace vornix
