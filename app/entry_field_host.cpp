// The main window as the host of the spoken entry field of its dialogs: the field's speech,
// cues, echo, toggles and braille chords are the window's own.
//
// GUI thread only.
#include <wx/window.h>

#include "app/language_files.h"
#include "app/my_frame.h"
#include "common/gui_post.h"
#include "common/text.h"

namespace vornix {

// Forwards each call to the window, so dialog fields share its key echo and braille state with the
// editor. braille_ and program_keys_ are used unchecked, so _build_owners must have run before a
// field calls the methods that need them.
class MyFrame::EntryHost : public EntryFieldHost {
public:
    explicit EntryHost(MyFrame& frame) : frame_(frame) {}

    void speak(const std::string& text) override { frame_.speak(text); }
    void speak_then(const std::string& text, std::function<void()> on_done) override {
        frame_._speak_nonblocking_with_done(text, std::move(on_done));
    }
    void speak_after(std::chrono::milliseconds delay, const std::string& text) override {
        // The window may be gone when the delay ends. The weak pointer then fails to lock and the
        // text is dropped. The text is captured by copy because the caller's string may no longer
        // exist by then.
        std::weak_ptr<MyFrame*> token = frame_.alive_;
        post_to_gui_later(delay, [token, text] {
            if (auto self = token.lock()) (*self)->speak(text);
        });
    }
    void put_sound(SoundRequest request) override { frame_._put_sound(std::move(request)); }
    void interrupt_speech() override { frame_.program_keys_->interrupt_speech_soon(); }
    void toggle_braille_keyboard() override { frame_.braille_->toggle(); }
    void toggle_key_echo() override { frame_.toggle_key_echo(); }
    KeyEchoMode key_echo_mode() const override { return frame_.key_echo.mode(); }
    std::string spoken_form(char32_t c) const override {
        return spoken_char(frame_.pronunciation_map, c);
    }
    void echo_typed_character(char32_t c) override { frame_._process_char_echo(c); }
    void forget_typed_word() override { frame_.key_echo.forget_word(); }
    bool braille_active() override { return frame_.braille_->active(); }
    bool is_braille_key(int key_code) const override { return frame_.braille_->is_table_key(key_code); }
    std::optional<std::u32string> process_chord(const std::set<int>& key_codes) override {
        return frame_.braille_->process_chord(key_codes);
    }
    void reset_braille_prefix() override { frame_.braille_->reset_prefix(); }
    BrailleKeyState& braille_keys() override { return frame_.braille_->key_state(); }

private:
    MyFrame& frame_;
};

EntryFieldHost& MyFrame::entry_field_host() {
    // Built on the first request and kept, so later dialogs get the same host. The reference stays
    // valid only while the window holds it.
    if (!entry_host_) entry_host_ = std::make_unique<EntryHost>(*this);
    return *entry_host_;
}

}  // namespace vornix
