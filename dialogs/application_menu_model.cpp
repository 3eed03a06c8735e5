/*
 * Walks a menu tree and builds the words for each step. Showing the top level, opening a submenu
 * and going back all end in switch_menu, which sets level, title and selected row together. Levels
 * are pointers into root_menu_items_, so the tree must stay unchanged while the model is in use.
 */
#include "dialogs/application_menu_model.h"

#include <algorithm>

#include "common/i18n.h"

namespace vornix {

std::string menu_row_text(const MenuNode& node) {
    if (node.shortcut.empty()) return node.label;
    return node.label + " (" + node.shortcut + ")";
}

std::string menu_item_text(const MenuNode& node) {
    std::string text = node.label;
    if (!node.shortcut.empty()) text += ", " + node.shortcut;
    if (node.is_submenu) text += ", " + _("Submenu");
    if (!node.enabled) text += ", " + _("unavailable");
    return text;
}

ApplicationMenuModel::ApplicationMenuModel(std::vector<MenuNode> root)
    : root_menu_items_(std::move(root)), current_items_(&root_menu_items_), title_(_("Main menu")) {}

const std::vector<MenuNode>& ApplicationMenuModel::current_items() const {
    // The result is a reference, so the empty level needs an object that outlives the call.
    static const std::vector<MenuNode> none;
    return shown_ ? *current_items_ : none;
}

std::string ApplicationMenuModel::show_top_level() {
    shown_ = true;
    // Without this, back() could return to a level left from an earlier showing.
    navigation_stack_.clear();
    return switch_menu(&root_menu_items_, _("Main menu"), 0, true);
}

void ApplicationMenuModel::select(int position) {
    const int count = static_cast<int>(current_items().size());
    selected_ = position >= 0 && position < count ? position : -1;
}

std::string ApplicationMenuModel::item_text(int position) const {
    const auto& items = current_items();
    if (position < 0 || position >= static_cast<int>(items.size())) return {};
    return menu_item_text(items[position]);
}

std::string ApplicationMenuModel::switch_menu(const std::vector<MenuNode>* items,
                                              std::string title, int select_index,
                                              bool announce_title) {
    current_items_ = items;
    title_ = std::move(title);
    const int count = static_cast<int>(items->size());
    // An empty level must bypass clamp, whose upper bound would be -1, below the lower one. Row -1
    // then makes item_text return an empty text.
    selected_ = count > 0 ? std::clamp(select_index, 0, count - 1) : -1;
    std::string speech = announce_title ? title_ : std::string();
    const std::string item = item_text(selected_);
    if (!item.empty()) speech += (speech.empty() ? "" : ". ") + item;
    return speech;
}

ApplicationMenuModel::Activation ApplicationMenuModel::activate(int position) {
    Activation result;
    const auto& items = current_items();
    if (position < 0 || position >= static_cast<int>(items.size())) return result;
    const MenuNode& node = items[position];
    if (node.is_submenu) {
        // Save the level before switch_menu overwrites current_items_ and title_. The node stays
        // valid, because it lies in the tree itself.
        navigation_stack_.push_back({current_items_, title_, position});
        result.kind = Activation::Kind::opened_submenu;
        result.speech = switch_menu(&node.children, node.label, 0, false);
    } else {
        result.kind = Activation::Kind::chose_command;
        result.command_id = node.id;
    }
    return result;
}

std::optional<std::string> ApplicationMenuModel::back() {
    if (navigation_stack_.empty()) return std::nullopt;
    Level level = std::move(navigation_stack_.back());
    navigation_stack_.pop_back();
    // Going back from a submenu opened at row 2 selects row 2 again.
    return switch_menu(level.items, std::move(level.title), level.position, false);
}

}  // namespace vornix
