// The speech worker driven through its queue, with the transcript voice.
#include <gtest/gtest.h>

#include <atomic>

#include "audio/speech_ssml.h"
#include "speech_test_support.h"

namespace vornix::testing {
namespace {

// Puts requests on the queue of a running worker and checks what came out: transcript entries,
// completion events, GUI callbacks and notices. The worker serves requests on its own thread, so a
// test calls wait_served() or polls with eventually() before it looks. voice() is null until that
// thread has created the voice, which is why early polls test the pointer first. Tests of notices
// also drain the GUI thread before reading them. Most tests use the voice set up here, at 10 ms a
// character, so the length of an utterance follows from its text.
TranscriptOptions fast_voice() {
    TranscriptOptions options;
    options.per_char = 10ms;
    return options;
}

// --- "SPEAK_PURGE" and "INTERRUPT" --------------------------------------------------------

TEST_F(SpeechWorkerTest, PurgeSpeaksPlainAndSsmlWithTheirFlags) {
    start(fast_voice());
    // Neither marked as SSML nor as plain. It is spoken with flags 3, like the text marked plain
    // below; SSML adds 8 and gives 11.
    queue_.put(SpeechRequest::speak_purge("Hello"));
    queue_.put(SpeechRequest::speak_purge("<speak>Hi <break/>there</speak>").as_pair(true));
    // Marked as plain, so the "<" is an ordinary character and the text reaches the voice
    // unchanged.
    queue_.put(SpeechRequest::speak_purge("a < b").as_pair(false));
    // The blank request behind this wait is not spoken, so it neither cuts off the third text nor
    // adds an entry.
    wait_served();
    auto t = transcript();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].flags, 3);
    EXPECT_EQ(t[0].spoken, "Hello");
    EXPECT_EQ(t[1].flags, 11);
    EXPECT_EQ(t[1].spoken, "Hi there");
    EXPECT_EQ(t[2].flags, 3);
    EXPECT_EQ(t[2].text, "a < b");
    // Each purge cut off the one before it.
    EXPECT_TRUE(t[0].interrupted);
    EXPECT_TRUE(t[1].interrupted);
    // Polled because an event can be set shortly before its request is counted as finished.
    EXPECT_TRUE(eventually([&] { return queue_.unfinished() == 0; }));
}

TEST_F(SpeechWorkerTest, PurgeCallbackRunsOnTheGuiThreadWhileSpeaking) {
    start(fast_voice());
    std::atomic<bool> on_gui{false};
    auto called = std::make_shared<Event>();
    // The event is captured by value, so it outlives the test body if an assertion returns early
    // and the callback runs late.
    queue_.put(SpeechRequest::speak_purge("A longer sentence to speak", [&, called] {
        // Stored before the event is set, so the test reads the final value once its wait returns.
        on_gui = std::this_thread::get_id() == gui_.id();
        called->set();
    }));
    ASSERT_TRUE(called->wait(2s));
    EXPECT_TRUE(on_gui);
    // Called about 10 ms after the text was handed over, not at its end.
    EXPECT_EQ(voice()->RunningState(), SRSEIsSpeaking);
}

TEST_F(SpeechWorkerTest, BlankPurgeSpeaksNothingAndRunsItsCallback) {
    start(fast_voice());
    queue_.put(SpeechRequest::speak_purge("Something that keeps on going"));
    auto called = std::make_shared<Event>();
    // Whitespace counts as blank: the voice is not called and nothing is purged, yet the callback
    // must run, since a caller may be waiting for it.
    queue_.put(SpeechRequest::speak_purge("   \t", [&, called] { called->set(); }));
    ASSERT_TRUE(called->wait(2s));
    auto t = transcript();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_FALSE(t[0].interrupted);  // the current utterance goes on
    EXPECT_EQ(voice()->RunningState(), SRSEIsSpeaking);
    // The first text was spoken with the purge flag and still leaves this count at 0. The count
    // rises for a purge sent on its own, such as an interrupt.
    EXPECT_EQ(voice()->purge_count(), 0);
}

TEST_F(SpeechWorkerTest, InterruptSilencesTheVoice) {
    start(fast_voice());
    queue_.put(SpeechRequest::speak_purge("A sentence that would take a while"));
    // The interrupt must meet running speech. Sent earlier, it would find nothing to cut.
    ASSERT_TRUE(eventually([&] { return voice() && voice()->RunningState() == SRSEIsSpeaking; }));
    queue_.put(SpeechRequest::interrupt());
    ASSERT_TRUE(eventually([&] { return voice()->RunningState() == SRSEDone; }));
    // Cut by the interrupt, not ended by itself.
    EXPECT_TRUE(transcript().at(0).interrupted);
    EXPECT_EQ(voice()->purge_count(), 1);
}

