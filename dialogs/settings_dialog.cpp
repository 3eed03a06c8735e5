/*
 * Builds the pages of a settings window, carries values between a form and the controls, and
 * speaks what the user reaches or changes. A control tied to a settings key gets a binding of two
 * closures: load_initial_settings runs them from form to controls and controls_to_form runs them
 * back, so between those calls the form does not follow what the user edits. Registering a control
 * gives it its speech handlers and its place in the Tab order. OK collects the values, checks the
 * programs folder and stores the result before the modal loop ends. Callbacks that may come after
 * a window has gone check a weak token first.
 */
#include "dialogs/settings_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/infobar.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "common/format.h"
#include "common/gui_post.h"
#include "dialogs/folder_chooser_dialog.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

// How long a notice stays in the information bar.
constexpr int kToastMs = 3000;
// The language notice's box appears once its text has been spoken, or after this long while
// earlier speech still holds the queue.
constexpr std::chrono::milliseconds kLanguageNoticeWait{1500};

// FromUTF8 gives an empty string for bytes that are not valid UTF-8, so such text shows as blank.
wxString wx(const std::string& text) { return wxString::FromUTF8(text); }
std::string utf8(const wxString& text) { return text.utf8_string(); }

// A drop-down list of fixed entries. GTK's plain drop-down gives its keyboard focus to an
// inner button that the toolkit does not report, so its focus could not be announced; the
// read-only combo box (a drop-down in the toolkit's class tree) reports it.
wxChoice* new_choice(wxWindow* parent) {
    // As the object is really a combo box, a choice made by the user arrives as wxEVT_COMBOBOX,
    // not wxEVT_CHOICE; _register_a11y binds that event for this reason.
    return new wxComboBox(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                          nullptr, wxCB_READONLY);
}

}  // namespace

// form_ is built from the member settings_, not from the parameter, so settings_ must stay
// declared before form_ in the class: members are initialised in declaration order. alive_ holds a
// pointer to this dialog, and callbacks take weak references to it.
SettingsDialog::SettingsDialog(wxWindow* parent, const Settings& settings,
                               std::vector<std::string> available_voices, SettingsDialogLinks links)
    : wxDialog(parent, wxID_ANY, wx(_("Settings")), wxDefaultPosition, wxSize(600, 400)),
      settings_(settings),
      form_(settings_, std::move(available_voices)),
      links_(std::move(links)),
      alive_(std::make_shared<SettingsDialog*>(this)) {
    auto* panel = new wxPanel(this);
    auto* main_sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(panel, wxID_ANY, wx(_("&Categories:"))), 0, wxBOTTOM, 5);
    category_list_ = new wxListBox(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                   wxLB_SINGLE);
    // Rows, pages and enum values must share one order: on_category_selected uses the row number
    // as the page number, and on_ok casts SettingsCategory::storage to both. A category added or
    // moved needs its _create call below at the same place.
    for (SettingsCategory category : SETTINGS_CATEGORIES)
        category_list_->Append(wx(_(category_name(category))));
    column->Add(category_list_, 1, wxEXPAND);
    row->Add(column, 0, wxEXPAND | wxALL, 10);
    // Registered before the pages, with OK and Cancel registered after them, so Tab goes from the
    // list through the visible page to the buttons and then round to the list again.
    _register_a11y(category_list_, _("Categories"));

    book_ = new wxSimplebook(panel, wxID_ANY);
    _create_general_panel();
    _create_voice_panel();
    _create_sounds_panel();
    _create_storage_panel();
    _create_program_start_panel();
    _create_profile_panel();
    row->Add(book_, 1, wxEXPAND | wxALL, 10);
    main_sizer->Add(row, 1, wxEXPAND);

    info_bar_ = new wxInfoBar(panel);
    main_sizer->Add(info_bar_, 0, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(panel, wxID_OK, wx(_("OK")));
    auto* cancel = new wxButton(panel, wxID_CANCEL, wx(_("Cancel")));
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);
    // OK is not the default button: GTK presses the default button on an Enter that its list
    // has already taken as the activation of a row, and Enter in the category list must go
    // into the page.
    _register_a11y(ok);
    _register_a11y(cancel);
    main_sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    panel->SetSizer(main_sizer);

    category_list_->Bind(wxEVT_LISTBOX, &SettingsDialog::on_category_selected, this);
    category_list_->Bind(wxEVT_KEY_DOWN, &SettingsDialog::_on_category_key_down, this);
    // GTK's list takes Enter itself as the activation of its row: there it goes into the
    // page as well, once the key has been handled, so that the same Enter does not also
    // activate the control that has just got the focus.
    category_list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        CallAfter([this] { _focus_first_control_in_current_page(); });
    });
    // wxID_OK and wxID_CANCEL buttons have built-in handling that ends a dialog. These handlers do
    // not skip the event, so the dialog ends just where on_ok and on_cancel decide it.
    ok->Bind(wxEVT_BUTTON, &SettingsDialog::on_ok, this);
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_cancel(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { on_cancel(); });
    Bind(wxEVT_CHAR_HOOK, &SettingsDialog::_on_char_hook, this);
    dismiss_timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (info_bar_ && info_bar_->IsShown()) info_bar_->Dismiss();
    });

    // Neither call raises a selection event, so the first page is set by hand to match the first
    // row. The values are loaded after that because the page builders must have filled bindings_
    // first.
    category_list_->SetSelection(0);
    book_->ChangeSelection(0);
    load_initial_settings();
    CentreOnParent();
    category_list_->SetFocus();
}

