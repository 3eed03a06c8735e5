#include "app/output_console.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <mutex>
#include <utility>

#include "audio/speech_ssml.h"
#include "common/gui_post.h"
#include "common/text.h"

namespace vornix {
namespace {

std::vector<std::u32string> split_lines(std::u32string_view content) {
    std::vector<std::u32string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= content.size(); ++i) {
        if (i == content.size() || content[i] == U'\n') {
            lines.emplace_back(content.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

std::u32string join_lines(const std::vector<std::u32string>& lines, std::size_t first = 0) {
    std::u32string out;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (i > first) out += U'\n';
        out += lines[i];
    }
    return out;
}

// --- Sequences ------------------------------------------------------------------------

bool is_scs_letter(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }

bool is_scs_parameter_char(char32_t c) {
    return is_decimal(c) || c == U':' || c == U'/' || c == U'*' || c == U'.';
}

struct ScsMatch {
    std::size_t start = 0;
    std::size_t end = 0;
    char32_t letter = 0;
    std::u32string parameter;
};

// The next sequence at or after `from`: "!%", a letter, the longest run of parameter
// characters.
std::optional<ScsMatch> find_scs(std::u32string_view text, std::size_t from) {
    for (std::size_t i = from; i + 2 < text.size(); ++i) {
        if (text[i] != U'!' || text[i + 1] != U'%' || !is_scs_letter(text[i + 2])) continue;
        ScsMatch match;
        match.start = i;
        match.letter = text[i + 2];
        std::size_t end = i + 3;
        while (end < text.size() && is_scs_parameter_char(text[end])) ++end;
        match.parameter = std::u32string(text.substr(i + 3, end - i - 3));
        match.end = end;
        return match;
    }
    return std::nullopt;
}

// A parameter as a whole decimal integer; none when it is empty or holds anything but
// digits. Large values saturate: nothing a sequence does changes above this.
constexpr std::int64_t kParameterCap = 1'000'000'000;

std::optional<std::int64_t> parse_integer(std::u32string_view text) {
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char32_t c : text) {
        int digit = decimal_value(c);
        if (digit < 0) return std::nullopt;
        value = std::min<std::int64_t>(value * 10 + digit, kParameterCap);
    }
    return value;
}

// A frequency: digits with at most one full stop and at least one digit ("5", "5.", ".5").
std::optional<double> parse_real(std::u32string_view text) {
    std::string ascii;
    bool point = false, digit = false;
    for (char32_t c : text) {
        if (c == U'.') {
            if (point) return std::nullopt;
            point = true;
            ascii += '.';
            continue;
        }
        int d = decimal_value(c);
        if (d < 0) return std::nullopt;
        digit = true;
        ascii += static_cast<char>('0' + d);
    }
    if (!digit) return std::nullopt;
    if (ascii.front() == '.') ascii.insert(ascii.begin(), '0');
    double value = 0;
    auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
    return value;
}

// --- Segment rules --------------------------------------------------------------------

bool is_pause_punctuation(char32_t c) {
    return c == U';' || c == U',' || c == U'\u2026' || c == U'.' || c == U'!' || c == U':' ||
           c == U'?';
}

bool is_trimmed_at_ends(char32_t c) { return is_space(c) || is_pause_punctuation(c); }

constexpr const char* kBreakElement = "<break time=\"250ms\"/>";

// The punctuation pause is a SOUND of silence; its wait is short, so a busy sound worker
// costs at most this much.
constexpr double kPunctuationPauseWait = 0.3;
constexpr double kClickWait = 2.0;

// Caps a wait so that a huge length from a program cannot overflow the clock.
constexpr double kLongestSoundWait = 24.0 * 3600.0;

}  // namespace

// --- Output area ------------------------------------------------------------------------

std::u32string cut_into_lines(std::u32string_view text) {
    std::u32string out;
    bool first = true;
    for (const auto& line : split_lines(text)) {
        std::size_t pos = 0;
        do {
            if (!first) out += U'\n';
            first = false;
            std::size_t rest = line.size() - pos;
            std::size_t take = rest > kOutputLineWidth ? kOutputLineWidth : rest;
            out.append(line, pos, take);
            pos += take;
        } while (pos < line.size());
    }
    return out;
}

std::optional<std::u32string> keep_last_lines(std::u32string_view content) {
    auto lines = split_lines(content);
    if (lines.size() <= kOutputWindowLines) return std::nullopt;
    return join_lines(lines, lines.size() - kOutputWindowLines);
}

std::u32string simple_append(std::u32string_view content, std::u32string_view text) {
    std::u32string out(content);
    if (text.empty()) return out;
    const std::size_t open = out.rfind(U'\n');
    const std::size_t start = open == std::u32string::npos ? 0 : open + 1;
    std::u32string line = out.substr(start);
    line += text;
    out.resize(start);
    out += cut_into_lines(line);
    if (auto kept = keep_last_lines(out)) return *kept;
    return out;
}

std::u32string insert_text_at_position(std::u32string_view content, std::u32string_view text,
                                       int row, int col) {
    std::vector<std::u32string> lines;
    if (!content.empty()) lines = split_lines(content);
    std::size_t r = static_cast<std::size_t>(std::max(row, 0));
    std::size_t c = static_cast<std::size_t>(std::max(col, 0));
    while (lines.size() <= r) lines.emplace_back();
    std::u32string line = lines[r];
    if (line.size() <= c) line.resize(c + 1, U' ');

    auto next_row = [&] {
        lines[r] = line;
        ++r;
        c = 0;
        while (lines.size() <= r) lines.emplace_back();
        line = lines[r];
    };
    for (char32_t ch : text) {
        if (ch == U'\n') {
            next_row();
            continue;
        }
        if (line.size() <= c) line.resize(c + 1, U' ');
        line[c] = ch;
        ++c;
        if (c >= kOutputLineWidth) next_row();
    }
    lines[r] = line;
    return join_lines(lines);
}

// --- Sequences ------------------------------------------------------------------------

bool has_scs(std::string_view text) { return text.find("!%") != std::string_view::npos; }

std::vector<ScsSegment> _parse_scs_segments(std::string_view text) {
    std::u32string u = utf8_to_u32(text);
    std::vector<ScsSegment> segments;
    std::size_t pos = 0;
    while (auto match = find_scs(u, pos)) {
        if (match->start > pos) {
            segments.push_back({"text", u32_to_utf8(std::u32string_view(u).substr(pos, match->start - pos))});
        }
        char upper = static_cast<char>(ascii_upper(std::u32string(1, match->letter))[0]);
        segments.push_back({std::string(1, upper), u32_to_utf8(match->parameter)});
        pos = match->end;
    }
    if (pos < u.size()) segments.push_back({"text", u32_to_utf8(std::u32string_view(u).substr(pos))});
    return segments;
}

std::string remove_scs(std::string_view text) {
    if (!has_scs(text)) return std::string(text);
    std::u32string u = utf8_to_u32(text);
    std::u32string out;
    std::size_t pos = 0;
    while (auto match = find_scs(u, pos)) {
        out.append(u, pos, match->start - pos);
        pos = match->end;
    }
    out.append(u, pos, std::u32string::npos);
    return u32_to_utf8(out);
}

// --- Segment rules --------------------------------------------------------------------

bool is_short_punct_seq(std::string_view raw_text, std::size_t max_len) {
    std::u32string compact = strip(utf8_to_u32(raw_text));
    std::erase(compact, U' ');
    return !compact.empty() && compact.size() <= max_len &&
           std::all_of(compact.begin(), compact.end(), is_pause_punctuation);
}

std::string clean_segment(std::string_view text) {
    std::u32string u = utf8_to_u32(text);
    std::size_t begin = 0, end = u.size();
    while (begin < end && is_trimmed_at_ends(u[begin])) ++begin;
    while (end > begin && is_trimmed_at_ends(u[end - 1])) --end;
    return u32_to_utf8(std::u32string_view(u).substr(begin, end - begin));
}

std::string semicolon_document(std::string_view cleaned, int pitch) {
    std::u32string u = utf8_to_u32(cleaned);
    auto in_lead = [](char32_t c) { return c == U',' || is_space(c); };
    auto in_tail = [](char32_t c) { return c == U',' || c == U';' || is_space(c); };
    std::string body;
    std::size_t pos = 0;
    // A semicolon run is the commas and white space before a semicolon, the semicolon and
    // every comma, semicolon and white space after it; each run becomes one break.
    for (std::size_t semi = u.find(U';'); semi != std::u32string::npos; semi = u.find(U';', pos)) {
        std::size_t start = semi;
        while (start > pos && in_lead(u[start - 1])) --start;
        std::size_t end = semi + 1;
        while (end < u.size() && in_tail(u[end])) ++end;
        body += escape_ssml_text(u32_to_utf8(std::u32string_view(u).substr(pos, start - pos)));
        body += kBreakElement;
        pos = end;
    }
    body += escape_ssml_text(u32_to_utf8(std::u32string_view(u).substr(pos)));
    return wrap_in_prosody(pitch_attribute(pitch_delta_for_period(pitch)), body);
}

// --- The console ----------------------------------------------------------------------

// --- Gathered output ----------------------------------------------------------------------

namespace {

// When so many writes or characters are gathered and cannot be folded into the area's 24
// lines, the thread that prints waits for the window to take them.
constexpr std::size_t kMaxGatheredWrites = 64;
constexpr std::size_t kMaxGatheredCharacters = 8192;

}  // namespace

// The output not yet in the area: the area replaced by `base` first (when `replaces`), then
// the writes in order. Appends that follow one another are one write; an append holding 24
// line breaks or more decides the whole area by itself (every line the area keeps then comes
// from what follows its first line break), so it becomes the base and what came before it is
// dropped. Guarded by `mutex`.
struct OutputConsole::Pending {
    struct Write {
        std::optional<std::pair<int, int>> position;  // (row, col) of a positioned write
        std::u32string text;
    };
    std::mutex mutex;
    std::condition_variable taken;
    bool replaces = false;
    std::u32string base;
    std::vector<Write> writes;
    std::size_t characters = 0;     // in `writes`
    std::size_t line_breaks = 0;    // in the last write, when it is an append
    bool flush_scheduled = false;   // a posted flush will take what is gathered
    std::chrono::steady_clock::time_point last_flush{};

