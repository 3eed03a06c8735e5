// The voice engines on their own: the transcript file, the SSML reading, and espeak-ng on
// SDL's dummy audio driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "audio/speech_espeak.h"
#include "audio/speech_ssml.h"
#include "audio/voice.h"
#include "speech_test_support.h"

namespace vornix::testing {
namespace {

// Checks the voice engines directly, with no worker or queue in between. The transcript tests
// speak into a file in the temporary directory and parse it back with read_lines. Lines reach that
// file some time after Speak returns, so the tests poll with eventually() before they count, and a
// file that does not exist yet reads as an empty list. The SSML tests call the text helpers alone.
// The espeak-ng tests select SDL's dummy driver before a voice is created and judge the sound by
// counting the samples handed to a callback.
std::vector<nlohmann::json> read_lines(const std::filesystem::path& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST(TranscriptVoice, WritesEachUtteranceAsAJsonLineWhenItEnds) {
    auto path = std::filesystem::temp_directory_path() /
                ("speech_transcript_" + std::to_string(::getpid()) + ".jsonl");
    // The line counts below are exact, so nothing left under this name by an earlier run may
    // remain.
    std::filesystem::remove(path);
    {
        TranscriptOptions options;
        options.path = path.string();
        options.per_char = 5ms;
        TranscriptVoice voice(options);
        voice.SetRate(3);
        voice.SetVolume(40);
        voice.Speak(wrap_in_prosody("-20%", "Příliš &amp; dost"), 11);
        ASSERT_TRUE(voice.WaitUntilDone(2000));
        // The end of the speech and the writing of its line are separate steps, so the file is
        // polled even after WaitUntilDone.
        ASSERT_TRUE(eventually([&] { return read_lines(path).size() == 1; }));
        voice.Speak("cut off soon", 3);
        // This purge comes long before the 12 characters, 60 ms at 5 ms each, are over. It adds no
        // line of its own: the file ends with two.
        voice.Speak("", 2);
        ASSERT_TRUE(eventually([&] { return read_lines(path).size() == 2; }));
    }
    auto lines = read_lines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["spoken"], "Příliš & dost");
    EXPECT_EQ(lines[0]["ssml"], true);
    EXPECT_EQ(lines[0]["pitch"], "-20%");
    EXPECT_EQ(lines[0]["rate"], 3);
    EXPECT_EQ(lines[0]["volume"], 40);
    EXPECT_EQ(lines[0]["voice"], "Czech");
    EXPECT_EQ(lines[0]["interrupted"], false);
    // The length counts characters of the decoded text, not bytes: "Příliš & dost" has 13, so 65
    // ms. Its 16 UTF-8 bytes would give 80 ms, outside the tolerance. The rate of 3 is recorded
    // but does not shorten the time.
    EXPECT_NEAR(lines[0]["end"].get<double>() - lines[0]["start"].get<double>(), 13 * 0.005, 0.002);
    EXPECT_EQ(lines[1]["text"], "cut off soon");
    EXPECT_EQ(lines[1]["interrupted"], true);
    std::filesystem::remove(path);
}

TEST(TranscriptVoice, UtterancesQueuedWhileTheWriterWaitsAreAllWrittenInOrder) {
    // The writer waits for the end of the first utterance while many more are queued behind
    // it, so the list of utterances grows (and moves) under the wait.
    auto path = std::filesystem::temp_directory_path() /
                ("speech_transcript_growth_" + std::to_string(::getpid()) + ".jsonl");
    std::filesystem::remove(path);
    constexpr int kCount = 200;
    {
        TranscriptOptions options;
        options.path = path.string();
        options.per_char = 1ms;
        TranscriptVoice voice(options);
        voice.Speak("first of many", SVSFlagsAsync);
        // Without the purge flag each text queues behind the last. At 1 ms a character all 200
        // take about 0.7 s, well within the 10 s wait.
        for (int i = 1; i < kCount; ++i) voice.Speak("n" + std::to_string(i), SVSFlagsAsync);
        ASSERT_TRUE(voice.WaitUntilDone(10000));
        ASSERT_TRUE(eventually([&] { return read_lines(path).size() == kCount; }));
    }
    auto lines = read_lines(path);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(lines[0]["text"], "first of many");
    for (int i = 1; i < kCount; ++i) EXPECT_EQ(lines[i]["text"], "n" + std::to_string(i));
    std::filesystem::remove(path);
}

TEST(TranscriptVoice, EnvironmentChoosesTheEngine) {
    auto path = std::filesystem::temp_directory_path() / "speech_env_transcript.jsonl";
    setenv("VORNIX_VOICE", ("transcript:" + path.string()).c_str(), 1);
    auto voice = create_voice_from_environment("en");
    // Cleared before the first assertion, since a failing ASSERT returns at once and would leave
    // the variable set for later tests.
    unsetenv("VORNIX_VOICE");
    ASSERT_NE(dynamic_cast<TranscriptVoice*>(voice.get()), nullptr);
    EXPECT_EQ(voice->GetVoice().language, "en-gb");
    // The voice is destroyed before its transcript file is removed.
    voice.reset();
    std::filesystem::remove(path);
    setenv("VORNIX_VOICE", "loudspeaker", 1);
    EXPECT_THROW(create_voice_from_environment("cs"), VoiceError);
    unsetenv("VORNIX_VOICE");
}

TEST(TranscriptVoice, RejectsMalformedSsml) {
    TranscriptVoice voice;
    // In order: crossed tags, an element left open, a closing tag without an opening one, and a
    // tag cut short.
    for (const char* bad : {"<speak><b>x</speak>", "<speak>x", "x</a>", "<speak"}) {
        EXPECT_THROW(voice.Speak(bad, 11), VoiceError) << bad;
    }
    EXPECT_NO_THROW(voice.Speak("<?xml version=\"1.0\"?><speak>a<break/>b<!-- c --></speak>", 11));
    // Index 0 is the valid document, so the rejected ones left no entry. The declaration, the
    // empty element and the comment add nothing to the spoken text.
    EXPECT_EQ(voice.transcript().at(0).spoken, "ab");
}

// The sign goes into the pitch attribute of a prosody element, with or without a namespace prefix
// and in either kind of quotes. Signed values, named pitches, element text and other elements stay
// as they are.
TEST(SpeechSsml, UnsignedPitchPercentagesGetAPlusSign) {
    const std::pair<const char*, const char*> cases[] = {
        {"<prosody pitch=\"12%\">a</prosody>", "<prosody pitch=\"+12%\">a</prosody>"},
        {"<prosody pitch=\"0%\">a</prosody>", "<prosody pitch=\"+0%\">a</prosody>"},
        {"<prosody pitch=\"-20%\">a</prosody>", "<prosody pitch=\"-20%\">a</prosody>"},
        {"<prosody pitch=\"+5%\">a</prosody>", "<prosody pitch=\"+5%\">a</prosody>"},
        {"<prosody pitch=\"high\">12%</prosody>", "<prosody pitch=\"high\">12%</prosody>"},
        {"<sapi:prosody pitch='7%'/>", "<sapi:prosody pitch='+7%'/>"},
        {"<other pitch=\"3%\"/>", "<other pitch=\"3%\"/>"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(sign_relative_pitches(in), out) << in;
}

TEST(SpeechSsml, PitchPeriodThatIsNotANumberFails) {
    EXPECT_THROW(pitch_delta_for_period(std::nan("")), std::invalid_argument);
}

class EspeakVoiceTest : public ::testing::Test {
protected:
    // Runs before each test body, so the driver is chosen before the voice opens its output.
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

TEST_F(EspeakVoiceTest, SpeaksListsVoicesAndPurgesAtOnce) {
    // Atomic because the test reads the counts while the output may be adding to them.
    std::atomic<long> loud{0};
    std::atomic<long> periods{0};
    EspeakOptions options;
    options.on_samples_handed = [&](const int16_t* samples, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            // Samples from -100 to 100 count as quiet, so faint noise is not taken for speech.
            if (samples[i] > 100 || samples[i] < -100) ++loud;
        }
        ++periods;
    };
    // Waits until the output has handed over `n` more periods.
    auto wait_periods = [&](long n) {
        const long from = periods.load();
        return eventually([&] { return periods.load() >= from + n; });
    };
    auto voice = create_espeak_voice("cs", options);
    EXPECT_EQ(voice->GetVoice().language, "cs");
    auto english = voice->GetVoices("Name=English (Great Britain)");
    ASSERT_EQ(english.size(), 1u);
    voice->SetVoice(english[0]);
    // The voices offered are those of the interface's languages, each of them there.
    std::set<std::string> languages;
    for (const VoiceToken& token : voice->GetVoices("")) {
        // A tag without a hyphen is kept whole, because find() gives npos: "cs" stays "cs", and
        // "en-gb" becomes "en".
        const std::string primary = token.language.substr(0, token.language.find('-'));
        EXPECT_TRUE(primary == "cs" || primary == "en" || primary == "sk" || primary == "es")
            << token.language;
        languages.insert(primary);
    }
    EXPECT_EQ(languages, (std::set<std::string>{"cs", "en", "es", "sk"}));
    EXPECT_TRUE(voice->GetVoices("Name=No such voice").empty());

    voice->Speak(wrap_in_prosody("20%", "This sentence is long enough to be cut off."), 11);
    EXPECT_EQ(voice->RunningState(), SRSEIsSpeaking);
    // Sound must have been heard before the purge, or the silence after it would prove nothing.
    ASSERT_TRUE(eventually([&] { return loud.load() > 0; }));
    voice->Speak("", 2);
    EXPECT_EQ(voice->RunningState(), SRSEDone);
    ASSERT_TRUE(wait_periods(2));  // a period that was being handed over may finish
    long after_purge = loud.load();
    // Periods keep coming while the voice is silent, so ten more of them with an unchanged loud
    // count show that the speech is gone.
    ASSERT_TRUE(wait_periods(10));
    EXPECT_EQ(loud.load(), after_purge);

    // A purge must leave the voice usable for the next text.
    voice->Speak("Short.", 3);
    EXPECT_TRUE(voice->WaitUntilDone(5000));
    EXPECT_EQ(voice->RunningState(), SRSEDone);
}

TEST_F(EspeakVoiceTest, RateAndVolumeRangesAreChecked) {
    auto voice = create_espeak_voice("en", {});
    EXPECT_EQ(voice->GetVoice().language, "en-gb");
    voice->SetRate(-10);
    voice->SetRate(10);
    voice->SetVolume(0);
    // One step past each upper limit throws, and the checks below show that the last accepted
    // values stay in force.
    EXPECT_THROW(voice->SetRate(11), VoiceError);
    EXPECT_THROW(voice->SetVolume(101), VoiceError);
    EXPECT_EQ(voice->Rate(), 10);
    EXPECT_EQ(voice->Volume(), 0);
}

}  // namespace
}  // namespace vornix::testing