// Runs before the members and child windows are destroyed. A callback that has already locked the
// token then reads null, and one that comes later finds the token expired.
SettingsDialog::~SettingsDialog() {
    *alive_ = nullptr;
    dismiss_timer_.Stop();
}

// AddPage appends, so a page's index is decided by when its _create method is called, not by the
// category passed in.
wxWindow* SettingsDialog::add_page(SettingsCategory category) {
    auto* page = new wxPanel(book_);
    book_->AddPage(page, wx(_(category_name(category))));
    return page;
}

// --- Pages ---------------------------------------------------------------------------------

wxCheckBox* SettingsDialog::add_check_box(wxWindow* parent, wxSizer* sizer, BoolSetting key,
                                          const char* text) {
    // The callers mark their text with N_, which leaves it untranslated for extraction; the
    // translation happens here through _.
    auto* box = new wxCheckBox(parent, wxID_ANY, wx(_(text)));
    sizer->Add(box, 0, wxALL, 5);
    _register_a11y(box);
    // The closures copy the control pointer and the key, since the parameters end with this call,
    // but reach form_ through the dialog. They therefore see whatever the form holds when they
    // run, including values a profile has just put there.
    bindings_.push_back({box, std::string(key.key()), [this, box, key] { box->SetValue(form_.get(key)); },
                         [this, box, key] { form_.set(key, box->GetValue()); }});
    return box;
}

wxChoice* SettingsDialog::add_choice(wxWindow* parent, wxSizer* sizer, TextSetting key,
                                     const char* text, const char* label) {
    sizer->Add(new wxStaticText(parent, wxID_ANY, wx(_(text))), 0, wxLEFT | wxTOP, 5);
    wxChoice* choice = new_choice(parent);
    // Entries go in by their index in the key's choices, so the selected row number is the choice
    // position that the binding below passes to and from the form. Sorting or filtering the rows
    // here would break that match.
    for (std::size_t i = 0; i < key.info().choices.size(); ++i)
        choice->Append(wx(choice_label_text(key, i)));
    sizer->Add(choice, 0, wxEXPAND | wxALL, 5);
    _register_a11y(choice, _(label));
    bindings_.push_back({choice, std::string(key.key()),
                         [this, choice, key] { choice->SetSelection(form_.choice_position(key)); },
                         [this, choice, key] { form_.set_choice_position(key, choice->GetSelection()); }});
    return choice;
}

