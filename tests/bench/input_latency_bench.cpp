// How fast the real main window answers the keyboard with the espeak-ng voice, on SDL's
// dummy driver under Xvfb:
//   1. a letter typed into the input field: to the key-down event reaching the window, to
//      the echo's request on the speech queue, to the text handed to espeak-ng and to the
//      first non-silent sample of the voice handed to the audio output (target 20 ms);
//   2. Enter on "PRINT 1": to the first non-silent sample of the answer (target 50 ms).
// Keys are typed with wxUIActionSimulator; times count from just before the simulated key
// ("key", "Enter") and, without the simulator's and X server's share, from the key-down
// event reaching the input field ("key-down").
//
// The window makes its voice itself, so the samples are watched from outside: this program
// defines Mix_HookMusic and espeak_Synth, which the dynamic linker prefers to the
// libraries' own; both note what they need and call the real function. The voice feeds the
// one audio output through the mixer's music hook, so the watching hook sees the voice's
// part of each period alone, before the cues are mixed in.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>
#include <espeak-ng/speak_lib.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/gui_poster.h"
#include "app/lang.h"
#include "app/my_frame.h"
#include "tests/gui/my_frame_access.h"
#include "common/language.h"
#include "common/paths.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// --- Taps (audio thread, speech worker, a watcher thread) ---
std::atomic<long long> last_loud_ns{0};   // any loud period of the voice
std::atomic<long long> first_loud_ns{0};  // the first one after arming; 0 = none yet
std::atomic<long long> first_synth_ns{0};
std::atomic<long long> first_put_ns{0};
std::atomic<bool> armed{false};
std::mutex synth_mutex;
std::string first_synth_text;

using MusicHook = void (*)(void*, Uint8*, int);
MusicHook voice_hook = nullptr;

void watching_hook(void* userdata, Uint8* stream, int length) {
    voice_hook(userdata, stream, length);
    auto* samples = reinterpret_cast<const int16_t*>(stream);
    const size_t count = static_cast<size_t>(length) / sizeof(int16_t);
    if (!std::any_of(samples, samples + count, [](int16_t s) { return s > 200 || s < -200; }))
        return;
    const long long t = now_ns();
    last_loud_ns = t;
    if (armed) {
        long long expected = 0;
        first_loud_ns.compare_exchange_strong(expected, t);
    }
}

}  // namespace

extern "C" void Mix_HookMusic(MusicHook mix_func, void* arg) {
    using Real = void (*)(MusicHook, void*);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "Mix_HookMusic"));
    if (!mix_func) {
        real(nullptr, nullptr);
        return;
    }
    // Set before the real call, which takes the audio device's lock the audio thread holds
    // while it mixes.
    voice_hook = mix_func;
    real(&watching_hook, arg);
}

extern "C" espeak_ERROR espeak_Synth(const void* text, size_t size, unsigned int position,
                                     espeak_POSITION_TYPE position_type, unsigned int end_position,
                                     unsigned int flags, unsigned int* unique_identifier,
                                     void* user_data) {
    using Real = espeak_ERROR (*)(const void*, size_t, unsigned int, espeak_POSITION_TYPE,
                                  unsigned int, unsigned int, unsigned int*, void*);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "espeak_Synth"));
    if (armed) {
        long long expected = 0;
        if (first_synth_ns.compare_exchange_strong(expected, now_ns())) {
            std::lock_guard lock(synth_mutex);
            first_synth_text = text ? static_cast<const char*>(text) : "";
        }
    }
    return real(text, size, position, position_type, end_position, flags, unique_identifier,
                user_data);
}

namespace {

// The GUI thread's events, with a short sleep: the simulated key is only dispatched while
// this runs, so a long sleep would add to every figure.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        if (auto* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        if (done()) return true;
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(100us);
    }
}
void pump_for(std::chrono::milliseconds d) { pump_until([] { return false; }, d); }

// Pumps until the voice has been silent for `quiet` (and at most `timeout`).
bool wait_silent(std::chrono::milliseconds quiet = 400ms, std::chrono::milliseconds timeout = 15000ms) {
    return pump_until([&] { return now_ns() - last_loud_ns.load() > quiet.count() * 1000000LL; },
                      timeout);
}