TEST_F(SpeechWorkerTest, EditorEchoIsMarkedCutOffByAPurge) {
    start(fast_voice());
    auto flag = std::make_shared<std::atomic<bool>>(false);
    // The test and the worker share this flag, which is set before any request that could change
    // it.
    worker_->set_last_char_interrupted(flag);
    queue_.put(SpeechRequest::speak_purge_with_handle("a", {}, {}));
    wait_served();
    // Serving the echo does not mark it as cut off; the purge that follows does.
    EXPECT_FALSE(flag->load());
    queue_.put(SpeechRequest::speak_purge("next"));
    wait_served();
    EXPECT_TRUE(flag->load());
}

// --- The critical section -----------------------------------------------------------------

TEST_F(SpeechWorkerTest, PurgeDuringCriticalSectionIsSpokenAfterItEnds) {
    start(fast_voice());
    worker_->begin_critical();
    // Critical sections are counted, so two begins need two ends before held requests go through.
    worker_->begin_critical();  // a second, nested dialog
    auto spoken = std::make_shared<Event>();
    queue_.put(SpeechRequest::speak_purge("held back", [&, spoken] { spoken->set(); }));
    auto question = std::make_shared<Event>();
    // Blocking speech is served inside the section. A dialog relies on this to ask its question
    // while other speech is held.
    queue_.put(SpeechRequest::speak_blocking("question", 56, question));
    ASSERT_TRUE(question->wait(3s));
    // Leaves time for the held text to be retried, so one that slipped through would show up in
    // the checks below.
    std::this_thread::sleep_for(100ms);
    worker_->end_critical();  // the inner dialog closes; the outer one is still open
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(spoken->is_set());
    ASSERT_EQ(transcript().size(), 1u);
    worker_->end_critical();
    ASSERT_TRUE(spoken->wait(2s));
    // The question comes first although it was put second: the held text went back to the queue
    // and did not block what was behind it.
    auto t = transcript();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].spoken, "question");
    EXPECT_EQ(t[1].spoken, "held back");
    // Every deferral and the final speaking were each marked finished.
    EXPECT_TRUE(eventually([&] { return queue_.unfinished() == 0; }));
}

TEST_F(SpeechWorkerTest, DeferredPurgeIsRequeuedWithoutAGuiTimer) {
    // Replaces the poster installed by the fixture's GUI thread, and calls now run on the thread
    // that posts them. The destructor of that thread clears the poster, so the change does not
    // reach the next test.
    set_gui_poster([](GuiCall call) { call(); });  // no delayed poster: the worker sleeps itself
    start(fast_voice());
    worker_->begin_critical();
    queue_.put(SpeechRequest::speak_purge("later"));
    // Long enough for the request to be taken and deferred, so an empty transcript means held
    // back, not merely late.
    std::this_thread::sleep_for(80ms);
    EXPECT_TRUE(transcript().empty());
    worker_->end_critical();
    ASSERT_TRUE(eventually([&] { return transcript().size() == 1; }));
}

TEST_F(SpeechWorkerTest, InterruptDuringCriticalSectionHasNoEffect) {
    start(fast_voice());
    queue_.put(SpeechRequest::speak_purge("The spoken question of a dialog"));
    ASSERT_TRUE(eventually([&] { return voice() && voice()->RunningState() == SRSEIsSpeaking; }));
    // Begun after the speech has started, because a purge request put inside the section would be
    // deferred itself.
    worker_->begin_critical();
    queue_.put(SpeechRequest::interrupt());
    // A count of 0 shows that the interrupt was taken and dropped. A deferred one would go back on
    // the queue, as a held purge does.
    EXPECT_TRUE(eventually([&] { return queue_.unfinished() == 0; }));
    EXPECT_EQ(voice()->RunningState(), SRSEIsSpeaking);
    EXPECT_EQ(voice()->purge_count(), 0);
    worker_->end_critical();
    // A new interrupt after the section works again, so the section leaves no lasting block
    // behind.
    queue_.put(SpeechRequest::interrupt());
    EXPECT_TRUE(eventually([&] { return voice()->purge_count() == 1; }));
}

// --- "SPEAK_BLOCKING" ---------------------------------------------------------------------