// The range comes from the setting's own row, so the control cannot be moved outside min to max.
// The default is a starting position that load_initial_settings replaces with the form's value.
wxSlider* SettingsDialog::add_slider(wxWindow* page, wxSizer* sizer, IntSetting key,
                                     const char* title) {
    // The slider is the static box's child: the box's title is its spoken name.
    auto* box = new wxStaticBoxSizer(wxVERTICAL, page, wx(_(title)));
    const SettingRow& row = key.info();
    auto* slider = new wxSlider(box->GetStaticBox(), wxID_ANY, row.default_int, row.min, row.max,
                                wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL);
    box->Add(slider, 0, wxEXPAND | wxALL, 5);
    sizer->Add(box, 0, wxEXPAND | wxALL, 5);
    _register_a11y(slider);
    bindings_.push_back({slider, std::string(key.key()), [this, slider, key] { slider->SetValue(form_.get(key)); },
                         [this, slider, key] { form_.set(key, slider->GetValue()); }});
    return slider;
}

void SettingsDialog::_create_general_panel() {
    wxWindow* page = add_page(SettingsCategory::general);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    add_check_box(page, sizer, setting::check_updates_on_start, N_("Check updates after startup"));
    add_choice(page, sizer, setting::language, N_("Application language"), N_("Application language"));
    add_choice(page, sizer, setting::startup_action, N_("Startup action"), N_("Startup action"));
    add_choice(page, sizer, setting::update_channel, N_("Update channel"), N_("Update channel"));
    add_check_box(page, sizer, setting::collect_analytics, N_("Collect anonymous usage statistics"));
    page->SetSizer(sizer);
}

void SettingsDialog::_create_voice_panel() {
    wxWindow* page = add_page(SettingsCategory::voice);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    add_check_box(page, sizer, setting::voice_enabled, N_("Enable TTS"));
    auto* voice_row = new wxBoxSizer(wxHORIZONTAL);
    voice_row->Add(new wxStaticText(page, wxID_ANY, wx(_("Voice:"))), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    // The voices are known at run time rather than listed with the key, so add_choice cannot be
    // used. Rows follow form_.voices(), which lets the form translate between a row position and a
    // voice.
    wxChoice* voices = new_choice(page);
    for (const std::string& name : form_.voices()) voices->Append(wx(name));
    voice_row->Add(voices, 1);
    sizer->Add(voice_row, 0, wxEXPAND | wxALL, 5);
    _register_a11y(voices, _("Voice"));
    bindings_.push_back({voices, std::string(setting::voice_name.key()),
                         [this, voices] { voices->SetSelection(form_.voice_position()); },
                         [this, voices] { form_.set_voice_position(voices->GetSelection()); }});
    // Pitch and rate are remembered as scaled sliders, so _describe_control asks for their scaled
    // value; volume is left out and is spoken unscaled.
    scaled_sliders_.push_back(add_slider(page, sizer, setting::voice_pitch, N_("Voice pitch")));
    scaled_sliders_.push_back(add_slider(page, sizer, setting::voice_rate, N_("Voice rate")));
    add_slider(page, sizer, setting::voice_volume, N_("Voice volume"));
    btn_test_voice_ = new wxButton(page, wxID_ANY, wx(_("Voice test")));
    sizer->Add(btn_test_voice_, 0, wxALIGN_RIGHT | wxALL, 10);
    _register_a11y(btn_test_voice_);
    btn_test_voice_->Bind(wxEVT_BUTTON, &SettingsDialog::on_test_voice, this);
    page->SetSizer(sizer);
}

void SettingsDialog::_create_sounds_panel() {
    wxWindow* page = add_page(SettingsCategory::sounds);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    add_check_box(page, sizer, setting::sounds_enabled, N_("Enable sounds"));
    add_slider(page, sizer, setting::sound_volume, N_("Sounds volume"));
    page->SetSizer(sizer);
}

void SettingsDialog::_create_storage_panel() {
    wxWindow* page = add_page(SettingsCategory::storage);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(page, wxID_ANY, wx(_("Folder with saved programs"))), 0,
               wxLEFT | wxTOP, 5);
    auto* folder_row = new wxBoxSizer(wxHORIZONTAL);
    txt_programs_folder_ = new wxTextCtrl(page, wxID_ANY);
    folder_row->Add(txt_programs_folder_, 1, wxRIGHT, 5);
    btn_select_folder_ = new wxButton(page, wxID_ANY, wx(_("Select folder...")));
    folder_row->Add(btn_select_folder_, 0);
    sizer->Add(folder_row, 0, wxEXPAND | wxALL, 5);
    _register_a11y(txt_programs_folder_, _("Folder with saved programs"));
    _register_a11y(btn_select_folder_);
    // ChangeValue raises no text event, where SetValue would raise one and have _on_any_changed
    // speak the folder each time the values are loaded.
    bindings_.push_back({txt_programs_folder_, std::string(setting::programs_folder.key()),
                         [this] { txt_programs_folder_->ChangeValue(wx(form_.programs_folder())); },
                         [this] { form_.set_programs_folder(utf8(txt_programs_folder_->GetValue())); }});
    page->SetSizer(sizer);
    btn_select_folder_->Bind(wxEVT_BUTTON, &SettingsDialog::on_select_folder, this);
}

