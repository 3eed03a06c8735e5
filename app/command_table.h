// The application's commands, one row each, and the order the menu bar shows them in. The
// menu bar, the window's accelerators, the refresh of the menus' states and the spoken
// application menu all read this one table; nothing here needs a window.
//
// Threads: GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vornix {

enum class CommandId {
    // File
    open_program, save_program, save_program_as, program_catalog, settings, show_menu, exit,
    // Input: keyboard echo and keyboard type
    echo_characters, echo_words, echo_sounds,
    keyboard_standard, keyboard_braille, keyboard_automatic,
    // Program
    run_program, interrupt_program, pause_program, clear_memory, list_program,
    continue_program, disk_directory, load_file, save_file,
    // Editor
    cut, copy, paste, select_all, block_start, block_end, speak_selection, find_text,
    find_next, find_previous,
    // Window
    interactive_mode, editor_mode, toggle_window,
    // Help
    open_help, open_web_help, check_updates, about,
};

enum class CommandKind {
    normal,
    radio,  // one of a group of which exactly one is checked
};

struct Command {
    CommandId id;
    const char* label;        // English message id, translated where it is shown
    const char* accelerator;  // as the menu shows it ("Ctrl+Shift+S"), never translated; or none
    const char* help;         // English message id
    CommandKind kind = CommandKind::normal;
    // Also bound in the window's own accelerator table: a command outside the menus, or one
    // whose key must work wherever the focus is.
    bool window_accelerator = false;
    std::function<void()> handler;  // set by the window for every command; empty: does nothing
    std::function<bool()> enabled;  // empty: always enabled
    std::function<bool()> checked;  // radio rows: whether this one is the checked one
};

// One entry of a menu: a command, a separator, or a submenu of commands.
struct MenuEntry {
    enum class Type { command, separator, submenu };
    Type type = Type::command;
    CommandId command{};            // Type::command
    const char* title = nullptr;    // Type::submenu: English message id
    std::vector<CommandId> items;   // Type::submenu
};

struct Menu {
    const char* title;  // English message id, with its mnemonic ("&File")
    std::vector<MenuEntry> entries;
};

class CommandTable {
public:
    CommandTable();

    // Every command, in menu order; commands outside the menus come last.
    const std::vector<Command>& rows() const { return rows_; }
    const Command& row(CommandId id) const;
    // The menu bar: six menus with their entries in order.
    const std::vector<Menu>& menus() const { return menus_; }

    void set_handler(CommandId id, std::function<void()> handler);
    void set_enabled(CommandId id, std::function<bool()> enabled);
    void set_checked(CommandId id, std::function<bool()> checked);

    // Runs the command's handler.
    void run(CommandId id) const;
    bool is_enabled(CommandId id) const;
    bool is_checked(CommandId id) const;

private:
    Command& mutable_row(CommandId id);

    std::vector<Command> rows_;
    std::vector<Menu> menus_;
};

}  // namespace vornix