TEST_F(SpeechWorkerTest, BlockingSpeechSetsItsEventWhenTheUtteranceHasEnded) {
    start(fast_voice());
    auto done = std::make_shared<Event>();
    std::atomic<bool> flagged{false};
    queue_.put(SpeechRequest::speak_blocking("Twenty characters..", 56, done));
    // The flag is up while the worker waits for the utterance. The 19 characters last about 190
    // ms, which leaves time to see it.
    ASSERT_TRUE(eventually([&] { return worker_->is_in_blocking_speak(); }));
    flagged = true;
    ASSERT_TRUE(done->wait(3s));
    // Checked without polling, so the worker must clear the flag before it sets the event. A
    // caller woken by the event may look at it right away.
    EXPECT_FALSE(worker_->is_in_blocking_speak());
    auto t = transcript();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_FALSE(t[0].interrupted);
    // Plain text is wrapped in a document to carry its pitch, so it is spoken with the SSML flags,
    // 11 and not 3.
    EXPECT_EQ(t[0].flags, 11);
    EXPECT_EQ(t[0].text,
              "<speak version=\"1.0\"><prosody pitch=\"0%\">Twenty characters..</prosody></speak>");
    EXPECT_EQ(voice()->RunningState(), SRSEDone);
}

TEST_F(SpeechWorkerTest, BlockingSpeechPitchAttributes) {
    start(fast_voice());
    // The attribute is twice the distance below 56, held within 40 percent either way: 46 gives 2
    // * 10 = 20%, and 20 would give 72% but stops at 40%. Fractional periods still give whole
    // percentages: 56.25 gives 0%, 56.75 gives -2%.
    const std::pair<double, const char*> cases[] = {
        {56, "0%"},   {55, "2%"},     {46, "20%"},     {66, "-20%"},    {20, "40%"},
        {200, "-40%"}, {56.25, "0%"}, {56.75, "-2%"},  {36, "40%"},     {76, "-40%"}};
    for (auto [period, attribute] : cases) {
        auto done = std::make_shared<Event>();
        queue_.put(SpeechRequest::speak_blocking("x", period, done));
        // Each utterance must end before the next is put, so that the last transcript entry
        // belongs to this period.
        ASSERT_TRUE(done->wait(3s));
        EXPECT_EQ(transcript().back().pitch, attribute) << "pitch period " << period;
    }
}

TEST_F(SpeechWorkerTest, BlockingSpeechDocuments) {
    start(fast_voice());
    struct Case {
        SpeechRequest request;
        std::string document;
    };
    // Plain text has &, < and > escaped but not quotes, and an entity in it is escaped again, so
    // it is read out literally. An SSML fragment is wrapped as it stands. A document with its own
    // speak root passes unchanged, so its pitch of 5% wins over the 40% that period 20 would give.
    std::vector<Case> cases = {
        {SpeechRequest::speak_blocking("a < b & c > d", 46, nullptr),
         "<speak version=\"1.0\"><prosody pitch=\"20%\">a &lt; b &amp; c &gt; d</prosody></speak>"},
        {SpeechRequest::speak_blocking("&amp; 'q' \"q\"", 56, nullptr),
         "<speak version=\"1.0\"><prosody pitch=\"0%\">&amp;amp; 'q' \"q\"</prosody></speak>"},
        {SpeechRequest::speak_blocking("<emphasis>hi</emphasis>", 66, nullptr).as_pair(true),
         "<speak version=\"1.0\"><prosody pitch=\"-20%\"><emphasis>hi</emphasis></prosody></speak>"},
        {SpeechRequest::speak_blocking("<speak><prosody pitch=\"5%\">own</prosody></speak>", 20,
                                       nullptr).as_pair(true),
         "<speak><prosody pitch=\"5%\">own</prosody></speak>"},
        {SpeechRequest::speak_blocking("<b>plain</b>", 56, nullptr).as_pair(false),
         "<speak version=\"1.0\"><prosody pitch=\"0%\">&lt;b&gt;plain&lt;/b&gt;</prosody></speak>"},
    };
    for (auto& c : cases) {
        auto done = std::make_shared<Event>();
        // Each request gets a fresh event here, because one already set would end the wait at
        // once.
        c.request.done = done;
        queue_.put(c.request);
        ASSERT_TRUE(done->wait(3s));
        EXPECT_EQ(transcript().back().text, c.document);
    }
}

