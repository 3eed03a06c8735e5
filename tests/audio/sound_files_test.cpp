// The generated "Sounds" folder beside the program: every cue the system names is there,
// readable by the mixer, the base samples are recorded at 440 Hz and loop without a seam,
// and the generator gives the same bytes on every run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "sound_test_support.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;

// Tests run from <build>/tests; the program and its data sit in <build>/bin, the build tools
// in <build>/tools.
fs::path build_dir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }
fs::path sounds_dir() { return build_dir() / "bin" / "Sounds"; }

std::vector<std::string> named_cues() {
    std::vector<std::string> names = {"beep.wav", "eletter.wav", "ecapital.wav", "enumber.wav",
                                      "esign.wav", "menu.wav"};
    for (int n = 0; n < 20; ++n) names.push_back("click" + std::to_string(n) + ".wav");
    for (int shape : {0, 1, 2, 3, 5}) names.push_back("snd" + std::to_string(shape) + ".wav");
    return names;
}

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double seconds_of(const MixSound& sound) {
    return static_cast<double>(sound.samples().frames()) / test::kTestRate;
}

TEST(CueFiles, EveryNamedCueLoadsAndIsShort) {
    for (const std::string& name : named_cues()) {
        SCOPED_TRACE(name);
        const MixSound sound = MixSound::load((sounds_dir() / name).string());
        ASSERT_TRUE(sound) << Mix_GetError();
        EXPECT_GT(seconds_of(sound), 0.0);
        EXPECT_LE(seconds_of(sound), 0.5);
    }
    // A key click must not hold a typist back.
    EXPECT_LE(seconds_of(MixSound::load((sounds_dir() / "click2.wav").string())), 0.03);
}

TEST(CueFiles, BaseSamplesAreRecordedAt440HzAndLoopSeamlessly) {
    for (int shape : {0, 1, 2, 3, 4, 5, 6, 7}) {
        SCOPED_TRACE(shape);
        const MixSound sound = MixSound::load((sounds_dir() / ("snd" + std::to_string(shape) + ".wav")).string());
        ASSERT_TRUE(sound);
        const SampleArray samples = sound.samples();
        EXPECT_EQ(samples.frames(), 4410u);   // 0.1 s: exactly 44 periods of 440 Hz
        if (shape == 0) {
            EXPECT_NEAR(test::measured_frequency(samples), 440.0, 1.0);
        }
        // Looping joins the last frame to the first: their step must be like any other step
        // of the waveform, not a jump.
        auto left = [&](size_t frame) {
            std::int16_t v;
            std::memcpy(&v, samples.bytes.data() + frame * samples.frame_size, 2);
            return static_cast<int>(v);
        };
        int largest_step = 0;
        for (size_t f = 1; f < samples.frames(); ++f)
            largest_step = std::max(largest_step, std::abs(left(f) - left(f - 1)));
        EXPECT_LE(std::abs(left(0) - left(samples.frames() - 1)), largest_step);
    }
}

TEST(CueFiles, GeneratorIsDeterministic) {
    test::SoundFolder again;
    const std::string command = (build_dir() / "tools" / "make_sounds").string() + " " + again.str();
    ASSERT_EQ(std::system(command.c_str()), 0);
    size_t compared = 0;
    for (const auto& entry : fs::directory_iterator(sounds_dir())) {
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(file_bytes(entry.path()), file_bytes(again.path_of(entry.path().filename().string())));
        ++compared;
    }
    EXPECT_EQ(compared, named_cues().size() + 3);   // with the spare shapes 4, 6 and 7
}

}  // namespace
}  // namespace vornix
