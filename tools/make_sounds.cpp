// Generates the cue sounds of the "Sounds" folder: the tone base samples "snd<shape>.wav",
// "beep.wav", "click0.wav" to "click19.wav", the key echo cues and "menu.wav".
// Usage: make_sounds <output folder>
//
// Every file is computed from fixed formulas (noise from a fixed-seed generator), so the
// output is the same on every build. All files are 44100 Hz, mono, 16-bit.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio/sound_wav.h"

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

std::vector<std::int16_t> to_pcm(const Samples& s) {
    std::vector<std::int16_t> out;
    out.reserve(s.size());
    for (double v : s) {
        v = std::clamp(v, -1.0, 1.0);
        out.push_back(static_cast<std::int16_t>(std::lround(v * 32767.0)));
    }
    return out;
}

// Scales the samples so that their largest magnitude is `peak`.
void normalise(Samples& s, double peak) {
    double top = 0.0;
    for (double v : s) top = std::max(top, std::fabs(v));
    if (top > 0.0)
        for (double& v : s) v *= peak / top;
}

// A sum of harmonics of `freq`: weights[k] is the amplitude of harmonic k + 1.
double harmonics(double freq, double t, const std::vector<double>& weights) {
    double v = 0.0;
    for (size_t k = 0; k < weights.size(); ++k)
        v += weights[k] * std::sin(2.0 * kPi * freq * static_cast<double>(k + 1) * t);
    return v;
}

// Fades in over `attack` seconds and out over `release` seconds, so short cues start and
// end without a crackle.
void envelope(Samples& s, double attack, double release) {
    const size_t a = static_cast<size_t>(attack * kRate);
    const size_t r = static_cast<size_t>(release * kRate);
    for (size_t i = 0; i < s.size(); ++i) {
        double g = 1.0;
        if (a > 0 && i < a) g = static_cast<double>(i) / static_cast<double>(a);
        if (r > 0 && i + r >= s.size())
            g = std::min(g, static_cast<double>(s.size() - i) / static_cast<double>(r));
        s[i] *= g;
    }
}

// A base sample: 0.1 s at 440 Hz, which is exactly 44 periods (4410 frames), so the sample
// loops without a seam. No envelope: the tone is looped for as long as it lasts.
Samples base_sample(const std::vector<double>& weights) {
    Samples s(kRate / 10);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = harmonics(440.0, static_cast<double>(i) / kRate, weights);
    normalise(s, 0.45);
    return s;
}

// A tone of `seconds` at `freq`, with a short fade at both ends.
Samples tone(double freq, double seconds, const std::vector<double>& weights, double peak) {
    Samples s(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = harmonics(freq, static_cast<double>(i) / kRate, weights);
    normalise(s, peak);
    envelope(s, 0.004, std::min(0.02, seconds / 3));
    return s;
}

// A fixed-seed linear congruential generator: the same noise on every build.
struct Noise {
    std::uint32_t state;
    double next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1.0;
    }
};

// Click n: 0 to 9 are short pitched ticks rising by whole tones from 600 Hz; 10 to 19 are
// soft noise ticks, smoothed more for the higher numbers. All decay within about 25 ms.
Samples click(int n) {
    const double seconds = n < 10 ? 0.025 : 0.018;
    Samples s(static_cast<size_t>(seconds * kRate));
    if (n < 10) {
        const double freq = 600.0 * std::pow(2.0, n / 6.0);
        for (size_t i = 0; i < s.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            s[i] = std::sin(2.0 * kPi * freq * t) * std::exp(-t / 0.005);
        }
    } else {
        Noise noise{static_cast<std::uint32_t>(12345 + n)};
        const double smooth = 0.15 + 0.07 * (n - 10);   // one-pole low-pass coefficient
        double y = 0.0;
        for (size_t i = 0; i < s.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            y += (noise.next() - y) * (1.0 - smooth);
            s[i] = y * std::exp(-t / 0.004);
        }
    }
    normalise(s, 0.5);
    envelope(s, 0.0005, 0.002);
    return s;
}

Samples concat(const std::vector<Samples>& parts) {
    Samples out;
    for (const Samples& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

bool write(const std::filesystem::path& folder, const std::string& name, const Samples& s) {
    const std::string path = (folder / name).string();
    if (!vornix::write_wav_mono16(path, to_pcm(s), kRate)) {
        std::fprintf(stderr, "make_sounds: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds <output folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);

    // Timbres of the tone generator. The interface uses 1, 2, 3 and 5; BASIC starts at 0.
    const std::vector<std::vector<double>> shapes = {
        {1.0},                                                  // 0 sine
        {1.0, 0.0, 1.0 / 3, 0.0, 1.0 / 5, 0.0, 1.0 / 7},        // 1 soft square
        {1.0, 0.0, -1.0 / 9, 0.0, 1.0 / 25, 0.0, -1.0 / 49},    // 2 triangle
        {1.0, 0.5, 1.0 / 3, 0.25, 0.2, 1.0 / 6},                // 3 soft sawtooth
        {1.0, 0.5, 0.3},                                        // 4 reed
        {1.0, 0.5, 0.0, 0.25},                                  // 5 mellow organ
        {1.0, 0.7, 0.58, 0.5, 0.45, 0.41},                      // 6 bright
        {1.0, 0.0, 0.6},                                        // 7 hollow
    };
    bool ok = true;
    for (size_t shape = 0; shape < shapes.size(); ++shape)
        ok &= write(folder, "snd" + std::to_string(shape) + ".wav", base_sample(shapes[shape]));

    for (int n = 0; n < 20; ++n) ok &= write(folder, "click" + std::to_string(n) + ".wav", click(n));

    ok &= write(folder, "beep.wav", tone(880.0, 0.15, {1.0, 0.15}, 0.4));

    // Key echo cues: short, and different enough to tell apart while typing.
    ok &= write(folder, "eletter.wav", tone(1200.0, 0.035, {1.0}, 0.35));
    ok &= write(folder, "ecapital.wav",
                concat({tone(1000.0, 0.03, {1.0}, 0.35), tone(1500.0, 0.03, {1.0}, 0.35)}));
    ok &= write(folder, "enumber.wav", tone(700.0, 0.035, {1.0, 0.3}, 0.35));
    ok &= write(folder, "esign.wav", tone(500.0, 0.04, {1.0, 0.0, -1.0 / 9}, 0.35));

    // The application menu's opening cue: a rising major arpeggio.
    ok &= write(folder, "menu.wav",
                concat({tone(523.25, 0.07, {1.0, 0.3}, 0.35), tone(659.25, 0.07, {1.0, 0.3}, 0.35),
                        tone(783.99, 0.1, {1.0, 0.3}, 0.35)}));
    return ok ? 0 : 1;
}
