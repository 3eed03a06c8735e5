// The name the save program dialog completes with ".bas", and the overwrite question's words.
#include <gtest/gtest.h>

#include "dialogs/save_program_dialog.h"

namespace vornix {
namespace {

TEST(SaveProgramName, BasIsAddedOnlyWhenTheLastComponentHasNoExtension) {
    struct Case {
        const char* typed;
        const char* saved;
    };
    const Case cases[] = {
        {"game", "game.bas"},
        {"game.", "game."},            // the extension "." : kept as typed
        {".bas", ".bas.bas"},          // only dots before it: no extension
        {"..bas", "..bas.bas"},
        {"...", "....bas"},
        {"a.txt", "a.txt"},
        {"a.BAS", "a.BAS"},
        {"hry.v1/game", "hry.v1/game.bas"},    // a dot in a folder does not count
        {"hry\\game", "hry\\game.bas"},
        {"sub/.profile.txt", "sub/.profile.txt"},
        {"sub/", "sub/.bas"},
        {"hra č. 2", "hra č. 2"},       // ". 2" is the extension
    };
    for (const Case& c : cases) EXPECT_EQ(with_default_extension(c.typed), c.saved) << c.typed;
}

TEST(SaveProgramName, TheOverwriteQuestionNamesTheFullPathAndItsKeys) {
    EXPECT_EQ(overwrite_question_spoken_text("/home/u/Vornix Basic/game.bas"),
              "Overwrite Confirmation: File '/home/u/Vornix Basic/game.bas' already exists. "
              "Do you want to overwrite it? Press Enter for No or Y for Yes");
}

}  // namespace
}  // namespace vornix