TEST_F(SpeechWorkerTest, BlockingSpeechOfAVoiceThatNeverStartsEndsAfterOneSecond) {
    TranscriptOptions options = fast_voice();
    options.start_latency = std::chrono::hours(1);
    start(options);
    // Lets the worker finish starting, so that its start is not part of the time measured below.
    wait_served();
    auto done = std::make_shared<Event>();
    auto begun = Clock::now();
    queue_.put(SpeechRequest::speak_blocking("never heard", 56, done));
    // The voice would start only in an hour: the event is set because the worker gave up.
    ASSERT_TRUE(done->wait(kHangGuard));
    // A lower bound just under the one second, to allow for clock differences. There is no tight
    // upper bound, since a busy machine may take longer.
    EXPECT_GE(seconds_since(begun), 0.95);
    EXPECT_FALSE(worker_->is_in_blocking_speak());
    EXPECT_EQ(voice()->RunningState(), SRSEDone) << "the voice must not have started";
}

TEST_F(SpeechWorkerTest, InterruptEventStopsBlockingSpeechAndIsCleared) {
    start(fast_voice());
    auto done = std::make_shared<Event>();
    queue_.put(SpeechRequest::speak_blocking("A long program output line to be cut", 56, done));
    // Speech must be running before the event is raised, because an interrupt raised before a
    // blocking request has no effect on it.
    ASSERT_TRUE(eventually([&] { return voice() && voice()->RunningState() == SRSEIsSpeaking; }));
    worker_->tts_interrupt_event().set();
    ASSERT_TRUE(done->wait(kHangGuard));
    // Cut by the interrupt, not ended by itself.
    EXPECT_TRUE(transcript().at(0).interrupted);
    // The worker clears the event before it reports completion. Left set, it could cut off speech
    // that nobody meant to stop.
    EXPECT_FALSE(worker_->tts_interrupt_event().is_set());
}

TEST_F(SpeechWorkerTest, InterruptRaisedBeforeBlockingSpeechHasNoEffectOnIt) {
    start(fast_voice());
    // With the worker started and idle, the event below is raised before the request and not
    // during other speech.
    wait_served();
    worker_->tts_interrupt_event().set();
    auto done = std::make_shared<Event>();
    queue_.put(SpeechRequest::speak_blocking("Spoken in full", 56, done));
    ASSERT_TRUE(done->wait(3s));
    // An old interrupt is discarded when blocking speech begins; otherwise the new text would be
    // cut at its start.
    EXPECT_FALSE(transcript().at(0).interrupted);
}

TEST_F(SpeechWorkerTest, UnspokenBlockingRequestsSetTheirEventWithoutTheGuiThread) {
    // A GUI thread that is blocked in a wait runs no posted call: the events must not
    // depend on one.
    set_gui_poster([](GuiCall) {});
    start(fast_voice());
    // Its 22 characters run for about 220 ms. None of the requests below may cut it off.
    queue_.put(SpeechRequest::speak_purge("Current speech goes on"));
    struct Case {
        SpeechRequest request;
        const char* what;
    };
    // Has a kind but no text at all, which is not the same as blank text.
    SpeechRequest absent;
    absent.kind = SpeechKind::SPEAK_BLOCKING;
    std::vector<Case> cases = {
        {absent, "absent text"},
        {SpeechRequest::speak_blocking("  ", 56, nullptr), "blank text"},
        {SpeechRequest::speak_blocking("", 56, nullptr).as_pair(true), "empty SSML"},
        {SpeechRequest::speak_blocking("<a>broken", 56, nullptr).as_pair(true), "rejected SSML"},
    };
    // None of the four is spoken, and each must still set its event, or the thread waiting on it
    // would hang.
    for (auto& c : cases) {
        auto done = std::make_shared<Event>();
        c.request.done = done;
        queue_.put(c.request);
        EXPECT_TRUE(done->wait(kHangGuard)) << c.what;
    }
    auto t = transcript();
    // The broken document was rejected before it could purge, so the first text is still the one
    // entry and was not cut.
    ASSERT_EQ(t.size(), 1u);
    EXPECT_FALSE(t[0].interrupted);
    EXPECT_FALSE(worker_->is_in_blocking_speak());
}

TEST_F(SpeechWorkerTest, RejectedDocumentGivesANotice) {
    start(fast_voice());
    auto done = std::make_shared<Event>();
    queue_.put(SpeechRequest::speak_blocking("<emphasis>unclosed", 56, done).as_pair(true));
    ASSERT_TRUE(done->wait(2s));
    // Lets the GUI thread run its pending calls first, so that a notice posted there is not
    // missed.
    gui_.drain();
    auto notices = notices_.messages();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "ERROR: _handle_blocking_speak failed: The SSML document is not well-formed.");
}

// --- "SPEAK_CHAR_ECHO" ---------------------------------------------------------------------

