// The error box for a user who does not see the screen, and bringing a window to the front.
// Both are called on the GUI thread only.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "common/event.h"
#include "common/requests.h"

class wxTopLevelWindow;
class wxWindow;

namespace vornix {

// What lends its speech to the error box: the application's services, and the windows that
// speak for themselves. The box asks for the queue and the event each time it speaks or
// stops speech, so an owner that has shut its speech down answers null and the box is silent.
class SpeechOwner {
  public:
    virtual ~SpeechOwner() = default;
    // The speech queue, or null when there is none.
    virtual SpeechQueue* owner_tts_queue() = 0;
    // The speech interrupt event, or null.
    virtual Event* owner_tts_interrupt_event() = 0;
};

// The longest time a box waits for its announcement before it appears.
inline constexpr std::chrono::milliseconds ERROR_ANNOUNCE_TIMEOUT{2000};

// Called on the GUI thread once the box has been closed.
using ErrorBoxClosed = std::function<void()>;

// Shows an error box without blocking the GUI thread:
//  1. speaks title + ". " + message + ". " + "Press Enter." (translated) as blocking speech at
//     pitch 56, through `speech` when it lends a queue; a message ending in a full stop is
//     followed by a blank only;
//  2. once that has been spoken, or after ERROR_ANNOUNCE_TIMEOUT, whichever comes first,
//     shows a modal box (message, caption `title`, OK) over `owner` (or over no window once
//     `owner` has been destroyed);
//  3. when the box has been closed, stops any speech still going (the interrupt event, then
//     "INTERRUPT") and calls `on_closed`.
// `title` none means the translation of "Error". Boxes asked for while another one is being
// announced or shown wait their turn, so each is heard whole and answered in order.
// Returns at once. `speech` must outlive the box, or be `owner` itself.
void show_accessible_error(wxWindow* owner, SpeechOwner* speech, const std::string& message,
                           const std::optional<std::string>& title = std::nullopt,
                           ErrorBoxClosed on_closed = {});

// A notice in the same way and the same turn: the information icon, spoken as title + ": " +
// message + " " + "Press Enter.", shown once heard or after `announce_timeout`.
void show_accessible_info(wxWindow* owner, SpeechOwner* speech, const std::string& message,
                          const std::string& title, std::chrono::milliseconds announce_timeout,
                          ErrorBoxClosed on_closed = {});

// The same with the speech of `owner` when it is a SpeechOwner; silent otherwise.
void show_accessible_error(wxWindow* owner, const std::string& message,
                           const std::optional<std::string>& title = std::nullopt,
                           ErrorBoxClosed on_closed = {});

// Whether a box of the two above is being announced, is shown or waits for its turn.
bool accessible_box_pending();

// Brings a top-level window to the front and gives it the keyboard focus: restored when
// minimised, raised, and marked for the user's attention when the window manager keeps it
// behind another window.
void bring_to_front_safely(wxTopLevelWindow* frame);

}  // namespace vornix
