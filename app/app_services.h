// The application's services: the settings, the speech and sound queues with their workers
// and the audio output, the emulated memory, the interpreter and the interface language.
// Built once at start before any window (App::OnInit, or a test), they outlive every
// window; the main window and the dialogs are their clients and never own any of them.
// `shut_down` stops everything in the order the close sequence needs.
//
// Threads: construction, the settings, `notify`, `shut_down` and the sinks run on the GUI
// thread; the queues, `post_notify`, `speak` and `announce` may be used from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/settings.h"
#include "audio/audio_output.h"
#include "basic/memory_map.h"
#include "basic/vornix_interpreter.h"
#include "common/event.h"
#include "common/requests.h"
#include "dialogs/dialog_services.h"

namespace vornix {

class SoundWorker;
class SpeechFrontEnds;
class SpeechWorker;

// The voice keys of the settings, with their defaults.
VoiceSettings voice_settings_from(const Settings& settings);

class AppServices : public DialogServices {
public:
    // Shows an error to the user (an error box); used for the settings file's problems.
    using ErrorReporter = std::function<void(const std::string& message)>;
    // Shows a text in the output area as it is (the notices' line).
    using OutputSink = std::function<void(const std::string& text)>;

    // Opens the audio output, creates the speech worker, loads the settings (their
    // problems go to `report_error`), starts the sound worker, loads the emulated memory,
    // starts the speech worker with the saved voice and creates the interpreter. The
    // interface language is the one selected before (set_language). Without a reporter,
    // errors are shown in an error box of their own, spoken through these services.
    explicit AppServices(ErrorReporter report_error = {});
    // Shuts down as shut_down({}) does, when no window did it first.
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // --- Settings (GUI thread) ---
    Settings& settings() override { return settings_; }
    const Settings& settings() const { return settings_; }
    const std::string& settings_file() const { return settings_file_; }
    bool is_first_run() const { return is_first_run_; }
    const std::string& programs_folder() const { return programs_folder_; }
    // Hands the settings in force to the workers and the interpreter.
    void apply_settings() override;
    // Writes the settings file; a failure goes to the error reporter and gives false.
    bool save_settings() override;
    // The reporter of later errors (the main window installs its error box); empty goes
    // back to the box of its own.
    void set_error_reporter(ErrorReporter report_error) { report_error_ = std::move(report_error); }
    void report_error(const std::string& message);

    // --- The interface language ---
    std::string language() const override;

    // --- Speech and sound ---
    SpeechQueue& tts_queue() { return tts_queue_; }
    SoundQueue& sound_queue() { return sound_queue_; }
    // The speech interrupt event; null once the speech worker has stopped.
    Event* tts_interrupt_event();
    // The speech the error boxes use; null once shut down.
    SpeechQueue* owner_tts_queue() override { return shut_down_ ? nullptr : &tts_queue_; }
    Event* owner_tts_interrupt_event() override { return tts_interrupt_event(); }
    SpeechWorker* speech_worker() { return speech_worker_.get(); }
    SpeechFrontEnds* front_ends() { return front_ends_.get(); }
    // Null when no audio output could be opened (a drain then serves the sound queue).
    SoundWorker* sound_worker() { return sound_worker_.get(); }
    // Whether the audio output is open (on the device, or on SDL's dummy driver).
    bool audio_open() const { return audio_output_ && audio_output_->is_open(); }
    double sound_volume_level() const { return sound_volume_level_; }
    const std::string& sounds_directory() const { return sounds_directory_; }

    // Immediate speech that cuts off whatever is being said; nothing for an empty text.
    void speak(const std::optional<std::string>& text) override;
    // A status message heard to its end; nobody waits for it.
    void announce(const std::string& text, double pitch = 56) override;
    // Shows the text through the output sink, speaks it at the interpreter's pitch period,
    // then runs `callback` (if any) and announces "Ready". GUI thread.
    void notify(const std::string& text, std::function<void()> callback = {});
    // The same from any thread: posted to the GUI thread; dropped once shut down.
    void post_notify(const std::string& text);
    // Where notices are shown; empty shows nothing. GUI thread.
    void set_output_sink(OutputSink sink) { output_sink_ = std::move(sink); }

    // --- The emulated machine ---
    MemoryMap& memory_map() { return *memory_map_; }
    VornixInterpreter& interpreter() { return *interpreter_; }
    // Set while a program may run, cleared to pause it.
    Event& pause_event() { return pause_event_; }

    // --- Closing ---
    // Stops, in this order: the mixer's channels, the memory saved (a failure spoken to its
    // end), the speech worker (requests not taken are dropped, their producers released),
    // the sound worker, then `join_clients` (the clients' threads, which may still have used
    // the workers), the memory saved again, and the audio output closed. Each step is
    // recorded in shutdown_steps; runs once.
    void shut_down(const std::function<void()>& join_clients);
    bool is_shut_down() const { return shut_down_; }
    // What closing did, in order; read by the tests of the shutdown sequence.
    const std::vector<std::string>& shutdown_steps() const { return shutdown_steps_; }

private:
    void start_up();
    void open_audio_output();
    void close_audio_output();
    void start_sound_worker();
    void start_sound_drain();
    void load_settings();
    // Speaks `text` to its end (at most kClosingNoticeLimit) before the speech worker stops.
    void speak_while_closing(const std::string& text);
    static constexpr std::chrono::seconds kClosingNoticeLimit{15};

    ErrorReporter report_error_;
    OutputSink output_sink_;
    // Cleared at shut-down, so that calls posted earlier find nothing to reach.
    std::shared_ptr<AppServices*> alive_;

    Settings settings_;
    std::string settings_file_;
    bool is_first_run_ = false;
    std::string programs_folder_;
    double sound_volume_level_ = 1.0;
    std::string sounds_directory_;

    // The one output of the voice and the cues; let go of as the last step of closing.
    std::shared_ptr<AudioOutput> audio_output_;
    bool shut_down_ = false;
    std::vector<std::string> shutdown_steps_;

    // The queues first: the workers are declared after what they serve, and destroyed
    // before it.
    SoundQueue sound_queue_;
    SpeechQueue tts_queue_;
    Event pause_event_;
    std::unique_ptr<SpeechWorker> speech_worker_;
    std::unique_ptr<SpeechFrontEnds> front_ends_;
    std::unique_ptr<SoundWorker> sound_worker_;
    // Serves the sound queue when no audio output could be opened at all, so that producers
    // waiting on their sounds are released.
    std::thread sound_drain_thread_;
    std::atomic<bool> sound_drain_stop_{false};
    std::unique_ptr<MemoryMap> memory_map_;
    std::unique_ptr<VornixInterpreter> interpreter_;
};

}  // namespace vornix
