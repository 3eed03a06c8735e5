// The real main window with the espeak-ng voice on SDL's dummy driver, which has a single
// output device: the window's speech reaches the device that the cues play on. A tap on the
// mixed output (after the voice and every mixer channel) hears the voice while a cue plays.
#include <wx/frame.h>

#include <memory>

#include "app/my_frame.h"
#include "audio/sound_worker.h"
#include "common/paths.h"
#include "gui_test_support.h"
#include "tests/audio/sound_test_support.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace {

using namespace gui_test;

TEST(SharedAudioOutput, TheWindowsSpeechIsHeardOnTheCuesDeviceWhileACuePlays) {
    Sandbox sandbox;
    unsetenv("VORNIX_VOICE");   // the espeak-ng voice, not the transcript
    set_language("en");
    auto services = std::make_shared<AppServices>();
    auto* frame = new MyFrame(services, get_app_name(), false);
    ASSERT_TRUE(services->audio_open());
    SoundWorker* sounds = services->sound_worker();
    ASSERT_NE(sounds, nullptr);

    // The base samples are loud: at a tenth of the volume, the cue alone stays far below
    // what counts as the voice.
    sounds->set_sound_volume_level(0.1);
    services->tts_queue().put(SpeechRequest::interrupt());   // the start-up announcement
    services->sound_queue().put(SoundRequest::sound({{440.0}, 600000, 0}));
    // The tone's channel starts once its sample array is made.
    ASSERT_TRUE(pump_until([&] { return sounds->is_sound_playing() && Mix_Playing(-1) > 0; }));

    test::OutputTap tap(6000);
    // Long enough for the start-up speech, cut above, to have left the output.
    ASSERT_TRUE(pump_until([&] { return tap.frames() > 8 * AudioOutput::kFramesPerPeriod; }));
    const long quiet_from = tap.frames();
    ASSERT_TRUE(pump_until([&] { return tap.frames() > quiet_from + 8 * AudioOutput::kFramesPerPeriod; }));
    EXPECT_GT(tap.peak_since(quiet_from), 0) << "the cue is heard";
    ASSERT_LT(tap.peak_since(quiet_from), 6000) << "the cue alone is too loud for the test";
    const long spoken_from = tap.frames();

    services->tts_queue().put(SpeechRequest::speak_purge("Hello, this is the one shared output."));
    EXPECT_TRUE(pump_until([&] { return tap.last_loud() >= spoken_from; }))
        << "the voice never reached the output";
    EXPECT_TRUE(sounds->is_sound_playing()) << "the cue goes on under the voice";

    frame->Close(true);
    wait_windows_gone();
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
