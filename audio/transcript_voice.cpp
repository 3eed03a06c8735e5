// The transcript engine: a voice that speaks nothing aloud but keeps, with its simulated
// timing, a record of every utterance handed to it.
#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "audio/speech_ssml.h"
#include "audio/voice.h"
#include "common/text.h"

namespace vornix {
namespace {

using Clock = std::chrono::steady_clock;

// The order matters: the constructor falls back to the first entry when no voice has the wanted
// language, so an interface language of "de" ends with the Czech voice.
std::vector<VoiceToken> default_transcript_voices() {
    return {{"Czech", "cs", "Czech"},
            {"Slovak", "sk", "Slovak"},
            {"Spanish", "es", "Spanish"},
            {"English (Great Britain)", "en-gb", "English (Great Britain)"}};
}

}  // namespace

// One mutex guards the utterances, settings and write cursor shared by the caller's threads and
// the writer thread. Apart from writer_loop, the helpers take no lock, so their caller must hold
// it.
struct TranscriptVoice::State {
    struct Item {
        TranscriptEntry entry;
        Clock::time_point start;
        Clock::time_point end;
    };

    TranscriptOptions options;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Item> items;
    // One cursor is enough because, with a per_char that is not negative, the ends in `items` do
    // not run backwards: Speak starts an utterance no earlier than the last end, and a cut moves
    // all pending ends to the same instant.
    size_t next_to_write = 0;
    int purges = 0;
    unsigned long last_stream = 0;
    int volume = 100;
    int rate = 0;
    VoiceToken voice;
    bool closing = false;
    std::ofstream out;
    std::thread writer;
    // Waits and durations use the steady clock; this pair of origins, read together, turns its
    // times into epoch seconds. A later change of the system clock therefore cannot stretch a
    // recorded utterance.
    Clock::time_point steady_origin = Clock::now();
    std::chrono::system_clock::time_point system_origin = std::chrono::system_clock::now();

    double epoch_seconds(Clock::time_point t) const {
        auto since = std::chrono::duration<double>(t - steady_origin).count();
        auto origin = std::chrono::duration<double>(system_origin.time_since_epoch()).count();
        return origin + since;
    }

    void stamp(Item& item) {
        item.entry.start = epoch_seconds(item.start);
        item.entry.end = epoch_seconds(item.end);
    }

    // Ends at `now` whatever is still playing or waiting to play.
    void cut_all(Clock::time_point now) {
        for (auto& item : items) {
            // An end equal to `now` counts as ended, as in write_ended, so a finished utterance is
            // not marked interrupted.
            if (item.end <= now) continue;
            // An utterance still waiting shrinks to zero length: with `now` at 100 ms, one planned
            // for 150 to 300 ms becomes 100 to 100, while one playing since 40 ms keeps its start.
            if (item.start > now) item.start = now;
            item.end = now;
            item.entry.interrupted = true;
            stamp(item);
        }
    }

    // Writes, in order, every utterance that has ended by `now`. Called with the lock held.
    void write_ended(Clock::time_point now) {
        while (next_to_write < items.size() && items[next_to_write].end <= now) {
            const TranscriptEntry& e = items[next_to_write].entry;
            if (out.is_open()) {
                nlohmann::json line = {
                    {"stream", e.stream},   {"text", e.text},   {"spoken", e.spoken},
                    {"ssml", e.ssml},       {"flags", e.flags}, {"pitch", e.pitch},
                    {"rate", e.rate},       {"volume", e.volume}, {"voice", e.voice},
                    {"start", e.start},     {"end", e.end},     {"interrupted", e.interrupted}};
                // Indent -1 and the escaping of line breaks keep one utterance on one line.
                // Invalid UTF-8 is replaced, since the strict handler would throw and an exception
                // leaving the writer thread ends the process.
                out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
                out.flush();
            }
            ++next_to_write;
        }
    }

    // The lock is held except during the waits. Clock and list are read afresh after each wake, so
    // a spurious wake or a moved end costs just another pass. On closing it leaves the rest
    // unwritten, because the destructor writes it.
    void writer_loop() {
        std::unique_lock lock(mutex);
        while (!closing) {
            auto now = Clock::now();
            write_ended(now);
            if (next_to_write < items.size()) {
                // A copy: Speak() may grow `items` while this waits, which would leave a
                // reference into it dangling.
                const Clock::time_point next_end = items[next_to_write].end;
                changed.wait_until(lock, next_end);
            } else {
                changed.wait(lock);
            }
        }
    }

    // During start_latency nothing counts as playing, so RunningState gives SRSEDone while
    // WaitUntilDone still waits.
    bool any_playing(Clock::time_point now) const {
        return std::any_of(items.begin(), items.end(),
                           [&](const Item& i) { return i.start <= now && now < i.end; });
    }

