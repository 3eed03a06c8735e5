/*
 * Passes the sink's key events to the owner's handlers, and lets an event go on when its handler
 * is empty.
 */
#include "app/run_key_sink.h"

#include <wx/event.h>

namespace vornix {

RunKeySink::RunKeySink(wxWindow* parent, Handlers handlers)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(1, 1), wxWANTS_CHARS | wxBORDER_NONE),
      handlers_(std::move(handlers)) {
    // Captures the std::function by reference, so pass only members of handlers_, which live as
    // long as the sink; a temporary would dangle.
    auto forward = [](const std::function<void(wxKeyEvent&)>& handler) {
        return [&handler](wxKeyEvent& event) {
            if (handler)
                handler(event);
            else
                event.Skip();
        };
    };
    Bind(wxEVT_KEY_DOWN, forward(handlers_.on_key_down));
    Bind(wxEVT_KEY_UP, forward(handlers_.on_key_up));
    Bind(wxEVT_CHAR, forward(handlers_.on_char));
}

}  // namespace vornix