TEST_F(SpeechWorkerTest, CharEchoHoldsTheWorkerUntilTheEchoEnds) {
    start(fast_voice());
    queue_.put(SpeechRequest::char_echo("exclamation"));
    // An echo raises the same flag as blocking speech. The key handler uses it to tell whether
    // there is something to interrupt.
    ASSERT_TRUE(eventually([&] { return worker_->is_in_blocking_speak(); }));
    // Returns after the echo has ended, because the worker takes no other request while it waits
    // for one.
    wait_served();
    auto t = transcript();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_FALSE(t[0].interrupted);
    // An echo is spoken as plain text, without the document and pitch that blocking speech adds.
    EXPECT_EQ(t[0].flags, 3);
    EXPECT_EQ(t[0].text, "exclamation");
}

TEST_F(SpeechWorkerTest, NextKeyCutsTheEchoButTheNewEchoPlays) {
    start(fast_voice());
    queue_.put(SpeechRequest::char_echo("first word"));
    ASSERT_TRUE(eventually([&] { return voice() && voice()->RunningState() == SRSEIsSpeaking; }));
    // The key handler sees the echo playing, sets the interrupt event and sends its echo.
    ASSERT_TRUE(worker_->is_in_blocking_speak());
    // Set before the new echo is put. The echo now playing has to use up the event, so that it
    // does not cut the one that follows.
    worker_->tts_interrupt_event().set();
    queue_.put(SpeechRequest::char_echo("second word"));
    wait_served();
    auto t = transcript();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_TRUE(t[0].interrupted);
    EXPECT_FALSE(t[1].interrupted);
    // The 11 characters take about 110 ms. More than 80 ms shows that the second echo was not cut
    // short by the same interrupt.
    EXPECT_GT(t[1].end - t[1].start, 0.08);
}

TEST_F(SpeechWorkerTest, BlankEchoSpeaksNothing) {
    start(fast_voice());
    queue_.put(SpeechRequest::char_echo(" "));
    SpeechRequest none;
    // A request without text takes the same path as a blank one: nothing is spoken, and it is
    // still counted as finished.
    none.kind = SpeechKind::SPEAK_CHAR_ECHO;
    queue_.put(none);
    wait_served();
    EXPECT_TRUE(transcript().empty());
    EXPECT_TRUE(eventually([&] { return queue_.unfinished() == 0; }));
}

// --- "SPEAK_PURGE_WITH_HANDLE" -------------------------------------------------------------

TEST_F(SpeechWorkerTest, WithHandlePostsStartedThenDoneAtTheEnd) {
    start(fast_voice());
    // The callbacks run on the GUI thread while the test owns the data, so both sides take this
    // lock.
    std::mutex m;
    std::vector<std::string> order;
    unsigned long stream = 0;
    auto done = std::make_shared<Event>();
    queue_.put(SpeechRequest::speak_purge_with_handle(
        "A line of the text viewer",
        [&](unsigned long id) {
            std::lock_guard lock(m);
            stream = id;
            order.push_back("started");
        },
        [&, done] {
            {
                std::lock_guard lock(m);
                order.push_back("done");
            }
            done->set();
        }));
    ASSERT_TRUE(done->wait(3s));
    // Checked right after the wait, so the done callback must come after the end of the speech and
    // not when it is handed over.
    EXPECT_EQ(voice()->RunningState(), SRSEDone);
    std::lock_guard lock(m);
    EXPECT_EQ(order, (std::vector<std::string>{"started", "done"}));
    // The started callback receives the stream number of the utterance it belongs to, the same one
    // the transcript records.
    EXPECT_EQ(stream, transcript().at(0).stream);
}

TEST_F(SpeechWorkerTest, WithHandleStopsOnTheInterruptEvent) {
    start(fast_voice());
    auto done = std::make_shared<Event>();
    // The started callback may be left out; the done callback still runs, even when the speech is
    // cut.
    queue_.put(SpeechRequest::speak_purge_with_handle(
        "A very long line of the text viewer that would take seconds", nullptr, [&, done] { done->set(); }));
    ASSERT_TRUE(eventually([&] { return voice() && voice()->RunningState() == SRSEIsSpeaking; }));
    worker_->tts_interrupt_event().set();
    ASSERT_TRUE(done->wait(kHangGuard));
    // Cut by the interrupt, not ended by itself.
    EXPECT_TRUE(transcript().at(0).interrupted);
    EXPECT_FALSE(worker_->tts_interrupt_event().is_set());
}

