// The key echo's skipping of leading near-silence: which texts are trimmed, and what of the
// synthesised chunks of one utterance reaches the output.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "audio/leading_silence.h"

namespace vornix::testing {
namespace {

using Samples = std::vector<short>;

struct TrimCase {
    const char* name;
    bool active;                  // what start() is told
    std::vector<Samples> chunks;  // in the order the synthesis hands them over
    std::vector<Samples> kept;    // what keep() returns for each chunk
    bool skipping_after;          // skipping() after the last chunk
};

void PrintTo(const TrimCase& c, std::ostream* out) { *out << c.name; }

class LeadingSilenceTrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(LeadingSilenceTrimTest, KeepsEverythingFromTheFirstAudibleSample) {
    const TrimCase& c = GetParam();
    ASSERT_EQ(c.chunks.size(), c.kept.size());
    LeadingSilenceTrim trim;
    trim.start(c.active);
    for (size_t i = 0; i < c.chunks.size(); ++i) {
        const auto kept = trim.keep(c.chunks[i]);
        EXPECT_EQ(Samples(kept.begin(), kept.end()), c.kept[i]) << "chunk " << i;
        // What is kept is always the chunk's own tail, never a copy or a reordering.
        if (!kept.empty()) EXPECT_EQ(kept.data() + kept.size(), c.chunks[i].data() + c.chunks[i].size());
    }
    EXPECT_EQ(trim.skipping(), c.skipping_after);
}

constexpr short T = LeadingSilenceTrim::NEAR_SILENCE;

INSTANTIATE_TEST_SUITE_P(
    Chunks, LeadingSilenceTrimTest,
    ::testing::Values(
        TrimCase{"LeadingSilenceDropped", true, {{0, 0, 0, 900, 20, -700}}, {{900, 20, -700}}, false},
        TrimCase{"NearSilenceUnderTheThresholdDropped", true,
                 {{T - 1, -(T - 1), 300, -2, T, 5}}, {{T, 5}}, false},
        TrimCase{"NegativeSampleAtTheThresholdIsAudible", true, {{10, -T, 0}}, {{-T, 0}}, false},
        TrimCase{"LoudestNegativeSampleIsAudible", true, {{0, -32768, 1}}, {{-32768, 1}}, false},
        TrimCase{"NoSilenceKeepsAll", true, {{4000, 0, 0, -4000}}, {{4000, 0, 0, -4000}}, false},
        TrimCase{"AllSilenceKeepsNothing", true, {{0, 3, -5, T - 1}, {0, 0}}, {{}, {}}, true},
        TrimCase{"SilenceOverSeveralChunks", true,
                 {{0, 0}, {1, -1, 2}, {0, 1200, 0}, {0, 0, 0}},
                 {{}, {}, {1200, 0}, {0, 0, 0}}, false},
        TrimCase{"LaterSilenceKeepsItsTiming", true,
                 {{0, 800}, {0, 0, 0, 0}, {100, 900}},
                 {{800}, {0, 0, 0, 0}, {100, 900}}, false},
        TrimCase{"EmptyChunksChangeNothing", true, {{}, {0}, {}, {T}}, {{}, {}, {}, {T}}, false},
        TrimCase{"OneSampleChunks", true, {{0}, {T}, {0}}, {{}, {T}, {0}}, false},
        TrimCase{"InactiveKeepsLeadingSilence", false,
                 {{0, 0, 0}, {0, 900}}, {{0, 0, 0}, {0, 900}}, false}),
    [](const ::testing::TestParamInfo<TrimCase>& info) { return std::string(info.param.name); });

TEST(LeadingSilenceTrim, EachUtteranceStartsAfresh) {
    LeadingSilenceTrim trim;
    trim.start(true);
    const Samples first{0, 700, 0};
    EXPECT_EQ(trim.keep(first).size(), 2u);
    // The next character is trimmed again; a longer text after it is not.
    trim.start(true);
    const Samples second{0, 0, 700};
    EXPECT_EQ(trim.keep(second).size(), 1u);
    trim.start(false);
    EXPECT_EQ(trim.keep(second).size(), 3u);
    EXPECT_FALSE(trim.skipping());
}

TEST(LeadingSilenceTrim, OnlyPlainTextOfOneCharacterIsTrimmed) {
    struct Case {
        std::string text;
        bool ssml;
        bool trimmed;
    };
    const Case cases[] = {
        {"k", false, true},
        {"K", false, true},
        {"č", false, true},             // two bytes, one character
        {"€", false, true},             // three bytes
        {"\xF0\x9F\x99\x82", false, true},  // four bytes
        {"k", true, false},             // SSML keeps its timing
        {"", false, false},
        {"ka", false, false},
        {"k ", false, false},
        {"čá", false, false},
        {"Enter", false, false},
        {"\xC4", false, false},         // a cut sequence
        {"\x8D", false, false},         // a continuation byte alone
        {"\xFF", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trims_leading_silence(c.text, c.ssml), c.trimmed) << "\"" << c.text << "\" ssml " << c.ssml;
}

}  // namespace
}  // namespace vornix::testing