void SettingsDialog::_create_program_start_panel() {
    wxWindow* page = add_page(SettingsCategory::program_start);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, page, wx(_("Program start")));
    // The controls become children of the static box itself, as wxWidgets advises for a static box
    // sizer. _move_focus and the walk to the first control still find them: one uses the
    // registered list, the other goes down through nested children.
    wxWindow* inside = box->GetStaticBox();
    add_check_box(inside, box, setting::run_after_open_from_catalog,
                  N_("Run program after opening from catalog"));
    add_check_box(inside, box, setting::suppress_load_errors_after_loading,
                  N_("Suppress error messages after loading program from catalog"));
    add_check_box(inside, box, setting::announce_running_on_start,
                  N_("Announce \"Running\" when starting a program"));
    add_choice(inside, box, setting::after_run_action, N_("After program ends:"),
               N_("After program ends"));
    add_check_box(inside, box, setting::set_conversational_after_run,
                  N_("Switch to Conversational mode when program ends or is interrupted"));
    sizer->Add(box, 0, wxEXPAND | wxALL, 5);
    page->SetSizer(sizer);
}

// The profile list has no binding: selecting a row speaks its name and changes no setting until
// the button is pressed.
void SettingsDialog::_create_profile_panel() {
    wxWindow* page = add_page(SettingsCategory::profile);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(page, wxID_ANY, wx(_("&Profiles:"))), 0, wxLEFT | wxTOP, 5);
    list_profiles_ = new wxListBox(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                   wxLB_SINGLE);
    for (const SettingsProfile& profile : settings_profiles()) list_profiles_->Append(wx(_(profile.label)));
    // A row is selected from the start, so the button has a profile to act on even if the user
    // never moves in the list.
    list_profiles_->SetSelection(0);
    sizer->Add(list_profiles_, 1, wxEXPAND | wxALL, 5);
    _register_a11y(list_profiles_, _("Profiles"));
    list_profiles_->Bind(wxEVT_LISTBOX, &SettingsDialog::_on_profiles_selection_changed, this);
    btn_activate_profile_ = new wxButton(page, wxID_ANY, wx(_("Activate selected profile")));
    sizer->Add(btn_activate_profile_, 0, wxALL, 5);
    _register_a11y(btn_activate_profile_);
    btn_activate_profile_->Bind(wxEVT_BUTTON, &SettingsDialog::_on_activate_profile, this);
    page->SetSizer(sizer);
}

// Gives null for a key that no control is bound to, so callers must test the result. A linear
// search is enough for this few bindings.
wxWindow* SettingsDialog::control_for(std::string_view settings_key) const {
    for (const Binding& binding : bindings_)
        if (binding.key == settings_key) return binding.control;
    return nullptr;
}

// --- Values in and out ---------------------------------------------------------------------

void SettingsDialog::load_initial_settings() {
    // Setting a control's value from the program raises no change event, so nothing is said.
    for (const Binding& binding : bindings_) binding.to_control();
}

// Must run before anything reads the form for current values, because edits stay in the controls
// until then.
void SettingsDialog::controls_to_form() {
    for (const Binding& binding : bindings_) binding.to_form();
}

