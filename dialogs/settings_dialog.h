// The spoken settings dialog: six categories on the left, the selected category's page on
// the right, an information bar for short notices, OK and Cancel. It edits a SettingsForm
// (settings_form.h) made from a copy of the caller's settings; nothing reaches the caller
// before OK. Every control is spoken: its label and value when it gets the focus, the new
// value alone when it changes; Ctrl alone stops speech; Enter in the category list goes into
// the page. Focus speech is silent until announce_and_select_first_item, which the opener
// calls once the dialog's title has been spoken.
//
// Threads: GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/event.h"
#include "common/requests.h"
#include "dialogs/drive_list.h"
#include "dialogs/error_box.h"
#include "dialogs/settings_form.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxInfoBar;
class wxListBox;
class wxSimplebook;
class wxSlider;
class wxTextCtrl;

namespace vornix {

// What the dialog reaches of its owner; each part may be missing.
struct SettingsDialogLinks {
    SpeechQueue* tts_queue = nullptr;       // none: the dialog's own requests are not made
    Event* tts_interrupt_event = nullptr;   // none: Ctrl only puts INTERRUPT
    SoundQueue* sound_queue = nullptr;      // the folder chooser's boundary tone
    // Immediate speech that cuts off what is being said; none: `_speak` is silent.
    std::function<void(const std::string&)> speak;
    // The voice test: speaks the text once with the values; none: the button does nothing.
    std::function<void(const VoiceSettings&, const std::string&)> test_voice;
    // The drives the folder chooser lists.
    DriveSource drives = system_drive_source();
};

class SettingsDialog : public wxDialog, public SpeechOwner {
public:
    SettingsDialog(wxWindow* parent, const Settings& settings,
                   std::vector<std::string> available_voices, SettingsDialogLinks links);
    ~SettingsDialog() override;

    // Focus speech on, the category list focused and spoken ("Categories: General").
    void announce_and_select_first_item();
    // After OK: the caller's settings with the edited keys written back.
    const Settings& get_settings() const { return result_; }
    // Whether OK gave the language-change notice.
    bool language_changed() const { return language_changed_; }

    const SettingsForm& form() const { return form_; }
    // The controls, for the opener's and the tests' use.
    wxListBox* category_list() const { return category_list_; }
    wxSimplebook* book() const { return book_; }
    wxInfoBar* info_bar() const { return info_bar_; }
    wxWindow* control_for(std::string_view settings_key) const;
    wxListBox* profile_list() const { return list_profiles_; }
    wxButton* test_voice_button() const { return btn_test_voice_; }
    wxButton* select_folder_button() const { return btn_select_folder_; }
    wxButton* activate_profile_button() const { return btn_activate_profile_; }

    // The spoken description of a control: its label and value, or the value alone.
    std::string _describe_control(wxWindow* ctrl, bool include_label = true) const;

    // SpeechOwner: the error boxes over the dialog speak through the owner's queue.
    SpeechQueue* owner_tts_queue() override { return links_.tts_queue; }
    Event* owner_tts_interrupt_event() override { return links_.tts_interrupt_event; }

private:
    // One control bound to one settings key: the form's value into the control, and back.
    struct Binding {
        wxWindow* control;
        std::string key;
        std::function<void()> to_control;
        std::function<void()> to_form;
    };

    void _create_general_panel();
    void _create_voice_panel();
    void _create_sounds_panel();
    void _create_storage_panel();
    void _create_program_start_panel();
    void _create_profile_panel();
    wxWindow* add_page(SettingsCategory category);

    // The controls of one kind, bound to their key and registered for speech.
    wxCheckBox* add_check_box(wxWindow* parent, wxSizer* sizer, BoolSetting key, const char* text);
    // `text` is the static text above the choice, `label` its spoken name.
    wxChoice* add_choice(wxWindow* parent, wxSizer* sizer, TextSetting key, const char* text,
                         const char* label);
    wxSlider* add_slider(wxWindow* page, wxSizer* sizer, IntSetting key, const char* title);

    void _register_a11y(wxWindow* ctrl, const std::optional<std::string>& label = std::nullopt);
    std::string _get_label_for(wxWindow* ctrl) const;
    void _speak(const std::string& text);
    void load_initial_settings();
    void controls_to_form();

    void _on_any_focus(wxFocusEvent& event);
    void _on_any_changed(wxCommandEvent& event);
    void on_category_selected(wxCommandEvent& event);
    void _on_category_key_down(wxKeyEvent& event);
    // Tab and Shift+Tab: the focus to the next or previous registered control on screen;
    // false when the focus is on none of them.
    bool _move_focus(bool forward);
    void _focus_first_control_in_current_page();
    // Gives `ctrl` the focus and says `text` for it, once: the focus that GTK reports for it
    // later (after a chooser over this dialog has gone, once the dialog is active again) is
    // not announced over `text`.
    void _focus_and_say(wxWindow* ctrl, const std::string& text);
    void _on_char_hook(wxKeyEvent& event);
    void on_ok(wxCommandEvent& event);
    void on_cancel();
    void _on_profiles_selection_changed(wxCommandEvent& event);
    void _on_activate_profile(wxCommandEvent& event);
    void _show_toast(const std::string& text);
    void on_test_voice(wxCommandEvent& event);
    void on_select_folder(wxCommandEvent& event);

    Settings settings_;  // the copy the dialog was opened with
    SettingsForm form_;
    SettingsDialogLinks links_;
    Settings result_;
    bool language_changed_ = false;
    // Set while OK waits for the language notice to be closed: the dialog ends then.
    bool confirming_ = false;
    bool _suppress_focus_speech = true;
    // The control that _focus_and_say announced, until its focus is reported, another control
    // gets the focus or a key is pressed.
    wxWindow* _focus_announced = nullptr;
    std::map<wxWindow*, std::string> _a11y_labels;
    std::vector<wxWindow*> registered_;  // in registration order, which is the Tab order
    std::vector<Binding> bindings_;
    std::vector<wxSlider*> scaled_sliders_;  // spoken as 0 to 100 in steps of 5

    wxListBox* category_list_ = nullptr;
    wxSimplebook* book_ = nullptr;
    wxInfoBar* info_bar_ = nullptr;
    wxTextCtrl* txt_programs_folder_ = nullptr;
    wxListBox* list_profiles_ = nullptr;
    wxButton* btn_test_voice_ = nullptr;
    wxButton* btn_select_folder_ = nullptr;
    wxButton* btn_activate_profile_ = nullptr;
    // Owned by the dialog, so a dismissal due after it has gone never runs.
    wxTimer dismiss_timer_;
    // Cleared when the dialog goes: a folder chooser's title waiter then finds nothing.
    std::shared_ptr<SettingsDialog*> alive_;
};

}  // namespace vornix
