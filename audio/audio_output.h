// The one sound output of the process: SDL's audio device, opened through the mixer and
// shared by everything that sounds. Cues and tones play on mixer channels; the voice feeds
// each period of the device before the channels are added on top (the mixer's music hook,
// which this program uses for nothing else). A driver with a single output device, such as
// SDL's dummy driver, thus never leaves the user without speech.
//
// Threads: acquire(), halt_channels() and the feed functions may be called from any thread;
// a feed runs on SDL's audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vornix {

class AudioOutput {
public:
    // The sample format of the open device.
    struct Format {
        int frequency = 0;          // frames per second
        std::uint16_t sdl_format = 0;  // an SDL AUDIO_* value
        int channels = 0;
        std::size_t frame_size() const;
    };

    // Frames per period: about 5.8 ms at 44.1 kHz, so the voice's first sample of a key echo
    // waits no longer for its period than on a device of its own at 128 frames of 22 kHz,
    // and a cue stops within a period. (SDL's dummy driver waits whole milliseconds per
    // period, so on it everything plays about 14 % fast.)
    static constexpr int kFramesPerPeriod = 256;

    // The output of the process: the one already open, or a new one. Opening tries the
    // system's sound device and, when that fails, SDL's dummy driver, which plays into
    // nothing at the right pace so that every cue still takes its time (a line on standard
    // output tells which). The device is closed when the last holder lets go of it; when
    // even the dummy driver fails, the output is not open and stays so until then.
    static std::shared_ptr<AudioOutput> acquire();

    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool is_open() const { return open_; }
    // Why the output is not open ("" when it is).
    const std::string& failure() const { return failure_; }
    Format format() const { return format_; }

    // Stops every mixer channel at once (cues and tones; the voice is not a channel).
    void halt_channels() const;

    // Fills a period of the device in format(), which holds silence on entry; the mixer's
    // channels are added afterwards. Runs on SDL's audio thread: it must be quick.
    using Feed = std::function<void(std::uint8_t* stream, int length)>;
    // Installs the voice's feed in place of any other and returns its number.
    unsigned set_voice_feed(Feed feed);
    // Removes the feed of that number (a feed installed later stays). When it returns, the
    // audio thread no longer runs it.
    void remove_voice_feed(unsigned id);

private:
    AudioOutput();
    static void music_hook(void* self, std::uint8_t* stream, int length);

    bool open_ = false;
    bool sdl_started_ = false;
    std::string failure_;
    Format format_;
    // Changed only while the hook is removed, so the audio thread never sees it change.
    Feed feed_;
    unsigned feed_id_ = 0;
    unsigned last_feed_id_ = 0;
};

}  // namespace vornix
