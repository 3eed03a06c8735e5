// The main window's menu bar and accelerators, built from the command table: every item
// with its label, shortcut, id and help string, every command bound to the table's row.
#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <algorithm>
#include <iterator>

#include "app/my_frame.h"
#include "input/shortcut.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

// The translated label; the shortcut after the tab stays as it is in every language.
wxString item_label(const Command& command) {
    std::string text = _(command.label);
    // The toolkit splits the label at the tab and shows the rest as the shortcut, so a command
    // without one must get no tab.
    if (command.accelerator) text += std::string("\t") + command.accelerator;
    return wxString::FromUTF8(text);
}

// The toolkit's own ids for the commands it knows, so that its stock behaviour (and anyone
// looking an item up by them) finds them; every other command gets a fresh id.
int stock_id(CommandId id) {
    // wxID_NONE serves as "no stock id" and is never given to an item: _build_command_table
    // replaces it with a fresh id.
    switch (id) {
        case CommandId::open_program: return wxID_OPEN;
        case CommandId::save_program: return wxID_SAVE;
        case CommandId::exit: return wxID_EXIT;
        case CommandId::open_web_help: return wxID_HELP;
        case CommandId::about: return wxID_ABOUT;
        default: return wxID_NONE;
    }
}

}  // namespace

// The ids are filled in by _build_command_table; asking earlier, or for a command without a row,
// throws from at().
int MyFrame::command_id(CommandId id) const { return command_ids_.at(id); }

// Null before the menu bar is attached, and also for a command that has a row but stands in no
// menu, so callers must test the result.
wxMenuItem* MyFrame::menu_item(CommandId id) const {
    wxMenuBar* bar = GetMenuBar();
    return bar ? bar->FindItem(command_id(id)) : nullptr;
}