    Clock::time_point last_end() const {
        // With no utterances the result lies before any real time: Speak then starts at now +
        // start_latency, and WaitUntilDone returns true at once.
        Clock::time_point last = Clock::time_point::min();
        for (const auto& item : items) last = std::max(last, item.end);
        return last;
    }
};

TranscriptVoice::TranscriptVoice(TranscriptOptions options) : state_(std::make_shared<State>()) {
    if (options.voices.empty()) options.voices = default_transcript_voices();
    state_->options = std::move(options);
    const auto& voices = state_->options.voices;
    std::string wanted = default_voice_language(state_->options.interface_language);
    auto found = std::find_if(voices.begin(), voices.end(),
                              [&](const VoiceToken& t) { return t.language == wanted; });
    state_->voice = found != voices.end() ? *found : voices.front();
    if (!state_->options.path.empty()) {
        state_->out.open(state_->options.path, std::ios::app);
        if (!state_->out) {
            throw VoiceError("Cannot open the transcript file " + state_->options.path, true);
        }
        // The thread borrows a plain pointer, which stays valid because the destructor joins it
        // before releasing state_. It starts after the open check, as unwinding past a joinable
        // std::thread would terminate the program.
        state_->writer = std::thread([state = state_.get()] { state->writer_loop(); });
    }
}

TranscriptVoice::~TranscriptVoice() {
    {
        std::lock_guard lock(state_->mutex);
        auto now = Clock::now();
        // Cutting first gives all pending items an end of `now`, so the single write_ended call
        // below records them. The block then frees the mutex, which the writer needs to leave its
        // wait before the join.
        state_->cut_all(now);
        state_->closing = true;
        state_->write_ended(now);
    }
    state_->changed.notify_all();
    if (state_->writer.joinable()) state_->writer.join();
}

unsigned long TranscriptVoice::Speak(const std::string& text, int flags) {
    bool ssml = (flags & SVSFIsXML) != 0;
    SsmlSummary summary;
    // Checked before the lock and the purge, so a rejected document cuts nothing and uses up no
    // stream number.
    if (ssml) {
        summary = summarize_ssml(text);
        if (!summary.well_formed) throw VoiceError("The SSML document is not well-formed.");
    }
    std::unique_lock lock(state_->mutex);
    auto now = Clock::now();
    if (flags & SVSFPurgeBeforeSpeak) state_->cut_all(now);
    unsigned long stream = ++state_->last_stream;
    // An empty text takes a stream number but leaves no entry. `purges` counts this silencing form
    // alone, not a purge that arrives with text.
    if (text.empty()) {
        if (flags & SVSFPurgeBeforeSpeak) ++state_->purges;
        state_->changed.notify_all();
        return stream;
    }
    State::Item item;
    item.entry.stream = stream;
    item.entry.text = text;
    item.entry.spoken = ssml ? summary.spoken : text;
    item.entry.ssml = ssml;
    item.entry.flags = flags;
    item.entry.pitch = ssml ? summary.pitch : "";
    // Settings are copied when the utterance is queued, so later changes do not touch it. The rate
    // is recorded but does not alter the simulated duration.
    item.entry.rate = state_->rate;
    item.entry.volume = state_->volume;
    item.entry.voice = state_->voice.name;
    // Queued utterances follow one another: at 15 ms per character and no latency, "Hello" and
    // "Bye" spoken together run from 0 to 75 ms and from 75 to 120 ms.
    item.start = std::max(now + state_->options.start_latency, state_->last_end());
    // Code points are counted, not bytes: "čaj" lasts 45 ms at 15 ms each, although it takes four
    // bytes.
    item.end = item.start + state_->options.per_char *
                                static_cast<long>(utf8_to_u32(item.entry.spoken).size());
    state_->stamp(item);
    state_->items.push_back(item);
    size_t index = state_->items.size() - 1;
    state_->changed.notify_all();
    if (!(flags & SVSFlagsAsync)) {
        // A synchronous call returns when its utterance has ended; nothing else can cut it,
        // since only this thread drives the voice.
        while (Clock::now() < state_->items[index].end) {
            state_->changed.wait_until(lock, state_->items[index].end);
        }
    }
    return stream;
}

int TranscriptVoice::RunningState() {
    std::lock_guard lock(state_->mutex);
    return state_->any_playing(Clock::now()) ? SRSEIsSpeaking : SRSEDone;
}

bool TranscriptVoice::WaitUntilDone(int milliseconds) {
    std::unique_lock lock(state_->mutex);
    auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (true) {
        auto now = Clock::now();
        // Read again on each pass, since a cut may bring the end forward. A timeout of 0 makes the
        // call a plain poll.
        auto last = state_->last_end();
        if (last <= now) return true;
        if (now >= deadline) return false;
        state_->changed.wait_until(lock, std::min(deadline, last));
    }
}

int TranscriptVoice::Volume() {
    std::lock_guard lock(state_->mutex);
    return state_->volume;
}

void TranscriptVoice::SetVolume(int volume) {
    if (volume < 0 || volume > 100) throw VoiceError("The volume must be from 0 to 100.");
    std::lock_guard lock(state_->mutex);
    state_->volume = volume;
}

int TranscriptVoice::Rate() {
    std::lock_guard lock(state_->mutex);
    return state_->rate;
}

void TranscriptVoice::SetRate(int rate) {
    if (rate < -10 || rate > 10) throw VoiceError("The rate must be from -10 to 10.");
    std::lock_guard lock(state_->mutex);
    state_->rate = rate;
}

VoiceToken TranscriptVoice::GetVoice() {
    std::lock_guard lock(state_->mutex);
    return state_->voice;
}

void TranscriptVoice::SetVoice(const VoiceToken& token) {
    std::lock_guard lock(state_->mutex);
    state_->voice = token;
}

std::vector<VoiceToken> TranscriptVoice::GetVoices(const std::string& required) {
    std::lock_guard lock(state_->mutex);
    return filter_voices(state_->options.voices, required);
}

// The entries are copies taken under the lock; one still pending shows its planned end and is not
// yet marked interrupted.
std::vector<TranscriptEntry> TranscriptVoice::transcript() const {
    std::lock_guard lock(state_->mutex);
    std::vector<TranscriptEntry> entries;
    for (const auto& item : state_->items) entries.push_back(item.entry);
    return entries;
}

int TranscriptVoice::purge_count() const {
    std::lock_guard lock(state_->mutex);
    return state_->purges;
}

}  // namespace vornix
