// The output area's text control behind OutputConsole::Display: the console's text rules
// applied to a read-only wxTextCtrl. GUI thread only.
#pragma once

#include <functional>

#include "app/output_console.h"

class wxTextCtrl;

namespace vornix {

class OutputAreaView : public OutputConsole::Display {
public:
    // `after_positioned_write` runs after every positioned write (the window re-copies the
    // area to the virtual screen while that is shown); it may be empty.
    explicit OutputAreaView(wxTextCtrl* output_text, std::function<void()> after_positioned_write = {});

    void simple_append(const std::string& text) override;
    void insert_text_at_position(const std::string& text, int row, int col) override;
    void clear() override;

private:
    wxTextCtrl* output_text_;
    std::function<void()> after_positioned_write_;
};

}  // namespace vornix