TEST_F(SpeechWorkerTest, WithHandleOfAnEmptyTextGivesUpWaitingForTheStart) {
    start(fast_voice());
    wait_served();
    auto done = std::make_shared<Event>();
    auto begun = Clock::now();
    // Unlike blank blocking speech, this request reaches the wait for a start, which ends after
    // about a quarter of a second. The done callback must follow even so.
    queue_.put(SpeechRequest::speak_purge_with_handle("", nullptr, [&, done] { done->set(); }));
    // Nothing ever speaks: the event is set because the worker gave up waiting for a start.
    ASSERT_TRUE(done->wait(kHangGuard));
    EXPECT_GE(seconds_since(begun), 0.24);
}

// --- "APPLY_SETTINGS" and "TEST_VOICE" -----------------------------------------------------

TEST_F(SpeechWorkerTest, SavedSettingsAreAppliedAtStart) {
    VoiceSettings saved;
    saved.voice_rate = 0;
    saved.voice_volume = 70;
    saved.voice_name = "Slovak";
    start(fast_voice(), saved);
    wait_served();
    // A rate setting of 0 to 20 maps to the voice's -10 to 10 by taking off 10. The volume is
    // passed on unchanged.
    EXPECT_EQ(voice()->Rate(), -10);
    EXPECT_EQ(voice()->Volume(), 70);
    EXPECT_EQ(voice()->GetVoice().name, "Slovak");
}

TEST_F(SpeechWorkerTest, ApplySettings) {
    start(fast_voice());
    struct Case {
        VoiceSettings settings;
        int rate, volume;
        const char* voice;
    };
    VoiceSettings rate0, rate20, named, unknown, defaults;
    rate0.voice_rate = 0;
    rate20.voice_rate = 20;
    rate20.voice_volume = 80;
    named.voice_name = "Spanish";
    unknown.voice_name = "Klingon";
    unknown.voice_rate = 12;
    defaults.voice_name = "";
    // The order matters, since the voice carries over from case to case. An unknown name keeps
    // Spanish but still applies its rate, 12 - 10 = 2. Rate and volume do not carry over: a field
    // left at its default puts back rate 0 or volume 100.
    const Case cases[] = {
        {rate0, -10, 100, "Czech"},   {rate20, 10, 80, "Czech"},   {named, 0, 100, "Spanish"},
        {unknown, 2, 100, "Spanish"}, {defaults, 0, 100, "Spanish"}};
    for (const auto& c : cases) {
        queue_.put(SpeechRequest::apply_settings(c.settings));
        wait_served();
        EXPECT_EQ(voice()->Rate(), c.rate);
        EXPECT_EQ(voice()->Volume(), c.volume);
        EXPECT_EQ(voice()->GetVoice().name, c.voice);
    }
}

TEST_F(SpeechWorkerTest, DisabledVoiceIsSilencedAndStillSpeaksUnheard) {
    start(fast_voice());
    VoiceSettings quick;
    // Gives the voice a rate of 4, which makes it visible below whether disabling touches the
    // rate.
    quick.voice_rate = 14;
    queue_.put(SpeechRequest::apply_settings(quick));
    queue_.put(SpeechRequest::speak_purge("Speech that is stopped"));
    VoiceSettings off;
    off.voice_enabled = false;
    off.voice_rate = 0;  // not touched when disabled
    queue_.put(SpeechRequest::apply_settings(off));
    wait_served();
    // Disabling cuts off the running speech at once, besides setting the volume to 0 for what
    // follows.
    EXPECT_TRUE(transcript().at(0).interrupted);
    EXPECT_EQ(voice()->Volume(), 0);
    EXPECT_EQ(voice()->Rate(), 4);
    auto done = std::make_shared<Event>();
    // A disabled voice still runs through its utterances at volume 0, so code that waits for their
    // end keeps working.
    queue_.put(SpeechRequest::speak_blocking("unheard", 56, done));
    ASSERT_TRUE(done->wait(2s));
    EXPECT_EQ(transcript().back().volume, 0);
    VoiceSettings on;
    on.voice_volume = 80;
    queue_.put(SpeechRequest::apply_settings(on));
    wait_served();
    EXPECT_EQ(voice()->Volume(), 80);
}

