/*
 * Runs a read-only text window in which caret moves, selections and whole lines are spoken or
 * marked by sounds. Loading is posted from the constructor and ends in the one call that fills the
 * control, places the caret and speaks the first line or starts reading. The key handler decides
 * whether the control gets a key at all, and announcements are posted so that they see the caret
 * after the control has moved it. Continuous reading is a chain in which the end of one spoken
 * line asks for the next. Posted and asynchronous calls hold a weak token to the dialog and do
 * nothing once it has gone.
 */
#include "dialogs/text_viewer_dialog.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "common/format.h"
#include "common/gui_post.h"
#include "common/text.h"
#include "dialogs/display_rows.h"
#include "dialogs/text_decoding.h"
#include "net/https_client.h"
#include "net/outside_address.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

// A text needs more than 100 characters to be counted rather than spoken.
constexpr std::size_t SPOKEN_TEXT_LIMIT = 100;
// The download of a text, from its start to its last byte.
constexpr std::chrono::seconds DOWNLOAD_TIMEOUT{15};

const ToneParams LINE_BREAK_TONE{{123.0, 155.0, 185.0}, 150.0, 2};
const ToneParams SELECTION_TONE{{200.0}, 50.0, 5};

wxString to_wx(const std::string& utf8) {
    const std::u32string text = utf8_to_u32(utf8);
    return wxString(std::wstring(text.begin(), text.end()));
}

std::u32string to_u32(const wxString& text) {
    const std::wstring wide = text.ToStdWstring();
    return std::u32string(wide.begin(), wide.end());
}


// Works on its own copy. With `front`, "\r\nHELP\r\n" gives "HELP"; without it, "\r\nHELP". A text
// of line ends alone gives an empty one.
std::u32string strip_line_ends(std::u32string text, bool front) {
    while (!text.empty() && (text.back() == U'\r' || text.back() == U'\n')) text.pop_back();
    if (front) {
        const auto first = text.find_first_not_of(U"\r\n");
        text.erase(0, first == std::u32string::npos ? text.size() : first);
    }
    return text;
}

bool is_line_break(char32_t c) { return c == U'\r' || c == U'\n'; }
bool is_word_separator(char32_t c) { return c == U' ' || c == U'\t' || is_line_break(c); }

