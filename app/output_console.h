// The console's output: the output area's text rules (an 80-column, 24-line screen with
// positioned writes), the speech-control sequences embedded in program output, and the
// speaking of output segment by segment through the speech and sound queues.
//
// Nothing here knows wxWidgets. The window hands the console a `Display` that does the
// text control's work on the GUI thread; the console reaches it only through post_to_gui,
// so the text rules and the requests are tested without a display.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basic/vornix_interpreter.h"
#include "common/requests.h"

namespace vornix {

// The emulated screen's size: appended lines are cut at 80 characters and only the last
// 24 lines stay in the output area.
constexpr std::size_t kOutputLineWidth = 80;
constexpr std::size_t kOutputWindowLines = 24;

// --- Output area text (code points; "\n" separates lines) -----------------------------

// The appended text as it goes into the area: every line longer than 80 characters cut
// into pieces of 80 and a rest, the pieces joined with "\n".
std::u32string cut_into_lines(std::u32string_view text);

// The last 24 lines of `content` joined with "\n", or none when it has at most 24.
std::optional<std::u32string> keep_last_lines(std::u32string_view content);

// The area's content after appending `text`: the line left open at the end continues with
// the text and is cut with it at 80 characters like any other line, then the 24-line window.
// An empty text changes nothing.
std::u32string simple_append(std::u32string_view content, std::u32string_view text);

// The area's content after writing `text` over it from (row, col): missing rows are added,
// short rows padded with blanks, characters overwritten; "\n" and column 80 go on at
// column 0 of the next row. No 24-line window is applied.
std::u32string insert_text_at_position(std::u32string_view content, std::u32string_view text,
                                       int row, int col);

// --- Speech-control sequences ("!%", a letter, a parameter of digits and : / * .) -----

struct ScsSegment {
    std::string kind;   // "text", or the command letter upper-cased ("E", "P", "T", "W", ...)
    std::string value;  // the text stretch, or the parameter exactly as written
    bool operator==(const ScsSegment&) const = default;
};

// Whether the text holds "!%" and so may hold sequences.
bool has_scs(std::string_view text);

// The text split into text stretches (never empty) and sequences, in text order.
std::vector<ScsSegment> _parse_scs_segments(std::string_view text);

// The text with every sequence removed; a "!%" without a letter after it stays.
std::string remove_scs(std::string_view text);

// --- Segment rules --------------------------------------------------------------------

// Whether a segment is only 1 to `max_len` punctuation marks of ; , … . ! : ? (blanks
// between them allowed, white space around them), which is heard as a short pause.
bool is_short_punct_seq(std::string_view raw_text, std::size_t max_len = 3);

// The segment without its leading and trailing run of white space and ; , : . ? ! …
std::string clean_segment(std::string_view text);

// The SSML document of a cleaned segment with semicolons: each part between semicolon
// runs escaped, the parts joined by a 250 ms break, wrapped in the prosody of `pitch`.
std::string semicolon_document(std::string_view cleaned, int pitch);

// --- The console ----------------------------------------------------------------------

class OutputConsole {
public:
    // The output area's work, always called on the GUI thread.
    class Display {
    public:
        virtual ~Display() = default;
        virtual void simple_append(const std::string& text) = 0;
        virtual void insert_text_at_position(const std::string& text, int row, int col) = 0;
        virtual void clear() = 0;
    };

    // What the console uses of the window. Every member is optional.
    struct Services {
        // Without it nothing is spoken.
        SpeechQueue* tts_queue = nullptr;
        // Without it clicks, tones, waits and punctuation pauses are skipped.
        SoundQueue* sound_queue = nullptr;
        // The interpreter's output mode; anything but 0 shows without speaking. Without it 0.
        std::function<int()> output_mode;
        // Stores a pitch set by a "P" sequence as the interpreter's pitch period. Without it
        // the new pitch lasts only for the rest of the output.
        std::function<void(int)> set_pitch_period;
        // The speech worker always sets a blocking request's event; this limit only keeps a
        // dead worker from stopping the run for good. It is the base plus a share for each
        // character, far above the slowest voice rate.
        std::chrono::milliseconds speech_wait_base{30000};
        std::chrono::milliseconds speech_wait_per_char{250};
        // True once the window closes; every wait then gives up within a poll interval, so
        // the thread running BASIC can be joined. Without it the waits run their course.
        std::function<bool()> closing;
        // Output is gathered and put into the area at most this often, so that however fast
        // a program prints, the GUI thread is free for the keys in between.
        std::chrono::milliseconds flush_interval{40};
    };

    // `display` may be null (nothing is shown). Calls posted to the GUI thread hold only a
    // weak reference to it, so those that run after the console is gone do nothing.
    OutputConsole(Services services, std::shared_ptr<Display> display);

    // Shows `text` (sequences removed, "\n" added for add_newline, at the cursor position
    // when both cursor_row and cursor_col are given), then speaks it. What is shown is
    // gathered with the output not yet in the area; the gathered output goes into the area
    // by one posted call, at once when the area was last written to a flush interval ago or
    // more, else once that interval has passed. When the window falls behind (too much is
    // gathered that cannot be folded into the 24 lines the area keeps), the caller waits
    // for it. Blocks the caller until the speech has ended, except for nonblocking output
    // and in output mode 1. Call from a worker thread, never the GUI thread.
    void _display_output(const std::string& text, const OutputOptions& options);

    // GUI thread: puts the output gathered so far into the area now. The window calls it
    // before it writes into the area itself, so that the area keeps the order of both.
    void flush_pending();

    // Posts the clearing of the output area and returns at once.
    void _erase_output();

    // Speaks one segment without sequences by the segment rules; returns when it is heard.
    void _speak_one_segment(const std::string& text_seg, int pitch);

    // Runs one sequence's command and returns the pitch period for what follows: the new
    // one after a valid "P", else `pitch`. Never throws; a bad parameter does nothing.
    int _execute_scs_command(const std::string& cmd, const std::string& param, int pitch);

private:
    struct Pending;
    // One write for the area, gathered (any thread).
    void gather(bool clear, std::u32string text, std::optional<std::pair<int, int>> position);
    // Puts a blocking request and waits for it, bounded by the safety limit.
    void speak_and_wait(SpeechRequest request, std::size_t characters);
    // Puts a sound request with a new event and waits for it at most `limit` seconds.
    void play_and_wait(SoundRequest request, double limit_seconds);
    // Waits for `done` at most `limit`, giving up early once the window closes.
    bool wait_unless_closing(const Event& done, std::chrono::duration<double> limit) const;

    Services services_;
    std::shared_ptr<Display> display_;
    // Shared with the posted flushes, which may run after the console is gone.
    std::shared_ptr<Pending> pending_;
};

}  // namespace vornix
