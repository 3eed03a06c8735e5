// What a dialog asks of the application, so that dialogs never reach into app/: the
// application's services and the main window implement these interfaces, and a dialog's
// test implements them with fakes.
#pragma once

#include <optional>
#include <string>

#include "common/settings_table.h"
#include "dialogs/error_box.h"

namespace vornix {

// Its speech (SpeechOwner) serves the dialog's error boxes as well.
class DialogServices : public SpeechOwner {
  public:
    // Immediate speech that cuts off whatever is being said; nothing for an empty text.
    // Safe from any thread.
    virtual void speak(const std::optional<std::string>& text) = 0;
    // A status message heard to its end; nobody waits for it. Safe from any thread.
    virtual void announce(const std::string& text, double pitch = 56) = 0;

    // The settings in force (GUI thread): a dialog reads and changes them through the typed
    // handles of common/settings_table.h, then saves them (a failure is reported to the user
    // by the application; the result says whether the file was written) and applies them to
    // the workers.
    virtual Settings& settings() = 0;
    virtual bool save_settings() = 0;
    virtual void apply_settings() = 0;

    // The code of the interface language in force.
    virtual std::string language() const = 0;
};

// The echo of a character typed into a dialog's text field, by the key echo mode in force:
// the character spoken, or the cue of its kind, and in word echo the word a space ends. The
// main window implements it, as the owner of the key echo mode. GUI thread.
class KeyEchoService {
public:
    virtual ~KeyEchoService() = default;
    virtual void echo_typed_character(char32_t c) = 0;
};

}  // namespace vornix