// There are three ways out: a bad folder leaves the dialog open, an unchanged language ends it at
// once, and a changed language ends it from the notice's callback. result_ is written in the last
// two cases alone.
void SettingsDialog::on_ok(wxCommandEvent&) {
    // While the language notice is open, a second OK would store again and open another notice.
    if (confirming_) return;
    controls_to_form();
    if (auto problem = check_programs_folder(form_.programs_folder())) {
        // The dialog stays open, the field focused once the box has been closed.
        wxWindow* field = txt_programs_folder_;
        std::weak_ptr<SettingsDialog*> token = alive_;
        // The storage page is brought to the front first, because a field on a hidden page cannot
        // take the focus. Both selection calls are silent, so the error text is not mixed with a
        // category name.
        book_->ChangeSelection(static_cast<size_t>(SettingsCategory::storage));
        category_list_->SetSelection(static_cast<int>(SettingsCategory::storage));
        show_accessible_error(this, this, *problem, std::nullopt, [token, field] {
            if (auto alive = token.lock(); alive && *alive) field->SetFocus();
        });
        return;
    }
    // The form is given the settings the dialog was opened with and hands back a full set, so
    // result_ also carries the settings that have no control here.
    SettingsForm::Stored stored = form_.store(settings_);
    result_ = std::move(stored.settings);
    language_changed_ = stored.language_changed;
    if (!language_changed_) {
        EndModal(wxID_OK);
        return;
    }
    // The notice is heard and answered before the dialog ends; meanwhile OK, Cancel and
    // closing are held back.
    confirming_ = true;
    const std::string title = _("Information");
    const std::string message =
        _("Language changed. Changes will take effect after restarting the application.");
    std::weak_ptr<SettingsDialog*> token = alive_;
    // The callback runs later, so it checks that the dialog still exists and is still modal;
    // EndModal is valid only for a dialog that is running modally.
    auto done = [token] {
        if (auto alive = token.lock(); alive && *alive && (*alive)->IsModal())
            (*alive)->EndModal(wxID_OK);
    };
    // Without a queue the notice box has no queue of its owner to speak through, so the text is
    // said directly here.
    if (!links_.tts_queue) _speak(message);
    show_accessible_info(this, this, message, title, kLanguageNoticeWait, done);
}

// The Cancel button and the window's close event both come here. The close event is not skipped,
// so a dialog that is not modal stays as it is.
void SettingsDialog::on_cancel() {
    if (confirming_) return;
    if (IsModal()) EndModal(wxID_CANCEL);
}

// --- Speech --------------------------------------------------------------------------------

void SettingsDialog::_speak(const std::string& text) {
    // Speech is an extra: with no link or no text the call does nothing, and an exception from the
    // speech side is dropped so that it cannot leave a GUI event handler.
    if (!links_.speak || text.empty()) return;
    try {
        links_.speak(text);
    } catch (...) {
    }
}

// Call this once for a control: a second call would bind the handlers again and repeat it in the
// Tab order. List boxes and buttons get the focus handler alone; the two lists bind their own
// selection handlers, and a button has no value to announce.
void SettingsDialog::_register_a11y(wxWindow* ctrl, const std::optional<std::string>& label) {
    if (label) _a11y_labels[ctrl] = *label;
    registered_.push_back(ctrl);
    ctrl->Bind(wxEVT_SET_FOCUS, &SettingsDialog::_on_any_focus, this);
    if (dynamic_cast<wxCheckBox*>(ctrl))
        ctrl->Bind(wxEVT_CHECKBOX, &SettingsDialog::_on_any_changed, this);
    else if (dynamic_cast<wxSlider*>(ctrl))
        ctrl->Bind(wxEVT_SLIDER, &SettingsDialog::_on_any_changed, this);
    else if (dynamic_cast<wxChoice*>(ctrl))
        ctrl->Bind(wxEVT_COMBOBOX, &SettingsDialog::_on_any_changed, this);
    else if (dynamic_cast<wxTextCtrl*>(ctrl))
        ctrl->Bind(wxEVT_TEXT, &SettingsDialog::_on_any_changed, this);
}

// A label given at registration wins. A slider has no text of its own and takes its box's title,
// and other controls use their own label without the mnemonic mark, so "&Open" would be spoken as
// "Open".
std::string SettingsDialog::_get_label_for(wxWindow* ctrl) const {
    if (auto it = _a11y_labels.find(ctrl); it != _a11y_labels.end()) return it->second;
    if (dynamic_cast<wxSlider*>(ctrl))
        if (auto* box = dynamic_cast<wxStaticBox*>(ctrl->GetParent())) return utf8(box->GetLabelText());
    return utf8(wxControl::RemoveMnemonics(ctrl->GetLabel()));
}