    bool empty() const { return !replaces && writes.empty(); }
    bool full() const {
        return writes.size() >= kMaxGatheredWrites || characters >= kMaxGatheredCharacters;
    }
    void reset() {
        replaces = false;
        base.clear();
        writes.clear();
        characters = 0;
        line_breaks = 0;
    }
    void add(bool clear, std::u32string text, std::optional<std::pair<int, int>> position) {
        if (clear) {
            reset();
            replaces = true;
            return;
        }
        if (position) {
            characters += text.size();
            writes.push_back({position, std::move(text)});
            line_breaks = 0;
            return;
        }
        line_breaks += static_cast<std::size_t>(std::count(text.begin(), text.end(), U'\n'));
        characters += text.size();
        if (!writes.empty() && !writes.back().position)
            writes.back().text += text;
        else
            writes.push_back({std::nullopt, std::move(text)});
        if (line_breaks < kOutputWindowLines) return;
        const std::u32string& last = writes.back().text;
        std::u32string kept = cut_into_lines(std::u32string_view(last).substr(last.find(U'\n') + 1));
        if (auto window = keep_last_lines(kept)) kept = std::move(*window);
        reset();
        replaces = true;
        base = std::move(kept);
    }
    // Takes what is gathered, for the GUI thread to put into the area.
    void take(bool& take_replaces, std::u32string& take_base, std::vector<Write>& take_writes) {
        take_replaces = replaces;
        take_base = std::move(base);
        take_writes = std::move(writes);
        reset();
    }
    static void apply(Display& display, bool replaces, const std::u32string& base,
                      const std::vector<Write>& writes);
    static void flush(Pending& pending, const std::weak_ptr<Display>& display, bool scheduled);
};

// GUI thread: what was taken, put into the area in order.
void OutputConsole::Pending::apply(Display& display, bool replaces, const std::u32string& base,
                    const std::vector<Write>& writes) {
    if (replaces) {
        display.clear();
        if (!base.empty()) display.simple_append(u32_to_utf8(base));
    }
    for (const auto& write : writes) {
        if (write.position)
            display.insert_text_at_position(u32_to_utf8(write.text), write.position->first,
                                            write.position->second);
        else
            display.simple_append(u32_to_utf8(write.text));
    }
}

// GUI thread: takes what `pending` has gathered and puts it into `display` (when it still
// exists); `scheduled` for the posted flush, which lets the next one be scheduled.
void OutputConsole::Pending::flush(Pending& pending, const std::weak_ptr<Display>& display,
                                   bool scheduled) {
    bool replaces = false;
    std::u32string base;
    std::vector<Write> writes;
    {
        std::lock_guard lock(pending.mutex);
        if (scheduled) {
            pending.flush_scheduled = false;
            pending.last_flush = std::chrono::steady_clock::now();
        }
        pending.take(replaces, base, writes);
    }
    pending.taken.notify_all();
    if (!replaces && writes.empty()) return;
    if (auto target = display.lock()) apply(*target, replaces, base, writes);
}

OutputConsole::OutputConsole(Services services, std::shared_ptr<Display> display)
    : services_(std::move(services)), display_(std::move(display)),
      pending_(std::make_shared<Pending>()) {}

void OutputConsole::flush_pending() { Pending::flush(*pending_, display_, false); }

void OutputConsole::gather(bool clear, std::u32string text,
                           std::optional<std::pair<int, int>> position) {
    if (!display_) return;
    std::chrono::milliseconds delay{0};
    {
        std::unique_lock lock(pending_->mutex);
        // The window is behind: the run waits for it (the window's close ends the wait).
        while (pending_->full()) {
            lock.unlock();
            if (services_.closing && services_.closing()) return;
            lock.lock();
            pending_->taken.wait_for(lock, std::chrono::milliseconds(50),
                                     [&] { return !pending_->full(); });
        }
        pending_->add(clear, std::move(text), position);
        if (pending_->flush_scheduled) return;
        pending_->flush_scheduled = true;
        const auto since = std::chrono::steady_clock::now() - pending_->last_flush;
        if (since < services_.flush_interval)
            delay = std::chrono::ceil<std::chrono::milliseconds>(services_.flush_interval - since);
    }
    GuiCall flush = [pending = pending_, target = std::weak_ptr<Display>(display_)] {
        Pending::flush(*pending, target, true);
    };
    // Without a poster for delayed calls the output goes in at once.
    if (delay.count() > 0 && post_to_gui_later(delay, flush)) return;
    post_to_gui(std::move(flush));
}

void OutputConsole::_erase_output() { gather(true, {}, std::nullopt); }

void OutputConsole::_display_output(const std::string& text, const OutputOptions& options) {
    // Display half: every output is gathered, also an empty one.
    std::string shown = remove_scs(text);
    std::u32string displayed = utf8_to_u32(shown);
    if (options.add_newline) displayed += U'\n';
    if (options.cursor_row && options.cursor_col)
        gather(false, std::move(displayed), std::make_pair(*options.cursor_row, *options.cursor_col));
    else
        gather(false, std::move(displayed), std::nullopt);

    // Speech half. An output made only of sequences is not blank.
    if (is_blank(text)) return;
    if (options.nonblocking) {
        // Plain text, never marked as SSML: what a program prints is never read as markup.
        if (services_.tts_queue) {
            services_.tts_queue->put(SpeechRequest::speak_purge(shown, options.completion_callback));
        }
        return;
    }
    if (services_.output_mode && services_.output_mode() != 0) return;
    if (!has_scs(text)) {
        _speak_one_segment(text, options.pitch);
        return;
    }
    int pitch = options.pitch;
    for (const auto& segment : _parse_scs_segments(text)) {
        if (segment.kind == "text") {
            _speak_one_segment(segment.value, pitch);
        } else {
            pitch = _execute_scs_command(segment.kind, segment.value, pitch);
        }
    }
}

void OutputConsole::_speak_one_segment(const std::string& text_seg, int pitch) {
    if (is_blank(text_seg)) return;
    if (is_short_punct_seq(text_seg)) {
        try {
            play_and_wait(SoundRequest::sound(ToneParams{{}, 250, 5}), kPunctuationPauseWait);
        } catch (...) {
            // The pause is only a courtesy to the listener: it ends as if it had run.
        }
        return;
    }
    std::string cleaned = clean_segment(text_seg);
    if (is_blank(cleaned) || !services_.tts_queue) return;
    auto done = std::make_shared<Event>();
    std::size_t characters = utf8_to_u32(cleaned).size();
    if (cleaned.find(';') != std::string::npos) {
        speak_and_wait(SpeechRequest::speak_blocking(semicolon_document(cleaned, pitch), pitch, done)
                           .as_pair(true),
                       characters);
    } else {
        // Plain text travels unescaped; the speech worker escapes it before it wraps it.
        speak_and_wait(SpeechRequest::speak_blocking(cleaned, pitch, done), characters);
    }
}

void OutputConsole::speak_and_wait(SpeechRequest request, std::size_t characters) {
    std::shared_ptr<Event> done = request.done;
    services_.tts_queue->put(std::move(request));
    auto limit = services_.speech_wait_base +
                 services_.speech_wait_per_char * static_cast<long>(characters);
    if (!wait_unless_closing(*done, std::chrono::duration<double>(limit))) {
        if (services_.closing && services_.closing()) return;
        std::printf("Output speech not finished after %lld ms; the output goes on.\n",
                    static_cast<long long>(limit.count()));
        std::fflush(stdout);
    }
}

void OutputConsole::play_and_wait(SoundRequest request, double limit_seconds) {
    if (!services_.sound_queue) return;
    auto done = std::make_shared<Event>();
    request.done = done;
    services_.sound_queue->put(std::move(request));
    wait_unless_closing(*done,
                        std::chrono::duration<double>(std::min(limit_seconds, kLongestSoundWait)));
}

bool OutputConsole::wait_unless_closing(const Event& done,
                                        std::chrono::duration<double> limit) const {
    if (!services_.closing) return done.wait(limit);
    // 50 ms slices: short enough for closing to feel immediate, long enough to cost nothing.
    const auto slice = std::chrono::duration<double>(0.05);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!services_.closing()) {
        auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return done.is_set();
        if (done.wait(std::min<std::chrono::duration<double>>(slice, left))) return true;
    }
    return done.is_set();
}

int OutputConsole::_execute_scs_command(const std::string& cmd, const std::string& param,
                                        int pitch) {
    try {
        std::u32string p = utf8_to_u32(param);
        if (cmd == "E") {
            std::int64_t n = 0;
            if (!p.empty()) {
                auto value = parse_integer(p);
                if (!value) return pitch;
                n = std::clamp<std::int64_t>(*value, 0, 19);
            }
            play_and_wait(SoundRequest::basic_click(static_cast<int>(n), pitch), kClickWait);
        } else if (cmd == "P") {
            std::int64_t value = 0;
            if (!p.empty()) {
                auto parsed = parse_integer(p);
                if (!parsed) return pitch;
                value = std::min<std::int64_t>(*parsed, INT_MAX);
            }
            int new_pitch = value == 0 ? 56 : static_cast<int>(value);
            if (services_.set_pitch_period) services_.set_pitch_period(new_pitch);
            return new_pitch;
        } else if (cmd == "T") {
            std::u32string s = p;
            std::int64_t waveform = 0;
            if (auto star = s.rfind(U'*'); star != std::u32string::npos) {
                auto value = parse_integer(std::u32string_view(s).substr(star + 1));
                if (!value) return pitch;
                waveform = std::min<std::int64_t>(*value, INT_MAX);
                s.resize(star);
            }
            std::int64_t length = 1300;
            if (auto slash = s.rfind(U'/'); slash != std::u32string::npos) {
                auto value = parse_integer(std::u32string_view(s).substr(slash + 1));
                if (!value) return pitch;
                length = *value;
                s.resize(slash);
            }
            std::vector<double> frequencies;
            std::size_t start = 0;
            while (start <= s.size()) {
                std::size_t colon = s.find(U':', start);
                if (colon == std::u32string::npos) colon = s.size();
                if (colon > start) {
                    auto value = parse_real(std::u32string_view(s).substr(start, colon - start));
                    if (!value) return pitch;
                    frequencies.push_back(*value);
                }
                start = colon + 1;
            }
            if (frequencies.empty()) return pitch;
            double limit = std::max(2.0, static_cast<double>(length) / 1000.0 + 1.0);
            play_and_wait(SoundRequest::sound(ToneParams{std::move(frequencies),
                                                         static_cast<double>(length),
                                                         static_cast<int>(waveform)}),
                          limit);
        } else if (cmd == "W") {
            std::int64_t n = 1;
            if (!p.empty()) {
                auto value = parse_integer(p);
                if (!value) return pitch;
                n = *value;
            }
            std::int64_t delay = std::max<std::int64_t>(50, n * 50);
            play_and_wait(SoundRequest::sound(ToneParams{{}, static_cast<double>(delay), 5}),
                          static_cast<double>(delay) / 1000.0 + 1.0);
        }
    } catch (...) {
        // A command that cannot be carried out is skipped silently; the output goes on.
    }
    return pitch;
}

}  // namespace vornix
