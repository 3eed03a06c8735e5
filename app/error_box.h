// The error box for a user who does not see the screen, and bringing the main window to
// the front. Both run on the GUI thread only.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "common/event.h"
#include "common/requests.h"

class wxTopLevelWindow;
class wxWindow;

namespace vornix {

// What a window lends to the error box for its speech. The main window and the spoken
// dialogs implement it; a window without it gets a silent box.
class SpeechOwner {
public:
    virtual ~SpeechOwner() = default;
    // The speech queue, or null when the window has none.
    virtual SpeechQueue* owner_tts_queue() = 0;
    // The speech interrupt event, or null.
    virtual Event* owner_tts_interrupt_event() = 0;
};

// The longest time the box waits for its announcement before it appears.
inline constexpr std::chrono::milliseconds ERROR_ANNOUNCE_TIMEOUT{2000};

// Speaks title + ". " + message + ". " + "Press Enter." (translated) as blocking speech at
// pitch 56 and waits for it at most ERROR_ANNOUNCE_TIMEOUT, then shows a modal error box
// (message, caption `title`, OK) owned by `owner`, and when it has been closed stops any
// speech still going (the interrupt event, then "INTERRUPT"). `title` none means the
// translation of "Error". The speech steps are left out for an owner that is not a
// SpeechOwner (or lends no queue or event). Returns when the box has been closed.
void show_accessible_error(wxWindow* owner, const std::string& message,
                           const std::optional<std::string>& title = std::nullopt);

// The same with the queue and the event named directly (either may be null).
void show_accessible_error(wxWindow* owner, SpeechQueue* tts_queue, Event* tts_interrupt_event,
                           const std::string& message,
                           const std::optional<std::string>& title = std::nullopt);

// Brings a top-level window to the front and gives it the keyboard focus: restored when
// minimised, raised, and marked for the user's attention when the window manager keeps it
// behind another window.
void bring_to_front_safely(wxTopLevelWindow* frame);

}  // namespace vornix