// Gives the rows their handlers and state predicates, then their ids and event bindings. It runs
// before init_menu and _set_accelerators, which both look the ids up. The owners reached through
// `this` are read only when a command runs or its state is asked, so run_ may still be empty here;
// editor_commands_ may not, as it is dereferenced at once.
void MyFrame::_build_command_table() {
    commands_ = std::make_unique<CommandTable>();
    auto handler = [this](CommandId id, std::function<void()> body) {
        commands_->set_handler(id, std::move(body));
    };
    handler(CommandId::exit, [this] { on_exit_command(); });
    handler(CommandId::open_program, [this] { program_files_->open_with_chooser(); });
    handler(CommandId::save_program, [this] { program_files_->save(); });
    handler(CommandId::save_program_as, [this] { program_files_->save_as(); });
    handler(CommandId::show_menu, [this] { on_show_app_menu(); });
    handler(CommandId::program_catalog, [this] { catalog_->open(); });
    handler(CommandId::open_help, [this] { help_->open_help_voiced(); });
    handler(CommandId::open_web_help, [this] { help_->open_help(); });
    handler(CommandId::about, [this] { help_->about(); });
    handler(CommandId::check_updates, [this] { updates_->check_now(); });
    handler(CommandId::settings, [this] { on_show_settings(); });
    handler(CommandId::run_program, [this] { run_program(); });
    handler(CommandId::interrupt_program, [this] { run_->on_interrupt_program(); });
    handler(CommandId::pause_program, [this] { run_->on_pause_program(); });
    handler(CommandId::clear_memory, [this] { run_->on_clear_memory(); });
    handler(CommandId::list_program, [this] { on_program_list(); });
    handler(CommandId::continue_program, [this] { on_program_cont(); });
    handler(CommandId::disk_directory, [this] { on_program_dir(); });
    handler(CommandId::load_file, [this] { on_load_file_template(); });
    handler(CommandId::save_file, [this] { on_save_file_template(); });
    handler(CommandId::interactive_mode,
            [this] { on_set_active_mode(ActiveMode::conversational); });
    handler(CommandId::editor_mode, [this] { on_set_active_mode(ActiveMode::editor); });
    handler(CommandId::toggle_window, [this] { on_toggle_window(); });
    handler(CommandId::echo_characters, [this] { on_set_echo_mode(KeyEchoMode::voice); });
    handler(CommandId::echo_words, [this] { on_set_echo_mode(KeyEchoMode::words); });
    handler(CommandId::echo_sounds, [this] { on_set_echo_mode(KeyEchoMode::sound); });
    handler(CommandId::keyboard_standard, [this] { braille_->set_mode(KeyboardMode::classic); });
    handler(CommandId::keyboard_braille, [this] { braille_->set_mode(KeyboardMode::braille); });
    handler(CommandId::keyboard_automatic, [this] { braille_->set_mode(KeyboardMode::automatic); });
    // The lambdas below hold a reference to the object itself, not to the member pointer.
    // Replacing editor_commands_ later would leave them dangling unless this table were built
    // again.
    EditorCommands& edit = *editor_commands_;
    handler(CommandId::cut, [&edit] { edit.cut(); });
    handler(CommandId::copy, [&edit] { edit.copy(); });
    handler(CommandId::paste, [&edit] { edit.paste(); });
    handler(CommandId::select_all, [&edit] { edit.select_all(); });
    handler(CommandId::block_start, [&edit] { edit.block_start(); });
    handler(CommandId::block_end, [&edit] { edit.block_end(); });
    handler(CommandId::speak_selection, [&edit] { edit.read_selection(); });
    handler(CommandId::find_text, [&edit] { edit.find_text(); });
    handler(CommandId::find_next, [&edit] { edit.find_next(); });
    handler(CommandId::find_previous, [&edit] { edit.find_previous(); });

    // The predicates read the live state each time they are asked, so the modes are held in one
    // place and the menu only mirrors them.
    auto checked = [this](CommandId id, auto predicate) { commands_->set_checked(id, predicate); };
    checked(CommandId::echo_characters, [this] { return key_echo.mode() == KeyEchoMode::voice; });
    checked(CommandId::echo_words, [this] { return key_echo.mode() == KeyEchoMode::words; });
    checked(CommandId::echo_sounds, [this] { return key_echo.mode() == KeyEchoMode::sound; });
    checked(CommandId::keyboard_standard, [this] { return braille_->mode() == KeyboardMode::classic; });
    checked(CommandId::keyboard_braille, [this] { return braille_->mode() == KeyboardMode::braille; });
    checked(CommandId::keyboard_automatic,
            [this] { return braille_->mode() == KeyboardMode::automatic; });
    checked(CommandId::interactive_mode, [this] { return active_mode == ActiveMode::conversational; });
    checked(CommandId::editor_mode, [this] { return active_mode == ActiveMode::editor; });

    // init_menu asks this before the constructor has made run_, hence the null test; the item
    // starts out disabled.
    commands_->set_enabled(CommandId::pause_program, [this] { return run_ && run_->can_pause(); });
    // Judged at the moment of asking: _run_shortcut gets the current focus, while a menu item
    // shows the focus as it was at the last update_menu_state.
    auto editor_focused = [this] { return editor && wxWindow::FindFocus() == editor; };
    for (CommandId id : {CommandId::cut, CommandId::copy, CommandId::paste, CommandId::select_all,
                         CommandId::block_start, CommandId::block_end, CommandId::speak_selection,
                         CommandId::find_text, CommandId::find_next, CommandId::find_previous})
        commands_->set_enabled(id, editor_focused);

    for (const Command& command : commands_->rows()) {
        const int stock = stock_id(command.id);
        // NewControlId reserves an id that no other automatic id shares, so two commands cannot
        // answer to the same event.
        const int id = stock != wxID_NONE ? stock : wxWindow::NewControlId();
        command_ids_[command.id] = id;
        // The command's id is copied into the lambda, since the loop's reference ends with each
        // pass. Menu items and accelerators both send wxEVT_MENU with this id, so one binding
        // serves both, and it can be made before the items exist.
        Bind(wxEVT_MENU, [this, which = command.id](wxCommandEvent&) { commands_->run(which); }, id);
    }
}

