// The main window's menu bar: six menus, every item with its label, shortcut, id and help
// string. The menu bar is also the data of the spoken application menu, which reads the
// items back, so every command lives here and nowhere else.
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "app/my_frame.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

// The translated label; the shortcut after the tab stays as it is in every language.
wxString item_label(const std::string& translated_label, const char* shortcut = nullptr) {
    std::string text = translated_label;
    if (shortcut) text += std::string("\t") + shortcut;
    return wxString::FromUTF8(text);
}

wxString help_text(const std::string& translated_help) {
    return wxString::FromUTF8(translated_help);
}

}  // namespace

void MyFrame::init_menu() {
    auto* menu_bar = new wxMenuBar;

    // File
    ID_SAVE_AS = wxWindow::NewControlId();
    ID_PROGRAM_DB = wxWindow::NewControlId();
    ID_SETTINGS = wxWindow::NewControlId();
    ID_SHOW_MENU = wxWindow::NewControlId();
    auto* file_menu = new wxMenu;
    wxMenuItem* open_item = file_menu->Append(wxID_OPEN, item_label(_("Open program"), "Ctrl+O"),
                                              help_text(_("Opens a BASIC program file")));
    wxMenuItem* save_item = file_menu->Append(wxID_SAVE, item_label(_("Save program"), "Ctrl+S"),
                                              help_text(_("Saves the current program")));
    wxMenuItem* save_as_item =
        file_menu->Append(ID_SAVE_AS, item_label(_("Save program as"), "Ctrl+Shift+S"),
                          help_text(_("Saves the current program under a new name.")));
    wxMenuItem* catalog_item =
        file_menu->Append(ID_PROGRAM_DB, item_label(_("Program catalog"), "Ctrl+K"),
                          help_text(_("Opens the catalog of available programs.")));
    wxMenuItem* settings_item = file_menu->Append(ID_SETTINGS, item_label(_("Settings..."), "Ctrl+P"),
                                                  help_text(_("Displays the settings dialog")));
    file_menu->Append(ID_SHOW_MENU, item_label(_("Show menu"), "Ctrl+M"),
                      help_text(_("Opens the accessible main menu")));
    file_menu->AppendSeparator();
    wxMenuItem* exit_item = file_menu->Append(wxID_EXIT, item_label(_("Exit"), "Alt+F4"),
                                              help_text(_("Exits the application")));
    menu_bar->Append(file_menu, item_label(_("&File")));

    // Input
    auto* input_menu = new wxMenu;
    echo_menu = new wxMenu;
    echo_voice_item = echo_menu->AppendRadioItem(wxID_ANY, item_label(_("Characters")),
                                                 help_text(_("Echoes characters as they are typed")));
    echo_words_item = echo_menu->AppendRadioItem(wxID_ANY, item_label(_("Words")),
                                                 help_text(_("Echoes words as they are typed")));
    echo_sound_item = echo_menu->AppendRadioItem(wxID_ANY, item_label(_("Sounds")),
                                                 help_text(_("Plays sounds as characters are typed")));
    kbd_menu = new wxMenu;
    kbd_classic_item = kbd_menu->AppendRadioItem(wxID_ANY, item_label(_("Standard")),
                                                 help_text(_("Standard keyboard")));
    kbd_braille_item = kbd_menu->AppendRadioItem(wxID_ANY, item_label(_("Braille")),
                                                 help_text(_("Braille keyboard (6-dot)")));
    kbd_auto_item = kbd_menu->AppendRadioItem(
        wxID_ANY, item_label(_("Automatic")),
        help_text(_("Automatically switches between standard and Braille keyboards")));
    input_menu->AppendSubMenu(echo_menu, item_label(_("Keyboard echo")));
    input_menu->AppendSubMenu(kbd_menu, item_label(_("Keyboard type")));
    menu_bar->Append(input_menu, item_label(_("&Input")));

    // Program
    auto* program_menu = new wxMenu;
    std::vector<wxMenuItem*> program_items;
    program_items.push_back(program_menu->Append(wxID_ANY, item_label(_("Run program"), "F1"),
                                                 help_text(_("Runs the program in the editor"))));
    program_items.push_back(
        program_menu->Append(wxID_ANY, item_label(_("Interrupt program"), "Shift+F1"),
                             help_text(_("Immediately stops the running program"))));
    pause_item = program_menu->Append(wxID_ANY, item_label(_("Pause program"), "Shift+F2"),
                                      help_text(_("Pauses the running program")));
    program_items.push_back(pause_item);
    program_menu->AppendSeparator();
    program_items.push_back(program_menu->Append(wxID_ANY, item_label(_("Clear memory")),
                                                 help_text(_("Clears the RAM memory"))));
    program_menu->AppendSeparator();
    program_items.push_back(
        program_menu->Append(wxID_ANY, item_label(_("List program"), "F2"),
                             help_text(_("Lists the program in the output window"))));
    program_items.push_back(program_menu->Append(wxID_ANY, item_label(_("Continue"), "F4"),
                                                 help_text(_("Continues program execution"))));
    program_items.push_back(program_menu->Append(wxID_ANY, item_label(_("Disk directory"), "Shift+F4"),
                                                 help_text(_("Lists the disk directory"))));
    program_items.push_back(
        program_menu->Append(wxID_ANY, item_label(_("Load file"), "Shift+F5"),
                             help_text(_("Prepares LOAD command in the input field"))));
    program_items.push_back(
        program_menu->Append(wxID_ANY, item_label(_("Save file"), "F5"),
                             help_text(_("Prepares SAVE command in the input field"))));
    menu_bar->Append(program_menu, item_label(_("&Program")));

    // Editor: the ten ids first, in item order.
    ID_CUT = wxWindow::NewControlId();
    ID_COPY = wxWindow::NewControlId();
    ID_PASTE = wxWindow::NewControlId();
    ID_SELECT_ALL = wxWindow::NewControlId();
    ID_BLOCK_START = wxWindow::NewControlId();
    ID_BLOCK_END = wxWindow::NewControlId();
    ID_READ_SELECTION = wxWindow::NewControlId();
    ID_FIND_TEXT = wxWindow::NewControlId();
    ID_FIND_NEXT = wxWindow::NewControlId();
    ID_FIND_PREV = wxWindow::NewControlId();
    editor_menu = new wxMenu;
    editor_menu->Append(ID_CUT, item_label(_("Cut"), "Ctrl+X"),
                        help_text(_("Cuts the selected text to the clipboard")));
    editor_menu->Append(ID_COPY, item_label(_("Copy"), "Ctrl+C"),
                        help_text(_("Copies the selected text to the clipboard")));
    editor_menu->Append(ID_PASTE, item_label(_("Paste"), "Ctrl+V"),
                        help_text(_("Pastes text from the clipboard")));
    editor_menu->AppendSeparator();
    editor_menu->Append(ID_SELECT_ALL, item_label(_("Select all"), "Ctrl+A"),
                        help_text(_("Selects all text")));
    editor_menu->AppendSeparator();
    editor_menu->Append(ID_BLOCK_START, item_label(_("Block start"), "F12"),
                        help_text(_("Sets the start of the selection")));
    editor_menu->Append(ID_BLOCK_END, item_label(_("Block end"), "Shift+F12"),
                        help_text(_("Sets the end of the selection")));
    editor_menu->Append(ID_READ_SELECTION, item_label(_("Speak selected text"), "Ctrl+F12"),
                        help_text(_("Speaks the currently selected text")));
    editor_menu->AppendSeparator();
    editor_menu->Append(ID_FIND_TEXT, item_label(_("Find text"), "Ctrl+F"),
                        help_text(_("Opens the search dialog")));
    editor_menu->Append(ID_FIND_NEXT, item_label(_("Find next"), "F3"),
                        help_text(_("Finds the next occurrence")));
    editor_menu->Append(ID_FIND_PREV, item_label(_("Find previous"), "Shift+F3"),
                        help_text(_("Finds the previous occurrence")));
    menu_bar->Append(editor_menu, item_label(_("&Editor")));

    // Window
    ID_MODE_CONVERSATIONAL = wxWindow::NewControlId();
    ID_MODE_EDITOR = wxWindow::NewControlId();
    ID_TOGGLE_WINDOW = wxWindow::NewControlId();
    auto* window_menu = new wxMenu;
    conv_mode_item = window_menu->AppendRadioItem(ID_MODE_CONVERSATIONAL,
                                                  item_label(_("Interactive mode")),
                                                  help_text(_("Switches to interractive mode")));
    editor_mode_item = window_menu->AppendRadioItem(ID_MODE_EDITOR, item_label(_("Editor mode")),
                                                    help_text(_("Switches to the program editor")));
    menu_bar->Append(window_menu, item_label(_("&Window")));

    // Help
    ID_OPEN_HELP_VOICED = wxWindow::NewControlId();
    auto* help_menu = new wxMenu;
    help_menu->Append(ID_OPEN_HELP_VOICED, item_label(_("Open help"), "Ctrl+F1"),
                      help_text(_("Opens the accessible help viewer")));
    wxMenuItem* web_help_item =
        help_menu->Append(wxID_HELP, item_label(_("Open help in web browser (unvoiced)")),
                          help_text(_("Displays application help in the web browser")));
    wxMenuItem* update_item = help_menu->Append(wxID_ANY, item_label(_("Check for updates"), "Ctrl+U"),
                                                help_text(_("Checks for application updates")));
    wxMenuItem* about_item = help_menu->Append(wxID_ABOUT, item_label(_("About")),
                                               help_text(_("Displays information about the application")));
    menu_bar->Append(help_menu, item_label(_("&Help")));

    SetMenuBar(menu_bar);

    // Binding, in the order of the menus. Exit is the one command whose handler exists now;
    // every other command belongs to a subsystem still to come and reaches the one handler
    // that says so.
    auto later = [this](int id) { Bind(wxEVT_MENU, &MyFrame::on_command_not_available, this, id); };
    for (wxMenuItem* item : {open_item, save_item, save_as_item, catalog_item, settings_item})
        later(item->GetId());
    later(ID_SHOW_MENU);
    Bind(wxEVT_MENU, &MyFrame::on_exit_command, this, exit_item->GetId());
    for (wxMenuItem* item : {echo_voice_item, echo_words_item, echo_sound_item})
        later(item->GetId());
    for (wxMenuItem* item : {kbd_classic_item, kbd_braille_item, kbd_auto_item})
        later(item->GetId());
    for (wxMenuItem* item : program_items) later(item->GetId());
    for (int id : {ID_CUT, ID_COPY, ID_PASTE, ID_SELECT_ALL, ID_BLOCK_START, ID_BLOCK_END,
                   ID_READ_SELECTION, ID_FIND_TEXT, ID_FIND_NEXT, ID_FIND_PREV})
        later(id);
    later(conv_mode_item->GetId());
    later(editor_mode_item->GetId());
    later(ID_TOGGLE_WINDOW);
    later(ID_OPEN_HELP_VOICED);
    later(web_help_item->GetId());
    later(update_item->GetId());
    later(about_item->GetId());

    update_menu_state();
}

void MyFrame::update_menu_state() {
    if (!echo_voice_item) return;
    if (key_echo.mode() == KeyEchoMode::words)
        echo_words_item->Check(true);
    else if (key_echo.mode() == KeyEchoMode::sound)
        echo_sound_item->Check(true);
    else
        echo_voice_item->Check(true);
    if (keyboard_mode == KeyboardMode::braille)
        kbd_braille_item->Check(true);
    else if (keyboard_mode == KeyboardMode::automatic)
        kbd_auto_item->Check(true);
    else
        kbd_classic_item->Check(true);
    if (active_mode == ActiveMode::editor)
        editor_mode_item->Check(true);
    else
        conv_mode_item->Check(true);
    pause_item->Enable(interpreter_is_running && !program_is_paused_by_user);
    const bool editor_focused = editor && wxWindow::FindFocus() == editor;
    for (int id : {ID_CUT, ID_COPY, ID_PASTE, ID_SELECT_ALL, ID_BLOCK_START, ID_BLOCK_END,
                   ID_READ_SELECTION, ID_FIND_TEXT, ID_FIND_NEXT, ID_FIND_PREV})
        editor_menu->Enable(id, editor_focused);
}

}  // namespace vornix