// Null gives an empty text, which _speak then ignores, so the event handlers can pass a failed
// cast straight in. The flag before include_label tells whether there is a value: an empty text
// field still has one, while a list with no selected row does not.
std::string SettingsDialog::_describe_control(wxWindow* ctrl, bool include_label) const {
    if (!ctrl) return "";
    const std::string label = _get_label_for(ctrl);
    if (auto* list = dynamic_cast<wxListBox*>(ctrl)) {
        const bool selected = list->GetSelection() != wxNOT_FOUND;
        return describe_control(ControlKind::list_box, label,
                                selected ? utf8(list->GetStringSelection()) : "", selected, include_label);
    }
    if (auto* box = dynamic_cast<wxCheckBox*>(ctrl))
        return describe_control(ControlKind::check_box, label, check_box_value(box->GetValue()), true,
                                include_label);
    if (auto* slider = dynamic_cast<wxSlider*>(ctrl)) {
        // Scaling depends on the particular slider, not on its range, so a new slider that should
        // be spoken this way must also be added to scaled_sliders_.
        const bool scaled = std::find(scaled_sliders_.begin(), scaled_sliders_.end(), slider) !=
                            scaled_sliders_.end();
        return describe_control(ControlKind::slider, label, slider_value(slider->GetValue(), scaled),
                                true, include_label);
    }
    if (auto* choice = dynamic_cast<wxChoice*>(ctrl)) {
        const bool selected = choice->GetSelection() != wxNOT_FOUND;
        return describe_control(ControlKind::choice, label,
                                selected ? utf8(choice->GetStringSelection()) : "", selected,
                                include_label);
    }
    if (auto* text = dynamic_cast<wxTextCtrl*>(ctrl))
        return describe_control(ControlKind::text_field, label, utf8(text->GetValue()), true,
                                include_label);
    if (auto* button = dynamic_cast<wxButton*>(ctrl))
        return describe_control(ControlKind::button, utf8(button->GetLabelText()), "", false,
                                include_label);
    return describe_control(ControlKind::other, label, "", false, include_label);
}

// Skipping the event first lets the control do its own focus handling. The exchange clears the
// marker whichever control got the focus, so it can silence one event at most and never a later
// visit to the same control.
void SettingsDialog::_on_any_focus(wxFocusEvent& event) {
    event.Skip();
    auto* ctrl = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (std::exchange(_focus_announced, nullptr) == ctrl && ctrl) return;
    if (_suppress_focus_speech) return;
    _speak(_describe_control(ctrl, true));
}

// The marker is set before SetFocus because the focus event may arrive inside that call; set
// afterwards, it would miss that event and silence a later one.
void SettingsDialog::_focus_and_say(wxWindow* ctrl, const std::string& text) {
    _focus_announced = ctrl;
    ctrl->SetFocus();
    _speak(text);
}

void SettingsDialog::_on_any_changed(wxCommandEvent& event) {
    event.Skip();
    _speak(_describe_control(dynamic_cast<wxWindow*>(event.GetEventObject()), false));
}

void SettingsDialog::on_category_selected(wxCommandEvent& event) {
    const int index = event.GetSelection();
    // A list reports -1 when nothing is selected, and the cast to size_t is made only after that
    // case has been ruled out.
    if (index < 0 || static_cast<size_t>(index) >= book_->GetPageCount()) return;
    book_->ChangeSelection(static_cast<size_t>(index));
    category_list_->SetFocus();
    _speak(_describe_control(category_list_, false));
}

// Moves into the page at the first control that can take the keyboard, and leaves the focus where
// it is if there is none. The description is spoken directly, so it is heard even while focus
// speech is still suppressed.
void SettingsDialog::_focus_first_control_in_current_page() {
    wxWindow* page = book_->GetCurrentPage();
    if (!page) return;
    std::vector<wxWindow*> order;
    // Collects each window before its own children, depth first. On the program start page this
    // gives the static box and then the check boxes inside it; the box is passed over below and
    // the first check box gets the focus. The lambda receives itself as a parameter so that it can
    // recurse.
    auto walk = [&order](auto& self, wxWindow* window) -> void {
        for (wxWindow* child : window->GetChildren()) {
            order.push_back(child);
            self(self, child);
        }
    };
    walk(walk, page);
    for (wxWindow* window : order) {
        if (!window->IsShown() || !window->IsEnabled() || !window->AcceptsFocusFromKeyboard()) continue;
        if (dynamic_cast<wxStaticBox*>(window) || dynamic_cast<wxStaticText*>(window)) continue;
        window->SetFocus();
        _speak(_describe_control(window, true));
        return;
    }
}