// Builds the menus from the table's layout. The raw pointers are not leaked: each menu passes to
// the bar or to its parent menu, and the bar to the frame.
void MyFrame::init_menu() {
    auto* menu_bar = new wxMenuBar;
    auto append = [this](wxMenu* menu, CommandId id) {
        const Command& command = commands_->row(id);
        const wxString help = wxString::FromUTF8(_(command.help));
        // Neighbouring radio items form one group in which the toolkit keeps a single item
        // checked. A separator or plain item between them in the layout would split the group.
        if (command.kind == CommandKind::radio)
            menu->AppendRadioItem(command_id(id), item_label(command), help);
        else
            menu->Append(command_id(id), item_label(command), help);
    };
    for (const Menu& layout : commands_->menus()) {
        auto* menu = new wxMenu;
        for (const MenuEntry& entry : layout.entries) {
            switch (entry.type) {
                case MenuEntry::Type::command: append(menu, entry.command); break;
                case MenuEntry::Type::separator: menu->AppendSeparator(); break;
                case MenuEntry::Type::submenu: {
                    auto* submenu = new wxMenu;
                    for (CommandId id : entry.items) append(submenu, id);
                    menu->AppendSubMenu(submenu, wxString::FromUTF8(_(entry.title)));
                    break;
                }
            }
        }
        menu_bar->Append(menu, wxString::FromUTF8(_(layout.title)));
    }
    SetMenuBar(menu_bar);
    // Must follow SetMenuBar, because update_menu_state does nothing while the frame has no menu
    // bar.
    update_menu_state();
}

// Registers only the rows marked for the window's accelerator table. Text the toolkit cannot parse
// is skipped, which leaves that command to its menu item and _run_shortcut.
void MyFrame::_set_accelerators() {
    std::vector<wxAcceleratorEntry> entries;
    for (const Command& command : commands_->rows()) {
        if (!command.window_accelerator || !command.accelerator) continue;
        wxAcceleratorEntry entry;
        if (!entry.FromString(wxString::FromUTF8(command.accelerator))) continue;
        // The parsed flags and key are kept and only the command id is put in, which leads the key
        // to the handler bound in _build_command_table.
        entry.Set(entry.GetFlags(), entry.GetKeyCode(), command_id(command.id));
        entries.push_back(entry);
    }
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
}

// The key code and the character are kept side by side, because keys such as the arrows have a
// code but no character; for those the character is 0.
KeyPress key_press_of(const wxKeyEvent& event) {
    const wxChar unicode = event.GetUnicodeKey();
    return KeyPress{event.GetKeyCode(), event.ControlDown(), event.ShiftDown(), event.AltDown(),
                    unicode == WXK_NONE ? char32_t(0) : static_cast<char32_t>(unicode)};
}

// Runs the command whose shortcut equals the key press and returns true, or returns false with
// nothing run. The first matching row decides: if it is refused, later rows with the same shortcut
// are not tried.
bool MyFrame::_run_shortcut(const KeyPress& key_press) {
    if (!commands_) return false;
    int key = key_press.code;
    // Key events may carry either case of a letter. Lower case is folded to upper, 's' (115) less
    // 32 giving 'S' (83), so that Shift counts only through its own flag. Other codes stay as they
    // are.
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    const Shortcut pressed{key, key_press.ctrl, key_press.shift, key_press.alt};
    // The text controls keep their own clipboard keys until those commands are built.
    static const CommandId text_editing[] = {CommandId::cut, CommandId::copy, CommandId::paste,
                                            CommandId::select_all};
    for (const Command& command : commands_->rows()) {
        if (!command.accelerator || parse_shortcut(command.accelerator) != pressed) continue;
        if (!command.handler &&
            std::find(std::begin(text_editing), std::end(text_editing), command.id) !=
                std::end(text_editing))
            return false;
        // A disabled command does not use up the key. The shortcut of find_text pressed while the
        // input field has the focus returns false here, for example.
        if (!commands_->is_enabled(command.id)) return false;
        // Comes before the command runs, and only once it is certain to run; a press refused above
        // does not touch program_keys_.
        if (key_press.ctrl && program_keys_) program_keys_->keep_speech_after_ctrl();
        commands_->run(command.id);
        return true;
    }
    return false;
}

// Copies the predicates' answers into the menu items. Nothing here watches for changes, so it has
// to be called again after a mode or another state behind a predicate changes.
void MyFrame::update_menu_state() {
    if (!commands_ || !GetMenuBar()) return;
    for (const Command& command : commands_->rows()) {
        wxMenuItem* item = menu_item(command.id);
        if (!item) continue;
        // Only the chosen item is set, as the toolkit clears the rest of its group: going from
        // echo_words to echo_sounds checks the second and thereby unchecks the first.
        if (command.kind == CommandKind::radio && commands_->is_checked(command.id))
            item->Check(true);
        // Rows without an enabled predicate are left alone and keep the state their item already
        // has.
        if (command.enabled) item->Enable(commands_->is_enabled(command.id));
    }
}

}  // namespace vornix
