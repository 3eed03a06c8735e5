// Braille chords typed into the real main window's input field under Xvfb: the keys of a
// chord insert nothing until the chord is released, the chord's letter is inserted once
// and echoed, and a capital sign clicks and capitalises the next letter.
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <mutex>

#include "main_window_fixture.h"

namespace vornix {
namespace {

using namespace gui_test;

class BrailleInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = open_main_window(sandbox_, [this](const SoundRequest& r) {
            std::lock_guard lock(sounds_mutex_);
            if (r.kind == SoundKind::CLICK && r.click == 0) ++prefix_clicks_;
        });
        ASSERT_TRUE(frame_ && parts(frame_).input_field->HasFocus());
    }
    void TearDown() override { close_main_window(frame_); }
    // Presses the keys one after another, then releases them in the same order.
    void chord(const std::vector<int>& keys) {
        for (int k : keys) hold_key(k);
        EXPECT_EQ(utf8(parts(frame_).input_field->GetValue()), typed_);
        for (int k : keys) release_key(k);
        wait_served(frame_);
    }
    int prefix_clicks() {
        std::lock_guard lock(sounds_mutex_);
        return prefix_clicks_;
    }

    Sandbox sandbox_;
    MyFrame* frame_ = nullptr;
    std::mutex sounds_mutex_;
    int prefix_clicks_ = 0;
    std::string typed_;  // what the field holds before the chord is released
};

TEST_F(BrailleInputTest, AChordTypesItsLetterOnceWhenReleased) {
    ASSERT_TRUE(frame_->braille().has_table());
    frame_->braille().set_mode(KeyboardMode::braille);
    ASSERT_TRUE(sandbox_.wait_heard("Braille keyboard"));
    // Dots 5, 1 and 2 (K, F, D): the letter h of the English table.
    chord({'K', 'F', 'D'});
    EXPECT_EQ(utf8(parts(frame_).input_field->GetValue()), "h");
    EXPECT_TRUE(sandbox_.wait_heard("h"));
    typed_ = "h";
    // The capital sign (dot 6, L) clicks and types nothing; the next letter is a capital.
    chord({'L'});
    EXPECT_EQ(utf8(parts(frame_).input_field->GetValue()), "h");
    EXPECT_EQ(prefix_clicks(), 1);
    chord({'F'});
    EXPECT_EQ(utf8(parts(frame_).input_field->GetValue()), "hA");
    typed_ = "hA";
    chord({'F'});
    EXPECT_EQ(utf8(parts(frame_).input_field->GetValue()), "hAa");
    EXPECT_EQ(parts(frame_).input_field->GetInsertionPoint(), 3);
}

// After the number sign, "12" and a space, the chord of a is the letter a again: a space
// ends the numbers lock, typed as a chord in the input field or as the Space key in the
// editor, and the letter is heard.
TEST_F(BrailleInputTest, ASpaceEndsTheNumbersLockInTheFieldAndTheEditor) {
    ASSERT_TRUE(frame_->braille().has_table());
    frame_->braille().set_mode(KeyboardMode::braille);
    ASSERT_TRUE(sandbox_.wait_heard("Braille keyboard"));
    const std::vector<int> number_sign = {'S', 'J', 'K', 'L'};  // dots 3, 4, 5 and 6
    chord(number_sign);
    chord({'F'});
    typed_ = "1";
    chord({'F', 'D'});
    typed_ = "12";
    chord({WXK_SPACE});
    EXPECT_EQ(utf8(parts(frame_).input_field->GetValue()), "12 ");
    typed_ = "12 ";
    size_t mark = sandbox_.heard().size();
    chord({'F'});
    EXPECT_EQ(utf8(parts(frame_).input_field->GetValue()), "12 a");
    EXPECT_TRUE(pump_until([&] { return sandbox_.find("a", mark) >= 0; })) << sandbox_.transcript();

    frame_->on_toggle_window();
    ASSERT_TRUE(pump_until([&] { return parts(frame_).editor->HasFocus(); }));
    ASSERT_TRUE(sandbox_.wait_heard("Editor mode"));
    wait_served(frame_);
    auto editor_chord = [&](const std::vector<int>& keys) {
        for (int k : keys) hold_key(k);
        for (int k : keys) release_key(k);
        wait_served(frame_);
    };
    editor_chord(number_sign);
    editor_chord({'F'});
    type_key(' ');
    wait_served(frame_);
    mark = sandbox_.heard().size();
    editor_chord({'F'});
    EXPECT_EQ(utf8(parts(frame_).editor->GetValue()), "1 a");
    EXPECT_TRUE(pump_until([&] { return sandbox_.find("a", mark) >= 0; })) << sandbox_.transcript();
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