TEST_F(SpeechWorkerTest, VoiceTestSpeaksWithItsValuesAndRestoresTheVoice) {
    start(fast_voice());
    // Disabled first, to show that a voice test is heard even then and that the silence comes back
    // afterwards.
    VoiceSettings off;
    off.voice_enabled = false;
    queue_.put(SpeechRequest::apply_settings(off));
    VoiceSettings test;
    test.voice_name = "Slovak";
    test.voice_pitch = 15;
    test.voice_rate = 16;
    test.voice_volume = 90;
    auto begun = Clock::now();
    queue_.put(SpeechRequest::test_voice(test, "Fish & <chips>"));
    wait_served();
    auto t = transcript();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text,
              "<speak version=\"1.0\"><prosody pitch=\"-10%\">Fish &amp; &lt;chips&gt;</prosody></speak>");
    // The flags are those of other SSML less 1, the asynchronous flag, so the call itself lasts as
    // long as the sentence.
    EXPECT_EQ(t[0].flags, 10);
    EXPECT_EQ(t[0].volume, 90);
    EXPECT_EQ(t[0].rate, 6);
    EXPECT_EQ(t[0].voice, "Slovak");
    // The next request waits about 0.5 s after the sentence.
    EXPECT_GE(seconds_since(begun), 0.14 + 0.45);
    // Volume, rate and voice return to what they were before the test, not to the saved defaults:
    // the volume is 0 because the voice is disabled.
    EXPECT_EQ(voice()->Volume(), 0);
    EXPECT_EQ(voice()->Rate(), 0);
    EXPECT_EQ(voice()->GetVoice().name, "Czech");
}

TEST(VoiceTestPitch, SettingsGiveTheirAttributes) {
    // The change is 20 - 2 * setting, so a higher setting lowers the voice: 5 gives 10%, 15 gives
    // -10%. The middle setting, 10, changes nothing.
    const std::pair<int, const char*> cases[] = {{0, "20%"}, {5, "10%"}, {10, "0%"}, {15, "-10%"}, {20, "-20%"}};
    for (auto [setting, attribute] : cases) {
        EXPECT_EQ(pitch_attribute(pitch_delta_for_setting(setting)), attribute) << setting;
    }
}

// --- Start, loop and failures --------------------------------------------------------------

TEST_F(SpeechWorkerTest, VoicesAreListedLeavingOutUnreadableNames) {
    TranscriptOptions options = fast_voice();
    // The second voice has no readable name. It is left out of the list without a notice, and the
    // voices around it stay in order.
    options.voices = {{"A", "cs", "Voice A"}, {"B", "en", std::nullopt}, {"C", "sk", "Voice C"}};
    // The queue exists before the worker and keeps the request until the worker is ready to serve
    // it.
    queue_.put(SpeechRequest::speak_purge("put before the voice exists"));
    start(options);
    wait_served();
    EXPECT_EQ(*worker_->available_voices(), (std::vector<std::string>{"Voice A", "Voice C"}));
    ASSERT_EQ(transcript().size(), 1u);
    EXPECT_EQ(transcript()[0].spoken, "put before the voice exists");
    gui_.drain();
    EXPECT_TRUE(notices_.messages().empty());
}

TEST_F(SpeechWorkerTest, UnknownKindIsDroppedAndEmptyRequestGivesANotice) {
    start(fast_voice());
    // A value no handler serves, as a request from a newer producer would carry.
    SpeechRequest pause;
    pause.kind = static_cast<SpeechKind>(99);
    queue_.put(pause);
    // Has no kind, so serving it fails. The worker reports that and goes on, as the next request
    // shows.
    queue_.put(SpeechRequest{});
    queue_.put(SpeechRequest::speak_purge("still served"));
    wait_served();
    gui_.drain();
    EXPECT_EQ(transcript().size(), 1u);
    auto notices = notices_.messages();
    // The unknown kind gives no notice, so the one found belongs to the empty request.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "ERROR: TTS worker thread error: The speech request has no kind.");
    // The dropped request stays counted as unfinished.
    EXPECT_TRUE(eventually([&] { return queue_.unfinished() == 1; }));
}

TEST_F(SpeechWorkerTest, StopEventEndsAnIdleWorkerQuickly) {
    start(fast_voice());
    wait_served();
    // An idle worker sees the stop event at its next 0.1 s poll of the queue; one that did not
    // would keep stop() waiting for ever.
    auto stopped = std::make_shared<Event>();
    std::thread stopper([&, stopped] {
        worker_->stop();
        stopped->set();
    });
    // EXPECT and not ASSERT, because the join below must be reached: destroying a thread that is
    // still joinable ends the whole program.
    EXPECT_TRUE(stopped->wait(kHangGuard));
    stopper.join();
}

