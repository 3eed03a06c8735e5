#include "audio/audio_output.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <mutex>

namespace vornix {

namespace {

std::mutex& output_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Guards the feed functions of the one output against each other.
std::mutex& feed_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::weak_ptr<AudioOutput>& current_output() {
    static std::weak_ptr<AudioOutput> output;
    return output;
}

}  // namespace

std::size_t AudioOutput::Format::frame_size() const {
    return static_cast<std::size_t>(SDL_AUDIO_BITSIZE(sdl_format) / 8) *
           static_cast<std::size_t>(channels);
}

std::shared_ptr<AudioOutput> AudioOutput::acquire() {
    std::lock_guard lock(output_mutex());
    if (auto open = current_output().lock()) return open;
    std::shared_ptr<AudioOutput> output(new AudioOutput());
    current_output() = output;
    return output;
}

AudioOutput::AudioOutput() {
    auto open_mixer = [this] {
        if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS,
                          kFramesPerPeriod) != 0)
            return false;
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        if (Mix_QuerySpec(&frequency, &format, &channels) == 0) {
            Mix_CloseAudio();
            return false;
        }
        format_ = {frequency, format, channels};
        return true;
    };
    // SDL would otherwise catch SIGINT and SIGTERM and turn them into quit events that
    // nobody reads, so the application could no longer be ended by a signal.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        sdl_started_ = true;
        open_ = open_mixer();
    }
    if (!open_) {
        std::fprintf(stdout, "Audio output unavailable (%s); using SDL's dummy driver.\n",
                     SDL_GetError());
        std::fflush(stdout);
        if (sdl_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdl_started_ = false;
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            sdl_started_ = true;
            open_ = open_mixer();
        }
    }
    if (!open_) failure_ = SDL_GetError();
}

AudioOutput::~AudioOutput() {
    if (open_) {
        Mix_HookMusic(nullptr, nullptr);
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
    }
    Mix_Quit();
    if (sdl_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::halt_channels() const {
    if (open_) Mix_HaltChannel(-1);
}

void AudioOutput::music_hook(void* self, std::uint8_t* stream, int length) {
    auto* output = static_cast<AudioOutput*>(self);
    if (output->feed_) output->feed_(stream, length);
}

unsigned AudioOutput::set_voice_feed(Feed feed) {
    std::lock_guard lock(feed_mutex());
    // Removing the hook waits for a period being mixed to end (the mixer holds the device's
    // lock while it mixes), so the feed is never replaced under the audio thread's feet.
    if (open_) Mix_HookMusic(nullptr, nullptr);
    feed_ = std::move(feed);
    feed_id_ = ++last_feed_id_;
    if (open_ && feed_) Mix_HookMusic(&AudioOutput::music_hook, this);
    return feed_id_;
}

void AudioOutput::remove_voice_feed(unsigned id) {
    std::lock_guard lock(feed_mutex());
    if (id != feed_id_) return;
    if (open_) Mix_HookMusic(nullptr, nullptr);
    feed_ = nullptr;
    feed_id_ = 0;
}

}  // namespace vornix