bool SettingsDialog::_move_focus(bool forward) {
    // Controls on the other pages are registered too; IsShownOnScreen drops them, since it also
    // looks at whether the parents are shown.
    std::vector<wxWindow*> order;
    for (wxWindow* control : registered_)
        if (control->IsShownOnScreen() && control->IsEnabled()) order.push_back(control);
    wxWindow* focus = wxWindow::FindFocus();
    // The focus may sit on an inner window of a compound control, so its parents are followed
    // upwards until one is the registered control.
    auto at = std::find_if(order.begin(), order.end(), [focus](wxWindow* control) {
        for (wxWindow* w = focus; w; w = w->GetParent())
            if (w == control) return true;
        return false;
    });
    // False lets the Tab key go on to the toolkit's own navigation instead of being lost.
    if (order.empty() || at == order.end()) return false;
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    // Moves round in a ring. With 5 controls, forward from index 4 gives (4 + 1) % 5 = 0 and back
    // from index 0 gives (0 + 4) % 5 = 4; adding count - 1 in place of subtracting 1 keeps the
    // remainder from going negative.
    const std::ptrdiff_t next = ((at - order.begin()) + (forward ? 1 : count - 1)) % count;
    order[static_cast<std::size_t>(next)]->SetFocus();
    return true;
}

// Enter is not skipped, so the list does not act on it as well; arrows, letters and other keys
// pass on to the list.
void SettingsDialog::_on_category_key_down(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        _focus_first_control_in_current_page();
        return;
    }
    event.Skip();
}

void SettingsDialog::_on_char_hook(wxKeyEvent& event) {
    // The hook sees a key before the focused control does. A focus change caused by this key is a
    // new move by the user and must be spoken, so a marker left from _focus_and_say is dropped
    // here.
    _focus_announced = nullptr;
    const int key = event.GetKeyCode();
    // The key is not used up: it reaches Skip below, so combinations that begin with Ctrl still
    // work, though pressing Ctrl for them stops speech too.
    if (key == WXK_CONTROL) {
        try {
            if (links_.tts_interrupt_event) links_.tts_interrupt_event->set();
            if (links_.tts_queue) links_.tts_queue->put(SpeechRequest::interrupt());
        } catch (...) {
        }
    }
    // Tab walks the registered controls that are on screen, in their order: GTK's own order
    // would stop on the drop-downs' inner arrow buttons and in the sliders' boxes, which
    // cannot be announced.
    if (key == WXK_TAB && !event.ControlDown() && !event.AltDown() && _move_focus(!event.ShiftDown()))
        return;
    event.Skip();
}

// Suppression ends before the focus is set. The constructor has already focused the list silently,
// and focusing it again may raise no event, so the description is sent explicitly and not left to
// the focus handler.
void SettingsDialog::announce_and_select_first_item() {
    _suppress_focus_speech = false;
    category_list_->SetFocus();
    const std::string description = _describe_control(category_list_, true);
    if (links_.tts_queue) {
        try {
            links_.tts_queue->put(SpeechRequest::speak_purge(description));
        } catch (...) {
        }
    } else {
        _speak(description);
    }
}

// --- Profiles ------------------------------------------------------------------------------

void SettingsDialog::_on_profiles_selection_changed(wxCommandEvent& event) {
    event.Skip();
    const int index = event.GetSelection();
    const auto profiles = settings_profiles();
    if (index >= 0 && static_cast<size_t>(index) < profiles.size())
        _speak(_(profiles[static_cast<size_t>(index)].label));
}

