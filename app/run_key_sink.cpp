#include "app/run_key_sink.h"

#include <wx/event.h>

namespace vornix {

RunKeySink::RunKeySink(wxWindow* parent, std::function<void(wxKeyEvent&)> on_key_down)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(1, 1), wxWANTS_CHARS | wxBORDER_NONE),
      on_key_down_(std::move(on_key_down)) {
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (on_key_down_)
            on_key_down_(event);
        else
            event.Skip();
    });
}

}  // namespace vornix
