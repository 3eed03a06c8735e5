/*
 * Holds the application's commands as one table of rows, together with a menu layout that refers
 * to those rows by id. Both are built once in the constructor, with the rows' callbacks still
 * empty; the setters attach behaviour afterwards, and running a command or asking for its state
 * looks the row up and calls what was attached. A row without callbacks is valid: it does nothing
 * when run, counts as enabled and counts as unchecked. An id without a row is an error and throws.
 */
#include "app/command_table.h"

#include <stdexcept>

#include "common/i18n.h"

namespace vornix {

namespace {

using K = CommandKind;
using C = CommandId;

// The rows in menu order. Labels and help texts are message ids, said through a variable.
std::vector<Command> command_rows() {
    // Most rows need only the first four arguments. A row that sets `window_accelerator` has to
    // spell out its kind as well, as the settings and F6 rows do.
    auto row = [](C id, const char* label, const char* accelerator, const char* help,
                  K kind = K::normal, bool window_accelerator = false) {
        // The three empty members at the end are the callbacks that set_handler, set_enabled and
        // set_checked fill in later.
        return Command{id, label, accelerator, help, kind, window_accelerator, {}, {}, {}};
    };
    // Lookup goes by id, so a row's position does not affect which command runs. A new command
    // needs a row here and, to appear in a menu, an entry in menu_layout() too; nothing here
    // compares the two lists, and an id placed only in the layout throws once its row is asked
    // for.
    return {
        // File
        row(C::open_program, N_("Open program"), "Ctrl+O", N_("Opens a BASIC program file")),
        row(C::save_program, N_("Save program"), "Ctrl+S", N_("Saves the current program")),
        row(C::save_program_as, N_("Save program as"), "Ctrl+Shift+S",
            N_("Saves the current program under a new name.")),
        row(C::program_catalog, N_("Program catalog"), "Ctrl+K",
            N_("Opens the catalog of available programs.")),
        row(C::settings, N_("Settings..."), "Ctrl+P", N_("Displays the settings dialog"),
            K::normal, true),
        row(C::show_menu, N_("Show menu"), "Ctrl+M", N_("Opens the accessible main menu")),
        row(C::exit, N_("Exit"), "Alt+F4", N_("Exits the application")),
        // Input
        row(C::echo_characters, N_("Characters"), nullptr, N_("Echoes characters as they are typed"),
            K::radio),
        row(C::echo_words, N_("Words"), nullptr, N_("Echoes words as they are typed"), K::radio),
        row(C::echo_sounds, N_("Sounds"), nullptr, N_("Plays sounds as characters are typed"),
            K::radio),
        row(C::keyboard_standard, N_("Standard"), nullptr, N_("Standard keyboard"), K::radio),
        row(C::keyboard_braille, N_("Braille"), nullptr, N_("Braille keyboard (6-dot)"), K::radio),
        row(C::keyboard_automatic, N_("Automatic"), nullptr,
            N_("Automatically switches between standard and Braille keyboards"), K::radio),
        // Program
        row(C::run_program, N_("Run program"), "F1", N_("Runs the program in the editor")),
        row(C::interrupt_program, N_("Interrupt program"), "Shift+F1",
            N_("Immediately stops the running program")),
        row(C::pause_program, N_("Pause program"), "Shift+F2", N_("Pauses the running program")),
        row(C::clear_memory, N_("Clear memory"), nullptr, N_("Clears the RAM memory")),
        row(C::list_program, N_("List program"), "F2", N_("Lists the program in the output window")),
        row(C::continue_program, N_("Continue"), "F4", N_("Continues program execution")),
        row(C::disk_directory, N_("Disk directory"), "Shift+F4", N_("Lists the disk directory")),
        row(C::load_file, N_("Load file"), "Shift+F5",
            N_("Prepares LOAD command in the input field")),
        row(C::save_file, N_("Save file"), "F5", N_("Prepares SAVE command in the input field")),
        // Editor
        row(C::cut, N_("Cut"), "Ctrl+X", N_("Cuts the selected text to the clipboard")),
        row(C::copy, N_("Copy"), "Ctrl+C", N_("Copies the selected text to the clipboard")),
        row(C::paste, N_("Paste"), "Ctrl+V", N_("Pastes text from the clipboard")),
        row(C::select_all, N_("Select all"), "Ctrl+A", N_("Selects all text")),
        row(C::block_start, N_("Block start"), "F12", N_("Sets the start of the selection")),
        row(C::block_end, N_("Block end"), "Shift+F12", N_("Sets the end of the selection")),
        row(C::speak_selection, N_("Speak selected text"), "Ctrl+F12",
            N_("Speaks the currently selected text")),
        row(C::find_text, N_("Find text"), "Ctrl+F", N_("Opens the search dialog")),
        row(C::find_next, N_("Find next"), "F3", N_("Finds the next occurrence")),
        row(C::find_previous, N_("Find previous"), "Shift+F3", N_("Finds the previous occurrence")),
        // Window
        row(C::interactive_mode, N_("Interactive mode"), nullptr, N_("Switches to interractive mode"),
            K::radio),
        row(C::editor_mode, N_("Editor mode"), nullptr, N_("Switches to the program editor"),
            K::radio),
        // Help
        row(C::open_help, N_("Open help"), "Ctrl+F1", N_("Opens the accessible help viewer")),
        row(C::open_web_help, N_("Open help in web browser (unvoiced)"), nullptr,
            N_("Displays application help in the web browser")),
        row(C::check_updates, N_("Check for updates"), "Ctrl+U", N_("Checks for application updates")),
        row(C::about, N_("About"), nullptr, N_("Displays information about the application")),
        // Outside the menus: F6 moves between the window's areas.
        row(C::toggle_window, nullptr, "F6", nullptr, K::normal, true),
    };
}

// Carries just the id: label, accelerator, help and state stay in the command's row, so a menu
// entry cannot disagree with it.
MenuEntry item(C id) { return MenuEntry{MenuEntry::Type::command, id, nullptr, {}}; }
MenuEntry separator() { return MenuEntry{MenuEntry::Type::separator, {}, nullptr, {}}; }
// Holds command ids and not entries, so a submenu can contain neither separators nor further
// submenus.
MenuEntry submenu(const char* title, std::vector<C> items) {
    return MenuEntry{MenuEntry::Type::submenu, {}, title, std::move(items)};
}

// The order here is the order of menus and entries. Each "&" marks the letter after it as the
// menu's mnemonic, so the letters should differ between the titles: here F, I, P, E, W and H.
std::vector<Menu> menu_layout() {
    return {
        {N_("&File"),
         {item(C::open_program), item(C::save_program), item(C::save_program_as),
          item(C::program_catalog), item(C::settings), item(C::show_menu), separator(),
          item(C::exit)}},
        {N_("&Input"),
         {submenu(N_("Keyboard echo"), {C::echo_characters, C::echo_words, C::echo_sounds}),
          submenu(N_("Keyboard type"),
                  {C::keyboard_standard, C::keyboard_braille, C::keyboard_automatic})}},
        {N_("&Program"),
         {item(C::run_program), item(C::interrupt_program), item(C::pause_program), separator(),
          item(C::clear_memory), separator(), item(C::list_program), item(C::continue_program),
          item(C::disk_directory), item(C::load_file), item(C::save_file)}},
        {N_("&Editor"),
         {item(C::cut), item(C::copy), item(C::paste), separator(), item(C::select_all),
          separator(), item(C::block_start), item(C::block_end), item(C::speak_selection),
          separator(), item(C::find_text), item(C::find_next), item(C::find_previous)}},
        {N_("&Window"), {item(C::interactive_mode), item(C::editor_mode)}},
        {N_("&Help"),
         {item(C::open_help), item(C::open_web_help), item(C::check_updates), item(C::about)}},
    };
}

}  // namespace

CommandTable::CommandTable() : rows_(command_rows()), menus_(menu_layout()) {}

// A linear search in which the first match wins, so a second row with the same id would never be
// reached. The reference points into the table's own storage and must not outlive the table.
const Command& CommandTable::row(CommandId id) const {
    for (const Command& command : rows_)
        if (command.id == id) return command;
    // Reached for an id that was never given a row. Every setter and query goes through this
    // lookup, so all of them throw here rather than ignore such an id.
    throw std::out_of_range("command without a row");
}

// Shares the search and its exception with row(). The cast removes only the const that row()
// added, and this method is itself not const, so a const table cannot be changed through it.
Command& CommandTable::mutable_row(CommandId id) { return const_cast<Command&>(row(id)); }

// A later call replaces the earlier handler, and an empty function takes it away again. Whatever
// the handler captures by reference has to live as long as the command can be run.
void CommandTable::set_handler(CommandId id, std::function<void()> handler) {
    mutable_row(id).handler = std::move(handler);
}

// The predicate is stored, not evaluated, so it can be set before the state it reads is ready, as
// long as nobody asks yet.
void CommandTable::set_enabled(CommandId id, std::function<bool()> enabled) {
    mutable_row(id).enabled = std::move(enabled);
}

void CommandTable::set_checked(CommandId id, std::function<bool()> checked) {
    mutable_row(id).checked = std::move(checked);
}

// Does not consult is_enabled(): a caller that wants disabled commands blocked has to ask first.
// The handler runs on the calling thread before this returns, and its exceptions pass through. It
// must not replace its own handler meanwhile, as that would destroy the function being executed.
void CommandTable::run(CommandId id) const {
    const Command& command = row(id);
    if (command.handler) command.handler();
}

bool CommandTable::is_enabled(CommandId id) const {
    const Command& command = row(id);
    // No predicate means enabled. With one, its answer is fetched anew on each call and nothing is
    // cached, so it should be cheap.
    return !command.enabled || command.enabled();
}

bool CommandTable::is_checked(CommandId id) const {
    const Command& command = row(id);
    // The opposite default to is_enabled(): no predicate means unchecked. The row's kind is not
    // looked at, so a radio row shows as chosen only once set_checked has given it a predicate
    // that returns true, and nothing here ensures that just one of a group does.
    return command.checked && command.checked();
}

}  // namespace vornix