// A transcript voice that fails in the ways a real engine can.
class FailingVoice : public TranscriptVoice {
public:
    explicit FailingVoice(bool lost) : TranscriptVoice(fast_voice()), lost_(lost) {}
    unsigned long Speak(const std::string& text, int flags) override {
        // Blank text is passed on, so a bare purge still works and the failure is limited to real
        // speech. The second argument tells the worker whether the voice is gone for good, which
        // decides if later failures are reported too.
        if (!text.empty()) throw VoiceError("the audio output has gone", lost_);
        return TranscriptVoice::Speak(text, flags);
    }

private:
    bool lost_;
};

TEST_F(SpeechWorkerTest, VoiceThatCannotBeCreatedLeavesAMuteWorker) {
    // A worker that waited for the missing voice to start would hold each blocking request
    // for the whole start deadline, set here beyond the waits' guard against a hang.
    voice_start_deadline_ = 4 * std::chrono::duration_cast<std::chrono::milliseconds>(kHangGuard);
    // A factory given by a test does not set voice_, so voice() stays null and transcript() must
    // not be called. The same holds for the tests with the failing voice.
    start({}, {}, []() -> std::unique_ptr<Voice> { throw VoiceError("no engine", true); });
    std::vector<std::shared_ptr<Event>> events;
    auto purged = std::make_shared<Event>(); auto handled = std::make_shared<Event>();
    for (int i = 0; i < 3; ++i) {
        events.push_back(std::make_shared<Event>());
        queue_.put(SpeechRequest::speak_blocking("hello", 56, events.back()));
    }
    // One request of each remaining speaking kind, so that every path is tried without a voice.
    // Callbacks must still run, or their callers would wait in vain.
    queue_.put(SpeechRequest::speak_purge("x", [&, purged] { purged->set(); }));
    queue_.put(SpeechRequest::speak_purge_with_handle("y", nullptr, [&, handled] { handled->set(); }));
    queue_.put(SpeechRequest::char_echo("z"));
    queue_.put(SpeechRequest::test_voice({}, "test"));
    for (auto& e : events) EXPECT_TRUE(e->wait(kHangGuard));
    EXPECT_TRUE(purged->wait(kHangGuard));
    EXPECT_TRUE(handled->wait(kHangGuard));
    wait_served();
    gui_.drain();
    auto notices = notices_.messages();
    // The failed creation is reported once. The requests that follow are dropped without notices
    // of their own.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "ERROR: TTS worker thread error: no engine");
    // The list of voices exists but is empty, so a reader can use it without a check for null.
    EXPECT_TRUE(worker_->available_voices()->empty());
}

TEST_F(SpeechWorkerTest, LostVoiceIsReportedOnceAndRequestsGoOn) {
    // The voice reports itself as lost, so the first failure gives a notice and the two after it
    // stay silent, while each event is still set.
    start({}, {}, [] { return std::make_unique<FailingVoice>(true); });
    for (int i = 0; i < 3; ++i) {
        auto done = std::make_shared<Event>();
        queue_.put(SpeechRequest::speak_blocking("hello", 56, done));
        EXPECT_TRUE(done->wait(kHangGuard));
    }
    wait_served();
    gui_.drain();
    auto notices = notices_.messages();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "ERROR: _handle_blocking_speak failed: the audio output has gone");
}

TEST_F(SpeechWorkerTest, HandlerFailuresGiveTheirNotices) {
    // Not lost this time, so each failure is reported, even though the message is the same.
    start({}, {}, [] { return std::make_unique<FailingVoice>(false); });
    queue_.put(SpeechRequest::speak_purge("a"));
    queue_.put(SpeechRequest::char_echo("b"));
    queue_.put(SpeechRequest::test_voice({}, "c"));
    queue_.put(SpeechRequest::speak_purge_with_handle("d", nullptr, nullptr));
    // The blank request behind this wait is not spoken, so the failing voice adds no fifth notice.
    wait_served();
    gui_.drain();
    // The notices keep the order of the requests. The first three carry the wording of their own
    // handlers; the last is reported by the worker's loop, which catches what a handler lets
    // through.
    EXPECT_EQ(notices_.messages(),
              (std::vector<std::string>{"ERROR: _handle_purge_speak failed: the audio output has gone",
                                        "ERROR: _handle_char_echo_speak failed: the audio output has gone",
                                        "ERROR: Failed to play test voice: the audio output has gone",
                                        "ERROR: TTS worker thread error: the audio output has gone"}));
    // Each request was marked finished exactly once.
    EXPECT_TRUE(eventually([&] { return queue_.unfinished() == 0; }));
}

}  // namespace
}  // namespace vornix::testing
