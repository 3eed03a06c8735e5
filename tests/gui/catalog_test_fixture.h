// The fixture of the catalogue's tests with the real main window under Xvfb against a local
// HTTPS server: the window started from settings of the test's own, the catalogue opened as
// Ctrl+K opens it, keys, what was heard, and the held downloads that the server answers
// only once the test releases them.
#pragma once

#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>

#include "app/my_frame.h"
#include "my_frame_access.h"
#include "common/collation.h"
#include "common/gui_post.h"
#include "common/language.h"
#include "dialogs/program_database_dialog.h"
#include "dialogs/program_open_dialog.h"
#include "dialogs/save_program_dialog.h"
#include "dialogs/save_question_dialog.h"
#include "dialogs/settings_dialog.h"
#include "dialogs/text_viewer_dialog.h"
#include "gui_test_support.h"
#include "main_window_fixture.h"
#include "tests/support/https_test_server.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace catalog_test {

using namespace gui_test;



inline const std::string kCatalogPath = "vornix/interpreter/catalog.json";
inline const std::string kPrograms = "vornix/interpreter/programs/";

// Czech order: "Ch" follows "H", and "Š" follows "S".
inline const char* const kCatalog = R"([
  {"name": "Šibenice", "author": "Eva", "year": 1993, "url": "sibenice.txt"},
  {"name": "Chata", "author": "Jan", "year": "1991", "url": "chata.bas"},
  {"name": "Hangman", "author": "", "year": 0, "url": "hangman.txt", "instructions": "hangman.txt"}
])";

class CatalogCommandTest : public ::testing::Test {
protected:
    // The catalogue is in Czech order under the locale the test runs in, whichever it is
    // (CTest runs the order test again under an English and under a Czech locale).
    void SetUp() override { init_czech_locale_for_sort(); }
    // Starts the main window from a settings file of the test's own, against the server.
    void open(nlohmann::json extra = nlohmann::json::object(), bool trusted = true) {
        server_.use_in_this_process(trusted);
        sandbox_.write_settings(extra);
        set_language("en");
        frame_ = new MyFrame(std::make_shared<AppServices>(), get_app_name(), false);
        ASSERT_TRUE(pump_until([&] { return frame_->IsShownOnScreen(); }));
    }
    void TearDown() override { close_main_window(frame_); }
    ProgramDatabaseDialog* catalogue() const {
        return dynamic_cast<ProgramDatabaseDialog*>(parts(frame_)._startup_modal_dlg);
    }
    // Opens the catalogue as Ctrl+K does, from a posted call (it runs modally).
    void open_catalogue() {
        ASSERT_TRUE(pump_until([&] { return transcript().find("Ready]") != std::string::npos; }))
            << transcript();
        mark_ = sandbox_.heard().size();
        post_to_gui([this] { frame_->commands().run(CommandId::program_catalog); });
    }
    std::function<bool()> heard(const std::string& text) {
        return [this, text] { return sandbox_.find(text, mark_) >= 0; };
    }
    // An utterance that begins with `prefix`, heard after the mark.
    std::function<bool()> heard_start(const std::string& prefix) {
        return [this, prefix] { return sandbox_.find_start(prefix, mark_) >= 0; };
    }
    std::function<void()> press(int code, int modifiers = wxMOD_NONE) {
        return [this, code, modifiers] {
            mark_ = sandbox_.heard().size();
            wxUIActionSimulator sim;
            if (wxWindow* top = wxGetTopLevelParent(wxWindow::FindFocus()))
                sim.MouseMove(top->GetScreenRect().GetPosition() + wxPoint(80, 60));
            sim.Char(code, modifiers);
        };
    }
    std::string transcript() const { return sandbox_.transcript(); }
    std::string editor_text() const { return parts(frame_).editor->GetValue().utf8_string(); }
    size_t requests_for(const std::string& path) const {
        size_t n = 0;
        for (const auto& request : server_.requests())
            if (request.path == path) ++n;
        return n;
    }

    Sandbox sandbox_;
    testing::HttpsTestServer server_;
    MyFrame* frame_ = nullptr;
    size_t mark_ = 0;
};

// The bytes of a file of the test data's "bas" folder.
inline std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VORNIX_TEST_DATA_DIR) + "/bas/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes of a file the window wrote.
inline std::string read_file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A record whose download the server holds until the test puts the file `release` into its
// root; the server then answers "released". With `listing` the address ends in ".txt".
inline nlohmann::json held_record(const testing::HttpsTestServer& server, const std::string& name,
                                  const std::string& release, bool listing) {
    return {{"name", name}, {"url", server.url("/wait?for=" + release + (listing ? "&as=.txt" : ""))}};
}

// The catalogue of two held downloads: First, a listing released by "go1", and Second, of no
// known kind, released by "go2"; what their openings say, and the question asked before
// either replaces a modified program.
inline void put_two_held_records(testing::HttpsTestServer& server) {
    server.put_file(kCatalogPath, nlohmann::json::array({held_record(server, "First", "go1", true),
                                                         held_record(server, "Second", "go2", false)})
                                      .dump());
}
inline const std::string kFirstSentence = "Text program loaded from catalog into the editor.";
inline const std::string kSecondSentence = "Program loaded as text.";
inline const std::string kSaveQuestion =
    "Program has been modified. Do you want to save it before opening another program? "
    "Press Enter for Yes, N for No, or Escape to Cancel.";

// How many held downloads the server has been asked for.
inline size_t held_requests(const testing::HttpsTestServer& server) {
    size_t n = 0;
    for (const auto& request : server.requests())
        if (request.method == "GET" && request.path.rfind("/wait?", 0) == 0) ++n;
    return n;
}

// The innermost of the question boxes up (a modal loop is ended from the inside out), and
// how many are up.
inline SaveQuestionDialog* newest_question() {
    SaveQuestionDialog* newest = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* box = dynamic_cast<SaveQuestionDialog*>(window); box && box->IsModal()) newest = box;
    return newest;
}
inline int questions_up() {
    int n = 0;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* box = dynamic_cast<SaveQuestionDialog*>(window); box && box->IsModal()) ++n;
    return n;
}

}  // namespace catalog_test
}  // namespace vornix
