// The spoken read-only text viewer: a modal dialog with one multi-line text control and a
// Close button. It shows a text it is handed (a help page) or one it downloads over HTTPS
// (a catalogue program's instructions, decoded as a text of the machine). Its lines are the
// rows the window wraps a paragraph into, as in the program editor. Moving the caret is
// spoken and sounded, Shift selections are spoken by what changed, Space reads the text
// aloud line by line from the caret, Ctrl+C copies with a spoken confirmation, Escape closes.
//
// Threads: GUI thread only. Every call it posts or delays, and the download's result, does
// nothing once the dialog has been destroyed; the download itself is not stopped.
#pragma once

#include <wx/dialog.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/event.h"
#include "common/requests.h"
#include "dialogs/display_rows.h"

class wxTextCtrl;

namespace vornix {

// One character (UTF-8) to the text spoken for it.
using CharacterNames = std::unordered_map<std::string, std::string>;

class TextViewerDialog : public wxDialog {
public:
    struct Options {
        // Downloaded when no text is given: an HTTPS address, or one relative to
        // `base_url_prefix`; addresses that would leave HTTPS or that folder are refused.
        std::optional<std::string> text_url;
        // BASE_URL_PREFIX: the HTTPS folder of the server's programs, ending in "/".
        std::string base_url_prefix;
        CharacterNames pronunciation_map;
        // Reading aloud starts as soon as the text is shown.
        bool auto_read = false;
        // The text to show (an empty one included); nothing is downloaded then.
        std::optional<std::string> text_content;
        // The caret starts on the first line equal to it.
        std::optional<std::string> search_heading;
    };

    TextViewerDialog(wxWindow* parent, const std::string& title, SpeechQueue& tts_queue,
                     Event& tts_interrupt_event, SoundQueue& sound_queue, Options options);
    ~TextViewerDialog() override;

    wxTextCtrl* text_ctrl() const { return text_ctrl_; }
    // Whether continuous reading is on.
    bool reading() const { return _reading; }
    // Whether the text has been shown (once; a download may still be running before).
    bool text_shown() const { return text_shown_; }

private:
    // Cues and speech; none waits.
    void speak(const std::string& text);
    void _edge_lr();
    void _edge_ud();
    void _newline_sound();
    void _selection_sound();

    void _load_text_async();
    void _set_text(const std::string& text);
    void _announce_char();
    void _announce_word();
    void _announce_line();
    void _check_home();
    void _check_end();
    void _handle_selection_change();

    void _start_reading(std::optional<long> start_line = std::nullopt);
    void _stop_reading();
    void _read_next_line();

    void _on_key_down(wxKeyEvent& event);
    void _copy_selection();
    void _close();

    // Runs `call` on the GUI thread later, or after `delay_ms`, while the dialog lives.
    void _post(std::function<void(TextViewerDialog&)> call, int delay_ms = 0);
    // The spoken form of one character: its name, else itself.
    std::string _spoken_char(const std::string& character) const;
    // The control's whole text as code points (positions index it directly).
    std::u32string _value() const;
    // Lines: the display rows the control wraps the text into (dialogs/display_rows.h).
    std::optional<long> _caret_line() const;
    std::vector<DisplayRowSpan> _lines() const;
    long _line_count() const;
    // Line `number`; none past the last.
    std::optional<DisplayRowSpan> _line(long number) const;

    SpeechQueue& tts_queue_;
    Event& tts_interrupt_event_;
    SoundQueue& sound_queue_;
    Options options_;
    long last_selection_from = -1;
    long last_selection_to = -1;
    bool _reading = false;
    long _reading_line = 0;
    // Counts the readings started, so a late completion of a stopped one is told apart.
    unsigned long reading_generation_ = 0;
    bool text_shown_ = false;
    wxTextCtrl* text_ctrl_ = nullptr;
    std::shared_ptr<TextViewerDialog*> alive_;
};

}  // namespace vornix