// The keys that stop a reading and, without Shift, forget the recorded selection. Each of them
// also has a case in the switch that ends the key handler, so a key added here needs one there.
bool is_navigation_key(int code) {
    switch (code) {
        case WXK_LEFT: case WXK_RIGHT: case WXK_UP: case WXK_DOWN:
        case WXK_HOME: case WXK_END: case WXK_PAGEUP: case WXK_PAGEDOWN:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The shared pointer made here is the token behind each delayed call. The dialog holds the lasting
// reference and the calls hold weak ones, so storing a strong copy elsewhere would defeat the
// check for a destroyed dialog.
TextViewerDialog::TextViewerDialog(wxWindow* parent, const std::string& title,
                                   SpeechQueue& tts_queue, Event& tts_interrupt_event,
                                   SoundQueue& sound_queue, Options options)
    : wxDialog(parent, wxID_ANY, to_wx(title), wxDefaultPosition, wxSize(700, 500)),
      tts_queue_(tts_queue),
      tts_interrupt_event_(tts_interrupt_event),
      sound_queue_(sound_queue),
      options_(std::move(options)),
      alive_(std::make_shared<TextViewerDialog*>(this)) {
    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    text_ctrl_ = new wxTextCtrl(panel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_NOHIDESEL);
    sizer->Add(text_ctrl_, 1, wxEXPAND | wxALL, 10);
    auto* close = new wxButton(panel, wxID_ANY, to_wx(_("Close")));
    sizer->Add(close, 0, wxALIGN_CENTER | wxBOTTOM, 10);
    panel->SetSizer(sizer);
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { _close(); });
    // Bound to the control itself, so a key reaches the control's own handling only when the
    // handler calls Skip.
    text_ctrl_->Bind(wxEVT_KEY_DOWN, &TextViewerDialog::_on_key_down, this);
    // The window's close box takes the same path as the button and Escape, so a running reading is
    // stopped first.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { _close(); });
    // Escape belongs to the key handler, which stops reading before it closes.
    SetEscapeId(wxID_NONE);
    CentreOnParent();
    // Keys reach the handler while the text is still loading, never the Close button.
    text_ctrl_->SetFocus();
    // Posted rather than called, so that the constructor is finished before any text is set or
    // spoken.
    _post([](TextViewerDialog& self) { self._load_text_async(); });
}

// The token expires before the members and child windows are destroyed, so a call that arrives
// later cannot reach a half-destroyed dialog.
TextViewerDialog::~TextViewerDialog() { alive_.reset(); }

void TextViewerDialog::_post(std::function<void(TextViewerDialog&)> call, int delay_ms) {
    std::weak_ptr<TextViewerDialog*> token = alive_;
    GuiCall guarded = [token, call = std::move(call)] {
        // The lock keeps the pointer's cell alive, not the dialog. The test is therefore
        // meaningful only on the GUI thread, where the destructor runs too.
        if (auto self = token.lock()) call(**self);
    };
    // The delayed post gets a copy, so `guarded` is still whole when that post reports failure.
    // The call is then posted without a delay instead of being lost.
    if (delay_ms <= 0 || !post_to_gui_later(std::chrono::milliseconds(delay_ms), guarded))
        post_to_gui(std::move(guarded));
}

// ---------------------------------------------------------------------------------------
// Cues

void TextViewerDialog::speak(const std::string& text) {
    tts_queue_.put(SpeechRequest::speak_purge(text));
}

// Two clicks for an edge met sideways or at the end of the text; the edge above or below gets one
// click with another argument.
void TextViewerDialog::_edge_lr() {
    sound_queue_.put(SoundRequest::interface_click(2));
    sound_queue_.put(SoundRequest::interface_click(2));
}

void TextViewerDialog::_edge_ud() { sound_queue_.put(SoundRequest::interface_click(1)); }

void TextViewerDialog::_newline_sound() { sound_queue_.put(SoundRequest::sound(LINE_BREAK_TONE)); }

void TextViewerDialog::_selection_sound() { sound_queue_.put(SoundRequest::sound(SELECTION_TONE)); }

// The lookup takes the exact UTF-8 text, so upper and lower case are separate entries.
std::string TextViewerDialog::_spoken_char(const std::string& character) const {
    const auto it = options_.pronunciation_map.find(character);
    return it != options_.pronunciation_map.end() ? it->second : character;
}

std::u32string TextViewerDialog::_value() const { return to_u32(text_ctrl_->GetValue()); }

// Lines are the display rows the control wraps the text into, which Up and Down move by;
// the control's own line calls count paragraphs. Without the rows of the text view, the
// control's lines serve.
std::optional<long> TextViewerDialog::_caret_line() const {
    const long caret = text_ctrl_->GetInsertionPoint();
    if (const std::optional<DisplayRow> row = display_row_at(text_ctrl_, caret)) return row->row;
    long column = 0, line = 0;
    if (!text_ctrl_->PositionToXY(caret, &column, &line)) return std::nullopt;
    return line;
}

std::vector<DisplayRowSpan> TextViewerDialog::_lines() const {
    // Worked out afresh on each call, because the rows change with the width of the window. A
    // caller that needs several lines should take the list once, as the heading search does.
    if (std::optional<std::vector<DisplayRowSpan>> rows = display_rows(text_ctrl_)) return *rows;
    std::vector<DisplayRowSpan> lines;
    // XYToPosition gives -1 for a position it cannot find; the max turns that into the start of
    // the text.
    for (int line = 0; line < text_ctrl_->GetNumberOfLines(); ++line)
        lines.push_back({std::max(0L, text_ctrl_->XYToPosition(0, line)),
                         strip_line_ends(to_u32(text_ctrl_->GetLineText(line)), false)});
    return lines;
}

long TextViewerDialog::_line_count() const { return static_cast<long>(_lines().size()); }

std::optional<DisplayRowSpan> TextViewerDialog::_line(long number) const {
    const std::vector<DisplayRowSpan> lines = _lines();
    // A negative number gives none as well. Reading relies on the empty result past the last line
    // to know that it has finished.
    if (number < 0 || number >= static_cast<long>(lines.size())) return std::nullopt;
    return lines[number];
}

// ---------------------------------------------------------------------------------------
// Loading and showing

void TextViewerDialog::_load_text_async() {
    // Text that was handed over takes precedence over an address and is shown as it is, without
    // decoding or newline repair.
    if (options_.text_content) {
        _post([text = *options_.text_content](TextViewerDialog& self) { self._set_text(text); });
        return;
    }
    const auto url = resolve_outside_address(options_.text_url.value_or(""), options_.base_url_prefix);
    if (!url) {
        // Only HTTPS, and nothing outside the programs folder for a relative address.
        const std::string error = format_message(_("Error loading file: %s"),
                                                 {_("The address may not be opened.")});
        // A refusal is shown as the text of the window, so it is spoken like any other text.
        _post([error](TextViewerDialog& self) { self._set_text(error); });
        return;
    }
    HttpsRequest request;
    request.url = *url;
    request.kind = ResponseKind::text;
    request.timeout = DOWNLOAD_TIMEOUT;
    std::weak_ptr<TextViewerDialog*> token = alive_;
    // The callback holds the token, not `this`, because the download may outlast the dialog. It
    // changes the control directly, so it has to arrive on the GUI thread. Decoding comes before
    // newline repair: in UTF-16 a CR is two bytes, which a search through the raw bytes would not
    // treat as one character.
    https_fetch_async(std::move(request), [token](HttpsResponse response) {
        auto self = token.lock();
        if (!self) return;  // the viewer has gone: the text is dropped
        (*self)->_set_text(response.ok()
                               ? _fix_newlines(_detect_and_decode_text(response.body))
                               : format_message(_("Error loading file: %s"), {response.error}));
    });
}

void TextViewerDialog::_set_text(const std::string& text) {
    // Only the first text counts; a later call must not replace it or move the caret under the
    // reader.
    if (text_shown_) return;
    text_shown_ = true;
    text_ctrl_->SetValue(to_wx(text));
    text_ctrl_->SetFocus();
    long start_line = 0;
    // An empty heading is treated as none, since it would otherwise match the first blank row.
    if (options_.search_heading && !options_.search_heading->empty()) {
        const std::u32string heading = utf8_to_u32(*options_.search_heading);
        // Taken after SetValue, because the rows come from what the control now holds.
        const std::vector<DisplayRowSpan> lines = _lines();
        for (long line = 0; line < static_cast<long>(lines.size()); ++line) {
            if (strip_line_ends(lines[line].text, true) != heading) continue;
            start_line = line;
            text_ctrl_->SetInsertionPoint(lines[line].start);
            break;
        }
    }
    // Returns early because reading speaks the starting line itself; going on would speak it
    // twice.
    if (options_.auto_read) {
        _start_reading(start_line);
        return;
    }
    const std::optional<DisplayRowSpan> first = _line(start_line);
    const std::string line = first ? u32_to_utf8(first->text) : "";
    speak(is_blank(line) ? _("Blank") : line);
}

// ---------------------------------------------------------------------------------------
// What the caret is on

void TextViewerDialog::_announce_char() {
    // Runs after the control has handled the key, so this is the new caret. The character spoken
    // is the one to its right: in "AB", caret 1 speaks B and caret 2, the end, sounds the edge.
    const long position = text_ctrl_->GetInsertionPoint();
    if (position >= text_ctrl_->GetLastPosition()) {
        _edge_lr();
        return;
    }
    const std::u32string c = to_u32(text_ctrl_->GetRange(position, position + 1));
    if (c.empty()) return;
    if (is_line_break(c[0])) _newline_sound();
    else speak(_spoken_char(u32_to_utf8(c[0])));
}

void TextViewerDialog::_announce_word() {
    const std::u32string value = _value();
    // Both limits are held to the length of the string, since they are used as indexes into it
    // below.
    const long caret = std::min<long>(text_ctrl_->GetInsertionPoint(), static_cast<long>(value.size()));
    const long last = std::min<long>(text_ctrl_->GetLastPosition(), static_cast<long>(value.size()));
    // Widens from the caret in both directions. In "GO TO", caret 3 gives start 3 and end 5, so
    // "TO". With a separator on both sides, as at caret 2 in "A  B" with two spaces, nothing is
    // left and "space" is spoken.
    long start = caret;
    while (start > 0 && !is_word_separator(value[start - 1])) --start;
    long end = caret;
    while (end < last && !is_word_separator(value[end])) ++end;
    const std::u32string word = strip_line_ends(value.substr(start, end - start), true);
    speak(word.empty() ? _("space") : u32_to_utf8(word));
}

void TextViewerDialog::_announce_line() {
    std::u32string line;
    const std::optional<long> number = _caret_line();
    // The row as displayed is preferred. Without one, the branch below takes the whole paragraph
    // between two line feeds.
    if (const std::optional<DisplayRowSpan> row = number ? _line(*number) : std::nullopt) {
        line = row->text;
    } else {
        const std::u32string value = _value();
        const std::size_t caret =
            std::min<std::size_t>(text_ctrl_->GetInsertionPoint(), value.size());
        // Searching from caret - 1 lets a line feed at the caret end this line instead of starting
        // it. In "AB\nCD", caret 2 gives "AB" and caret 3 gives "CD". At caret 0 the subtraction
        // would wrap round, hence the separate case.
        const std::size_t before = caret == 0 ? std::u32string::npos : value.rfind(U'\n', caret - 1);
        const std::size_t start = before == std::u32string::npos ? 0 : before + 1;
        // On the last line find returns npos, the largest value, so the minimum is the end of the
        // text.
        const std::size_t end = std::min(value.find(U'\n', caret), value.size());
        line = value.substr(start, end - start);
    }
    const std::string text = u32_to_utf8(line);
    speak(is_blank(text) ? _("Blank") : text);
}

void TextViewerDialog::_check_home() {
    const long caret = text_ctrl_->GetInsertionPoint();
    // An empty range means the end of the text. Here that sounds like an empty line, whereas
    // _check_end sounds the edge.
    const std::u32string next = to_u32(text_ctrl_->GetRange(caret, caret + 1));
    if (next.empty() || is_line_break(next[0])) _newline_sound();
    else speak(_spoken_char(u32_to_utf8(next[0])));
}

void TextViewerDialog::_check_end() {
    const long caret = text_ctrl_->GetInsertionPoint();
    if (caret >= text_ctrl_->GetLastPosition()) {
        _edge_lr();
        return;
    }
    const std::u32string next = to_u32(text_ctrl_->GetRange(caret, caret + 1));
    // An ordinary character can follow the caret after End when the row ends by wrapping and not
    // by a line break.
    if (!next.empty() && !is_line_break(next[0])) {
        speak(_spoken_char(u32_to_utf8(next[0])));
        return;
    }
    // A break at the very start means an empty first line, with no character before the caret to
    // ask for.
    if (caret == 0) {
        _newline_sound();
        return;
    }
    // The caret is in front of a break, so the last character of the line is on its left. In
    // "AB\n\nC", caret 2 speaks B, while caret 3 has breaks on both sides and gets the tone of an
    // empty line.
    const std::u32string before = to_u32(text_ctrl_->GetRange(caret - 1, caret));
    if (!before.empty() && !is_line_break(before[0])) speak(_spoken_char(u32_to_utf8(before[0])));
    else _newline_sound();
}

// ---------------------------------------------------------------------------------------
// Selection

void TextViewerDialog::_handle_selection_change() {
    // Compares the control's selection with the one recorded last time and speaks the difference.
    // The two recorded ends are set and cleared together, -1 in both meaning none.
    long start = 0, end = 0;
    text_ctrl_->GetSelection(&start, &end);
    const std::u32string value = _value();
    const long size = static_cast<long>(value.size());
    // The start is clamped first and then serves as the lower limit for the end, so the length is
    // never negative, even if a recorded position lies beyond the text.
    const auto piece = [&](long from, long to) {
        from = std::clamp(from, 0L, size);
        to = std::clamp(to, from, size);
        return value.substr(from, to - from);
    };
    // A piece of one character is spoken by its name.
    const auto spoken = [&](const std::u32string& text) {
        return text.size() == 1 ? _spoken_char(u32_to_utf8(text)) : u32_to_utf8(text);
    };
    const auto say = [&](const char* message, const std::u32string& text) {
        speak(format_message(_(message), {spoken(text)}));
    };
    // The selection has collapsed. What was recorded is spoken as unselected, and the record is
    // cleared so that the next selection counts as new.
    if (start == end) {
        if (last_selection_from != -1 && last_selection_to != -1) {
            const std::u32string old = piece(last_selection_from, last_selection_to);
            if (!old.empty()) say("%s unselected.", old);
        }
        last_selection_from = last_selection_to = -1;
        return;
    }
    // A new selection is spoken whole or counted; the later branches speak only the piece by which
    // it changed. Going from 3-5 to 3-8 speaks 5 to 8 as selected, and from 3-8 to 3-6 speaks 6 to
    // 8 as not selected. The first branch that matches is the only one spoken.
    if (last_selection_from == -1 || last_selection_to == -1) {
        const std::u32string selected = to_u32(text_ctrl_->GetStringSelection());
        if (selected.size() > SPOKEN_TEXT_LIMIT)
            speak(format_message(_("%s characters selected."), {std::to_string(selected.size())}));
        else
            say("%s selected.", selected);
    } else if (start < last_selection_from) {
        say("%s selected.", piece(start, last_selection_from));
    } else if (end > last_selection_to) {
        say("%s selected.", piece(last_selection_to, end));
    } else if (start > last_selection_from) {
        say("%s not selected.", piece(last_selection_from, start));
    } else if (end < last_selection_to) {
        say("%s not selected.", piece(end, last_selection_to));
    }
    last_selection_from = start;
    last_selection_to = end;
}

// ---------------------------------------------------------------------------------------
// Continuous reading

void TextViewerDialog::_start_reading(std::optional<long> start_line) {
    _reading = true;
    // From here on, a late end report from an earlier reading carries an older number and is
    // ignored.
    ++reading_generation_;
    // The Space that starts a reading has itself set this event in the key handler. It is cleared
    // before the first line is queued, so that the key press does not count against that line.
    tts_interrupt_event_.clear();
    _reading_line = start_line ? *start_line : _caret_line().value_or(0);
    _read_next_line();
}

void TextViewerDialog::_stop_reading() {
    // Turned off before the interrupt is queued, so the end report of the line being cut finds no
    // reading to continue.
    _reading = false;
    tts_queue_.put(SpeechRequest::interrupt());
}

// One link of the chain: places the caret, queues one line and leaves the next to that line's end
// report. A stop between two links is noticed by the first test.
void TextViewerDialog::_read_next_line() {
    if (!_reading) return;
    const long line = _reading_line;
    const std::optional<DisplayRowSpan> row = _line(line);
    if (!row) {
        _reading = false;
        return;
    }
    const std::u32string& text = row->text;
    // After the first character, where a screen reader's caret would stand on the line.
    text_ctrl_->SetInsertionPoint(text.size() > 1 ? row->start + 1 : row->start);
    // Advanced before the line is queued, so whichever way its end is reported, the next link
    // takes the following line.
    _reading_line = line + 1;
    // The speech worker posts this to the GUI thread when the line has been heard or cut;
    // the next line is asked for only then, so no more than one line waits in the queue.
    // A line of a reading that was stopped reports its end too, possibly after a new
    // reading has begun; only the reading it belongs to goes on.
    std::weak_ptr<TextViewerDialog*> token = alive_;
    auto done = [token, generation = reading_generation_] {
        // The next link is posted, not called. A blank line runs this from inside _read_next_line,
        // and a direct call would nest one level deeper for each blank line in a row.
        auto self = token.lock();
        if (!self || !(*self)->_reading || (*self)->reading_generation_ != generation) return;
        (*self)->_post([](TextViewerDialog& viewer) { viewer._read_next_line(); });
    };
    const std::string utf8 = u32_to_utf8(text);
    // Blank lines are passed over in silence, though the caret still visits them.
    if (is_blank(utf8)) {
        done();
        return;
    }
    tts_queue_.put(SpeechRequest::speak_purge_with_handle(utf8, [](unsigned long) {}, done));
}

// ---------------------------------------------------------------------------------------
// Keys

void TextViewerDialog::_copy_selection() {
    const std::u32string selected = to_u32(text_ctrl_->GetStringSelection());
    bool copied = false;
    // Open and Close go in pairs; a clipboard left open would stay blocked for other programs.
    // SetData takes ownership of the data object, so it is not deleted here.
    if (wxTheClipboard->Open()) {
        copied = wxTheClipboard->SetData(new wxTextDataObject(text_ctrl_->GetStringSelection()));
        wxTheClipboard->Close();
    }
    // Also reached when the clipboard opened but did not accept the data, so success is spoken
    // only after a real copy.
    if (!copied) {
        speak(_("The clipboard could not be opened; nothing was copied."));
    } else if (selected.size() > SPOKEN_TEXT_LIMIT) {
        speak(format_message(_("Copied, %s characters."), {std::to_string(selected.size())}));
    } else {
        speak(format_message(_("Copied, %s"), {u32_to_utf8(selected)}));
    }
}

// The order of the tests matters: speech is silenced first, then reading and selection state are
// settled, then commands are handled, and caret keys come last. A key that reaches a return
// without Skip never gets to the control.
void TextViewerDialog::_on_key_down(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    const bool ctrl = event.ControlDown();
    const bool shift = event.ShiftDown();
    // Modifiers are left out so that pressing Shift to begin a selection does not cut the speech.
    // Control has its own treatment just below.
    if (code != WXK_SHIFT && code != WXK_CONTROL && code != WXK_ALT) {
        tts_interrupt_event_.set();
        tts_queue_.put(SpeechRequest::interrupt());
    }
    if (code == WXK_CONTROL) {
        // The event cuts the line the speech worker waits on; the request, queued behind
        // it, silences what comes after.
        tts_interrupt_event_.set();
        _post([](TextViewerDialog& self) { self.tts_queue_.put(SpeechRequest::interrupt()); }, 10);
        if (_reading) _stop_reading();
        event.Skip();
        return;
    }
    const bool navigation = is_navigation_key(code);
    // Stopped before the control moves the caret, since the next link of the reading would move it
    // again.
    if (navigation && _reading) _stop_reading();
    if (navigation && !shift) {
        long from = 0, to = 0;
        text_ctrl_->GetSelection(&from, &to);
        // The sound tells that a selection existed and that this key is about to drop it.
        if (from != to) _selection_sound();
        // Forgotten without speech, so the next Shift selection is announced as a new one and not
        // compared with this one.
        last_selection_from = last_selection_to = -1;
    }
    if (navigation && shift) {
        // The control extends the selection itself. The comparison is posted so that it runs after
        // the control has handled the key.
        event.Skip();
        _post([](TextViewerDialog& self) { self._handle_selection_change(); });
        return;
    }
    if (code == WXK_ESCAPE) {
        _close();
        return;
    }
    // Space with Ctrl or Shift is not a command; it falls through to the end and is consumed.
    if (code == WXK_SPACE && !ctrl && !shift) {
        if (_reading) _stop_reading();
        else _start_reading();
        return;
    }
    if (code == 'A' && ctrl && !shift) {
        // Selected here, not left to the toolkit's key bindings, which may not have one.
        text_ctrl_->SelectAll();
        _post([](TextViewerDialog& self) { self._handle_selection_change(); });
        return;
    }
    if (code == 'C' && ctrl && !shift) {
        long from = 0, to = 0;
        text_ctrl_->GetSelection(&from, &to);
        // With nothing selected the key is left to the control, and no copy is announced.
        if (from == to) event.Skip();
        else _copy_selection();
        return;
    }
    // Function keys are consumed here, except Alt+F4, which is passed on so that the system can
    // close the window.
    if (code >= WXK_F1 && code <= WXK_F24) {
        if (code == WXK_F4 && event.AltDown()) event.Skip();
        return;
    }
    const auto after = [this](void (TextViewerDialog::*announce)()) {
        // The 10 ms give the control time to act on the skipped key, because the announcements
        // read the caret when they run.
        _post([announce](TextViewerDialog& self) { (self.*announce)(); }, 10);
    };
    switch (code) {
        case WXK_LEFT:
            // Tested before the move: at position 0 the key is not passed on, and the edge sound
            // replaces the announcement. Right does the same at the last position.
            if (text_ctrl_->GetInsertionPoint() > 0) {
                event.Skip();
                after(ctrl ? &TextViewerDialog::_announce_word : &TextViewerDialog::_announce_char);
            } else {
                _edge_lr();
            }
            return;
        case WXK_RIGHT:
            if (text_ctrl_->GetInsertionPoint() < text_ctrl_->GetLastPosition()) {
                event.Skip();
                after(ctrl ? &TextViewerDialog::_announce_word : &TextViewerDialog::_announce_char);
            } else {
                _edge_lr();
            }
            return;
        case WXK_UP:
        case WXK_PAGEUP: {
            const auto line = _caret_line();
            // The first row, or an unknown one, counts as the edge. Page Up shares the test, so
            // from any later row it still moves, even by less than a page.
            if (line && *line > 0) {
                event.Skip();
                after(&TextViewerDialog::_announce_line);
            } else {
                _edge_ud();
            }
            return;
        }
        case WXK_DOWN:
        case WXK_PAGEDOWN: {
            const auto line = _caret_line();
            // Rows count from 0, so with 5 rows the caret in row 4 is at the edge.
            if (line && *line < _line_count() - 1) {
                event.Skip();
                after(&TextViewerDialog::_announce_line);
            } else {
                _edge_ud();
            }
            return;
        }
        case WXK_HOME:
            event.Skip();
            // With Ctrl the caret jumps to the start or end of the text, probably to another line,
            // so the line is spoken; without it, one character is enough.
            after(ctrl ? &TextViewerDialog::_announce_line : &TextViewerDialog::_check_home);
            return;
        case WXK_END:
            event.Skip();
            after(ctrl ? &TextViewerDialog::_announce_line : &TextViewerDialog::_check_end);
            return;
        default:
            return;  // consumed: the text is read-only, and Tab stays here
    }
}

// The common way out for Escape, the button and the close box. Reading is stopped while the dialog
// still exists, and EndModal is called only during a modal run, as wxWidgets requires.
void TextViewerDialog::_close() {
    if (_reading) _stop_reading();
    if (IsModal()) EndModal(wxID_CANCEL);
}

}  // namespace vornix