// The order matters: edits go into the form first, the profile then overwrites the keys it covers,
// and the result returns to the controls. Without the first step the reload would put back old
// values over unsaved edits. Cancel still discards the profile with everything else.
void SettingsDialog::_on_activate_profile(wxCommandEvent&) {
    const int index = list_profiles_->GetSelection();
    const auto profiles = settings_profiles();
    if (index < 0 || static_cast<size_t>(index) >= profiles.size()) return;
    const SettingsProfile& profile = profiles[static_cast<size_t>(index)];
    controls_to_form();
    form_.apply_profile(profile.key);
    // Set from the program: no change is announced, only the notice.
    load_initial_settings();
    _show_toast(format_message(_("%s set."), {_(profile.label)}));
}

// Starting a running timer restarts it, so a second notice 2000 ms after the first stays for its
// own full 3000 ms and is not cut off after 1000.
void SettingsDialog::_show_toast(const std::string& text) {
    _speak(text);
    info_bar_->ShowMessage(wx(text), wxICON_INFORMATION);
    dismiss_timer_.StartOnce(kToastMs);
}

// --- The two page buttons ------------------------------------------------------------------

void SettingsDialog::on_test_voice(wxCommandEvent&) {
    // The values come from the controls, not from the form, so the test uses what is set on the
    // page now, before OK. A missing slider falls back to the key's default, and no selected voice
    // gives an empty name.
    auto* voices = dynamic_cast<wxChoice*>(control_for(setting::voice_name.key()));
    auto slider = [this](IntSetting key) {
        auto* control = dynamic_cast<wxSlider*>(control_for(key.key()));
        return control ? control->GetValue() : key.info().default_int;
    };
    VoiceSettings values;
    values.voice_name = voices && voices->GetSelection() != wxNOT_FOUND
                            ? utf8(voices->GetStringSelection())
                            : std::string();
    values.voice_pitch = slider(setting::voice_pitch);
    values.voice_rate = slider(setting::voice_rate);
    values.voice_volume = slider(setting::voice_volume);
    if (links_.test_voice) links_.test_voice(values, _("This is the test of voice settings."));
}

// The chooser lives on this function's stack, and ShowModal runs a nested event loop, so a call
// posted from the waiting thread can reach the chooser while this function is still inside it.
void SettingsDialog::on_select_folder(wxCommandEvent& event) {
    const std::string title = _("Select programs folder");
    AccessibleDirDialog chooser(this, title, utf8(txt_programs_folder_->GetValue()), links_.tts_queue,
                                links_.tts_interrupt_event, links_.sound_queue, links_.drives);
    // The chooser is told when its title has been heard; a chooser closed before that is
    // not reached.
    auto chooser_alive = std::make_shared<AccessibleDirDialog*>(&chooser);
    if (links_.tts_queue) {
        // The event is shared between the speech request and the waiting thread, so it stays valid
        // for whichever of them finishes last.
        auto heard = std::make_shared<Event>();
        try {
            links_.tts_queue->put(SpeechRequest::speak_blocking(title, 56, heard));
            std::weak_ptr<AccessibleDirDialog*> token = chooser_alive;
            // Waiting on the GUI thread would freeze the chooser, so a detached thread waits. It
            // holds the event and a weak token, never the dialog, and posts back because windows
            // may be used on the GUI thread alone. The token is also tested there, the same thread
            // that clears it, so the chooser cannot go between the test and the call.
            std::thread([heard, token] {
                heard->wait();
                post_to_gui([token] {
                    if (auto alive = token.lock(); alive && *alive) (*alive)->announce_and_select_first_item();
                });
            }).detach();
        } catch (...) {
        }
    }
    // Returns once the chooser has closed. The token is cleared straight after, while the chooser
    // object still exists, so a title heard later finds null.
    const int result = chooser.ShowModal();
    *chooser_alive = nullptr;
    if (result == wxID_OK) {
        // SetValue raises the text event, so _on_any_changed speaks the new path before the full
        // description is given. The form takes the path at the next controls_to_form.
        txt_programs_folder_->SetValue(wx(chooser.get_path()));
        _focus_and_say(txt_programs_folder_, _describe_control(txt_programs_folder_, true));
        return;
    }
    // After a cancelled choice the focus returns to the button that opened the chooser, and
    // "Cancelled" is spoken in place of the button's own description.
    if (auto* button = dynamic_cast<wxWindow*>(event.GetEventObject()))
        _focus_and_say(button, _("Cancelled"));
}

}  // namespace vornix
