// The feature owners of the main window, built with what they use of the application's
// services and with the window as each sees them.
#include "app/my_frame.h"

namespace vornix {

// The queue, memory map and pause event are taken as pointers now, while the interrupt event,
// language and workers are looked up at each use, since they can change or become null later. The
// lambdas capture this window, so no copy of the result may be called after it has gone.
FeatureServices MyFrame::_feature_services() {
    FeatureServices features;
    features.tts_queue = &services_->tts_queue();
    features.interrupt_event = [this] { return services_->tts_interrupt_event(); };
    features.put_sound = [this](SoundRequest request) { _put_sound(std::move(request)); };
    features.speak_with_done = [this](const std::string& text, std::function<void()> on_done) {
        _speak_nonblocking_with_done(text, std::move(on_done));
    };
    features.language = [this] { return services_->language(); };
    features.memory_map = &services_->memory_map();
    features.pause_event = &services_->pause_event();
    features.speech_worker = [this] { return services_->speech_worker(); };
    features.sound_worker = [this] { return services_->sound_worker(); };
    return features;
}

// The order matters: each view is made before the owner that receives it by reference, and
// braille_ before program_keys_ and editor_commands_, which both take *braille_. Moving it later
// would dereference an empty pointer.
void MyFrame::_build_owners() {
    help_view_ = _make_help_view();
    help_ = std::make_unique<HelpCommands>(_feature_services(), *help_view_);
    braille_view_ = _make_braille_view();
    braille_ = std::make_unique<BrailleKeyboard>(_feature_services(), *braille_view_);
    program_keys_view_ = _make_program_keys_view();
    program_keys_ = std::make_unique<ProgramKeys>(_feature_services(), *program_keys_view_, *braille_,
                                                  pronunciation_map);
    editor_control_ = _make_editor_control();
    editor_commands_ = std::make_unique<EditorCommands>(_feature_services(), *editor_control_, *braille_,
                                                        pronunciation_map);
}

}  // namespace vornix