// Notes the first key-down that reaches the input field.
class KeyDownFilter : public wxEventFilter {
public:
    wxWindow* field = nullptr;
    std::atomic<long long> first_ns{0};
    int FilterEvent(wxEvent& event) override {
        if (armed && event.GetEventType() == wxEVT_KEY_DOWN && event.GetEventObject() == field) {
            long long expected = 0;
            first_ns.compare_exchange_strong(expected, now_ns());
        }
        return Event_Skip;
    }
};

// Notes when the speech queue first holds an unfinished request after arming.
class QueueWatcher {
public:
    explicit QueueWatcher(vornix::SpeechQueue& queue) : thread_([this, &queue] {
        while (!stop_) {
            if (armed && first_put_ns.load() == 0 && queue.unfinished() > 0) {
                first_put_ns = now_ns();
            }
            std::this_thread::sleep_for(20us);
        }
    }) {}
    ~QueueWatcher() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Figures {
    explicit Figures(std::string n) : name(std::move(n)) {}
    std::string name;
    std::vector<double> ms;
    void add(long long from, long long to) {
        if (from && to) ms.push_back((to - from) / 1e6);
    }
    void print(int repetitions) const {
        if (std::getenv("LATENCY_DEBUG")) {
            std::printf("%s:", name.c_str());
            for (double v : ms) std::printf(" %.1f", v);
            std::printf("\n");
        }
        if (ms.empty()) {
            std::printf("%-34s  no samples of %d\n", name.c_str(), repetitions);
            return;
        }
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted.size() % 2 ? sorted[sorted.size() / 2]
                                                : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
        std::printf("%-34s  median %7.2f ms  worst %7.2f ms  best %7.2f ms  (%zu of %d)\n",
                    name.c_str(), median, sorted.back(), sorted.front(), sorted.size(), repetitions);
    }
};

void arm() {
    first_loud_ns = 0;
    first_synth_ns = 0;
    first_put_ns = 0;
    armed = true;
}

int run(int repetitions) {
    auto* frame = new vornix::MyFrame(std::make_shared<vornix::AppServices>(), vornix::get_app_name(), false);
    if (!pump_until([&] { return frame->IsShownOnScreen(); }, 5000ms)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    pump_for(200ms);
    wxUIActionSimulator sim;
    // Without a window manager the keyboard follows the pointer.
    sim.MouseMove(parts(frame).input_field->GetScreenRect().GetPosition() + wxPoint(10, 5));
    pump_for(100ms);
    sim.MouseClick();
    // The start-up announcement, then the field handed over.
    pump_until([] { return last_loud_ns.load() != 0; }, 10000ms);
    wait_silent(600ms);
    if (!pump_until([&] { return parts(frame).input_field->HasFocus(); }, 3000ms)) {
        std::fprintf(stderr, "the input field has no focus\n");
        return 1;
    }
    if (std::getenv("LATENCY_DEBUG"))
        std::fprintf(stderr, "loud=%lld output=%s\n", last_loud_ns.load(),
                     parts(frame).output_text->GetValue().utf8_string().c_str());
    if (!voice_hook) {
        std::fprintf(stderr, "the voice's feed of the audio output was not seen\n");
        return 1;
    }

    KeyDownFilter filter;
    filter.field = parts(frame).input_field;
    wxEvtHandler::AddFilter(&filter);
    int result = 0;
    {
        QueueWatcher watcher(frame->services().tts_queue());

        // 1. Key echo.
        Figures key_event{"key -> key-down in the window"}, key_put{"key -> echo request queued"},
            key_synth{"key -> text handed to espeak-ng"}, key_sound{"key -> first audio sample"},
            key_call{"key -> simulator call returned"}, down_put{"key-down -> echo request queued"},
            down_sound{"key-down -> first audio sample"};
        std::string echo_text;
        std::vector<std::pair<double, char>> by_letter;  // key-down -> first audio sample
        for (int i = 0; i < repetitions; ++i) {
            parts(frame).input_field->Clear();
            pump_until([&] { return frame->services().tts_queue().unfinished() == 0; }, 2000ms);
            wait_silent(150ms);
            const char letter = static_cast<char>('a' + i % 26);
            filter.first_ns = 0;
            arm();
            const long long start = now_ns();
            sim.Char(letter);
            const long long returned = now_ns();
            pump_until([] { return first_loud_ns.load() != 0; }, 2000ms);
            armed = false;
            key_event.add(start, filter.first_ns);
            key_put.add(start, first_put_ns);
            key_synth.add(start, first_synth_ns);
            key_sound.add(start, first_loud_ns);
            if (first_loud_ns && filter.first_ns) by_letter.emplace_back((first_loud_ns - filter.first_ns) / 1e6, letter);
            key_call.add(start, returned);
            down_put.add(filter.first_ns, first_put_ns);
            down_sound.add(filter.first_ns, first_loud_ns);
            if (i == 0) {
                std::lock_guard lock(synth_mutex);
                echo_text = first_synth_text;
            }
        }
        parts(frame).input_field->Clear();
        wait_silent();

        // 2. Enter on PRINT 1.
        Figures print_put{"Enter -> first request queued"}, print_synth{"Enter -> text handed to espeak-ng"},
            print_sound{"Enter -> first audio sample"}, enter_down{"Enter -> key-down in the window"},
            down_print{"key-down -> first audio sample"};
        std::string print_text;
        for (int i = 0; i < repetitions; ++i) {
            parts(frame).input_field->ChangeValue("PRINT 1");
            parts(frame).input_field->SetInsertionPointEnd();
            pump_for(50ms);
            pump_until([&] { return frame->services().tts_queue().unfinished() == 0; }, 2000ms);
            wait_silent(300ms);
            filter.first_ns = 0;
            arm();
            const long long start = now_ns();
            sim.Char(WXK_RETURN);
            pump_until([] { return first_loud_ns.load() != 0; }, 3000ms);
            armed = false;
            print_put.add(start, first_put_ns);
            print_synth.add(start, first_synth_ns);
            print_sound.add(start, first_loud_ns);
            enter_down.add(start, filter.first_ns);
            down_print.add(filter.first_ns, first_loud_ns);
            if (i == 0) {
                std::lock_guard lock(synth_mutex);
                print_text = first_synth_text;
            }
            // " 1" is followed by "Ready" and a cleared field.
            wait_silent(300ms);
        }

        std::printf("espeak-ng on SDL's dummy driver, %d repetitions each\n", repetitions);
        std::printf("key echo (first text handed over: \"%s\"), target 20 ms\n", echo_text.c_str());
        for (const Figures* f : {&key_call, &key_event, &key_put, &key_synth, &key_sound, &down_put, &down_sound}) f->print(repetitions);
        if (!by_letter.empty()) {
            std::sort(by_letter.begin(), by_letter.end());
            std::printf("slowest letters, key-down -> first audio sample:");
            for (size_t k = by_letter.size(); k > 0 && k + 4 > by_letter.size(); --k)
                std::printf("  %c %.1f ms", by_letter[k - 1].second, by_letter[k - 1].first);
            std::printf("\n");
        }
        std::printf("PRINT 1 (first text handed over: \"%s\"), target 50 ms\n", print_text.c_str());
        for (const Figures* f : {&enter_down, &print_put, &print_synth, &print_sound, &down_print}) f->print(repetitions);
        if (key_sound.ms.empty() || print_sound.ms.empty()) result = 1;
    }
    wxEvtHandler::RemoveFilter(&filter);
    frame->Close(true);
    pump_for(300ms);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    int repetitions = 26;  // every letter once
    if (argc > 1) repetitions = std::max(1, std::atoi(argv[1]));
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("VORNIX_VOICE");  // the espeak-ng engine
    const auto config = std::filesystem::temp_directory_path() /
                        ("vornix-latency-" + std::to_string(::getpid()));
    std::filesystem::create_directories(config / "programs");
    // As after the first start, with nothing reaching the network and the programs folder
    // inside the benchmark's own folder.
    std::ofstream(config / "settings.json")
        << "{\"check_updates_on_start\": false, \"collect_analytics\": false, "
           "\"programs_folder\": \"" << (config / "programs").string() << "\"}";
    setenv("VORNIX_CONFIG_DIR", config.c_str(), 1);

    wxApp::SetInstance(new wxApp);
    int fake_argc = 1;
    if (!wxEntryStart(fake_argc, argv)) {
        std::fprintf(stderr, "cannot start wxWidgets (no display?)\n");
        return 1;
    }
    int result = 1;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        vornix::set_app_dir(VORNIX_APP_DIR);
        vornix::init_language();
        vornix::set_language("en");
        vornix::install_wx_gui_poster();
        result = run(repetitions);
    }
    wxEntryCleanup();
    std::error_code ec;
    std::filesystem::remove_all(config, ec);
    return result;
}
