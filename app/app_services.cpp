#include "app/app_services.h"

#include <wx/stdpaths.h>

#include <cstdio>

#include "app/lang.h"
#include "app/speech.h"
#include "audio/sound_worker.h"
#include "audio/speech_front_ends.h"
#include "audio/speech_worker.h"
#include "audio/voice.h"
#include "common/gui_post.h"
#include "common/language.h"
#include "common/paths.h"

namespace vornix {

VoiceSettings voice_settings_from(const Settings& s) {
    VoiceSettings voice;
    voice.voice_enabled = read_setting(s, setting::voice_enabled);
    voice.voice_name = read_setting(s, setting::voice_name);
    voice.voice_rate = read_setting(s, setting::voice_rate);
    voice.voice_pitch = read_setting(s, setting::voice_pitch);
    voice.voice_volume = read_setting(s, setting::voice_volume);
    return voice;
}

AppServices::AppServices(ErrorReporter report_error)
    : report_error_(std::move(report_error)), alive_(std::make_shared<AppServices*>(this)) {
    try {
        start_up();
    } catch (...) {
        // No configuration folder, for one: what was started is stopped and the audio
        // output closed, since no destructor runs for a constructor that throws.
        shut_down({});
        throw;
    }
}

void AppServices::start_up() {
    open_audio_output();

    // The speech worker is made now, so that its interrupt event exists for the sound
    // worker, and started once the settings are known.
    std::weak_ptr<AppServices*> token = alive_;
    speech_worker_ = std::make_unique<SpeechWorker>(
        tts_queue_, [] { return create_voice_from_environment(get_language()); },
        [token](const std::string& message) {
            // The worker has posted this call to the GUI thread already.
            if (auto self = token.lock()) (*self)->notify(message);
        });
    front_ends_ = std::make_unique<SpeechFrontEnds>(
        tts_queue_, *speech_worker_,
        SpeechFrontEnds::Hooks{
            [token](const std::string& text) {
                // A notice is a line of its own.
                auto self = token.lock();
                if (!self || !(*self)->output_sink_ || text.empty()) return;
                (*self)->output_sink_(!text.empty() && text.back() == '\n' ? text : text + "\n");
            },
            [token]() -> double {
                auto self = token.lock();
                if (!self || !(*self)->interpreter_) return 56;
                return (*self)->interpreter_->pitch_period();
            }});

    load_settings();

    pause_event_.set();
    sounds_directory_ = get_app_path("Sounds");
    start_sound_worker();

    memory_map_ = std::make_unique<MemoryMap>(std::nullopt, [this](const std::string& message) {
        post_notify(message);
    });

    speech_worker_->start(voice_settings_from(settings_));

    InterpreterServices services;
    services.tts_queue = &tts_queue_;
    services.sound_queue = &sound_queue_;
    services.memory_map = memory_map_.get();
    services.pause_event = &pause_event_;
    interpreter_ = std::make_unique<VornixInterpreter>(services);
    interpreter_->set_programs_folder(programs_folder_);
}

AppServices::~AppServices() { shut_down({}); }

// The one output of the voice and the cues (with the fall-back to the dummy driver).
void AppServices::open_audio_output() { audio_output_ = AudioOutput::acquire(); }

// The voice, which holds the output too, is gone with the speech worker by now.
void AppServices::close_audio_output() { audio_output_.reset(); }

void AppServices::start_sound_worker() {
    if (!audio_open()) {
        start_sound_drain();
        return;
    }
    SoundWorker::Hooks hooks;
    hooks.notify = [this](const std::string& message) { post_notify(message); };
    hooks.speak = [this](const std::string& text) { speak(text); };
    sound_worker_ = std::make_unique<SoundWorker>(sound_queue_, &tts_queue_,
                                                  speech_worker_->tts_interrupt_event(),
                                                  sounds_directory_, std::move(hooks));
    sound_worker_->set_sound_volume_level(sound_volume_level_);
    sound_worker_->set_sounds_enabled(read_setting(settings_, setting::sounds_enabled));
    sound_worker_->start();
}

void AppServices::start_sound_drain() {
    sound_drain_thread_ = std::thread([this] {
        while (!sound_drain_stop_) {
            auto request = sound_queue_.get(std::chrono::milliseconds(50));
            if (!request) continue;
            if (request->done) request->done->set();
            sound_queue_.task_done();
        }
    });
}

// ---------------------------------------------------------------------------------------
// Settings

void AppServices::load_settings() {
    LoadedSettings loaded = init_settings(
        get_base_config_dir(), wxStandardPaths::Get().GetDocumentsDir().utf8_string(),
        [this](const std::string& message) { report_error(message); });
    settings_ = std::move(loaded.settings);
    settings_file_ = std::move(loaded.settings_file);
    is_first_run_ = loaded.is_first_run;
    programs_folder_ = std::move(loaded.programs_folder);
    apply_settings();
}

void AppServices::apply_settings() {
    sound_volume_level_ = read_setting_number(settings_, setting::sound_volume) / 100.0;
    VoiceSettings voice = voice_settings_from(settings_);
    if (auto folder = read_setting(settings_, setting::programs_folder)) programs_folder_ = *folder;
    if (interpreter_) interpreter_->set_programs_folder(programs_folder_);
    if (sound_worker_) {
        sound_worker_->set_sound_volume_level(sound_volume_level_);
        sound_worker_->set_sounds_enabled(read_setting(settings_, setting::sounds_enabled));
    }
    tts_queue_.put(SpeechRequest::apply_settings(std::move(voice)));
}

bool AppServices::save_settings() {
    return vornix::save_settings(settings_, settings_file_,
                          [this](const std::string& message) { report_error(message); });
}

void AppServices::report_error(const std::string& message) {
    if (report_error_) {
        report_error_(message);
        return;
    }
    // No window yet: a box of its own, spoken through these services' speech.
    show_accessible_error(nullptr, this, message);
}

std::string AppServices::language() const { return get_language(); }

// ---------------------------------------------------------------------------------------
// Speech

Event* AppServices::tts_interrupt_event() {
    return speech_worker_ ? &speech_worker_->tts_interrupt_event() : nullptr;
}

void AppServices::speak(const std::optional<std::string>& text) { speak_on(tts_queue_, text); }

void AppServices::announce(const std::string& text, double pitch) {
    announce_on(tts_queue_, text, pitch);
}

void AppServices::notify(const std::string& text, std::function<void()> callback) {
    if (front_ends_) front_ends_->notify(text, std::move(callback));
}

void AppServices::post_notify(const std::string& text) {
    std::weak_ptr<AppServices*> token = alive_;
    post_to_gui([token, text] {
        if (auto self = token.lock()) (*self)->notify(text);
    });
}

// ---------------------------------------------------------------------------------------
// Closing

void AppServices::speak_while_closing(const std::string& text) {
    if (!speech_worker_) return;
    // What the worker has not taken yet would come first: it is dropped, its producers
    // released, as stopping the worker would do a moment later.
    while (auto request = tts_queue_.get_nowait()) {
        if (request->done) request->done->set();
        tts_queue_.task_done();
    }
    auto heard = std::make_shared<Event>();
    tts_queue_.put(SpeechRequest::speak_blocking(
        text, interpreter_ ? interpreter_->pitch_period() : 56, heard));
    // Bounded, so that a voice that never ends its utterance cannot keep the application.
    heard->wait(kClosingNoticeLimit);
}

void AppServices::shut_down(const std::function<void()>& join_clients) {
    if (shut_down_) return;
    shut_down_ = true;
    // From here on no posted call reaches the services.
    alive_.reset();
    if (interpreter_) {
        try {
            interpreter_->stop();
        } catch (...) {
        }
    }
    pause_event_.set();
    if (speech_worker_) speech_worker_->tts_interrupt_event().set();

    auto step = [this](const char* name, auto&& action) {
        try {
            action();
        } catch (...) {
        }
        shutdown_steps_.push_back(name);
    };
    step("halt channels", [&] {
        if (audio_output_) audio_output_->halt_channels();
    });
    // Saved once while the speech worker still runs, so that a failure (a full disk, a
    // folder made read-only) is heard; the notices of the window can no longer be shown.
    step("save memory", [&] {
        if (!memory_map_) return;
        if (std::optional<std::string> failure = memory_map_->save()) speak_while_closing(*failure);
    });
    step("stop speech worker", [&] {
        if (!speech_worker_) return;
        speech_worker_->tts_thread_stop_event().set();
        tts_queue_.put(SpeechRequest::interrupt());
        // Requests the worker has not taken are dropped; their producers are released.
        while (auto request = tts_queue_.get_nowait()) {
            if (request->done) request->done->set();
            tts_queue_.task_done();
        }
        speech_worker_->stop();  // joins the thread
        front_ends_.reset();     // waiters still waiting post and queue nothing
    });
    step("stop sound worker", [&] {
        if (sound_worker_) {
            sound_worker_->stop();  // joins; must happen before the mixer is closed
            sound_worker_.reset();
        }
        // The sound worker clears the speech worker's interrupt event up to its last
        // request, so the speech worker goes only now; its voice goes with it, before the
        // audio system closes.
        speech_worker_.reset();
        sound_drain_stop_ = true;
        if (sound_drain_thread_.joinable()) sound_drain_thread_.join();
        // The clients' threads end within a few tens of milliseconds once released; they
        // are joined before the memory is saved and what they use goes away.
        if (join_clients) join_clients();
    });
    // Once more with what the joined threads may have written since; a failure now was
    // almost certainly heard above.
    step("save memory again", [&] {
        if (memory_map_) memory_map_->save();
    });
    step("close audio", [&] { close_audio_output(); });
}

}  // namespace vornix
