// Where program files are looked for and may be written: extensions, LOAD's candidates and
// lookup in any letter case, and whether a path stays inside the programs folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/program_paths.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;

// A temporary folder of its own for each object, deleted with all its contents when the object
// goes out of scope.
class Folder {
public:
    Folder() {
        // mkdtemp overwrites the six X characters in place with a unique ending, so it needs a
        // writable string and not the path itself.
        std::string tmpl = (fs::temp_directory_path() / "vornix-paths-XXXXXX").string();
        // Without the folder no test here could give a meaningful result, so the whole test
        // program stops.
        if (!mkdtemp(tmpl.data())) std::abort();
        root_ = tmpl;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string operator/(const std::string& name) const { return (root_ / name).string(); }
    std::string str() const { return root_.string(); }
    // Parent folders are made first because opening a stream does not create them; "sub/game.bas"
    // needs this. The stream is a temporary, so the file is closed by the time the method returns.
    void file(const std::string& name) const {
        fs::create_directories((root_ / name).parent_path());
        std::ofstream(root_ / name) << "x";
    }

private:
    fs::path root_;
};

// A dot that begins a component starts no extension, hence none for ".profile", and a dot in a
// folder name such as "dir.x/game" does not count.
TEST(ProgramPathsTest, ExtensionIsTheLastComponentsLowerCased) {
    const std::pair<const char*, const char*> cases[] = {
        {"game.bas", ".bas"}, {"GAME.BAS", ".bas"}, {"Hra.Txt", ".txt"}, {"game", ""},
        {".profile", ""},     {"..bas", ""},        {"a.b.c", ".c"},     {"dir.x/game", ""},
        {"dir/game.dat", ".dat"}, {"", ""},
    };
    for (const auto& [path, extension] : cases) EXPECT_EQ(lower_extension(path), extension) << path;
}

TEST(ProgramPathsTest, NameWithoutExtensionTriesBasThenTxt) {
    // The folder "/p" need not exist, since these checks compare only the built paths. A name with
    // an extension gives one candidate, and an absolute path is taken without the folder.
    EXPECT_EQ(load_candidates("/p", "game"),
              (std::vector<std::string>{"/p/game.bas", "/p/game.txt"}));
    EXPECT_EQ(load_candidates("/p", "game.dat"), (std::vector<std::string>{"/p/game.dat"}));
    EXPECT_EQ(load_candidates("/p", "sub/game"),
              (std::vector<std::string>{"/p/sub/game.bas", "/p/sub/game.txt"}));
    EXPECT_EQ(load_candidates("/p", "/elsewhere/game.txt"),
              (std::vector<std::string>{"/elsewhere/game.txt"}));
}

TEST(ProgramPathsTest, LookupTakesTheFirstRegularFileInAnyLetterCase) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        const char* wanted;
        const char* found;  // relative to the folder; nullptr: none
    };
    // Some cases put names on disk that differ only in letter case, so they need a file system
    // that tells them apart. With no exact match, byte order decides: "GaMe.bas" wins over
    // "gAme.bas" because G is 0x47 and g is 0x67.
    const Case cases[] = {
        {"both kinds", {"game.bas", "game.txt"}, {}, "game", "game.bas"},
        {"listing only", {"game.txt"}, {}, "game", "game.txt"},
        {"bas is a folder", {"game.txt"}, {"game.bas"}, "game", "game.txt"},
        {"capitals on disk", {"GAME.BAS"}, {}, "game", "GAME.BAS"},
        {"capitals typed", {"game.txt"}, {}, "GAME.TXT", "game.txt"},
        {"exact name first", {"Game.bas", "game.bas"}, {}, "game", "game.bas"},
        {"two other cases: byte order", {"gAme.bas", "GaMe.bas"}, {}, "game", "GaMe.bas"},
        {"subfolder", {"sub/game.bas"}, {}, "sub/game", "sub/game.bas"},
        {"czech letters in any case", {"ČTENÍ.txt"}, {}, "čtení", "ČTENÍ.txt"},
        {"nothing", {"other.bas"}, {}, "game", nullptr},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps the files of one from answering the lookup of the next.
        Folder folder;
        for (const auto& f : c.files) folder.file(f);
        for (const auto& d : c.folders) fs::create_directories(folder / d);
        const auto found = find_program_file(load_candidates(folder.str(), c.wanted));
        if (!c.found) {
            EXPECT_FALSE(found) << c.name << ": " << found.value_or("");
            continue;
        }
        // This must be an ASSERT, because the next line dereferences the result. A failure ends
        // the whole test and skips the remaining cases.
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(*found, folder / c.found) << c.name;
    }
}

TEST(ProgramPathsTest, OnlyPathsInsideTheFolderLieInside) {
    Folder folder;
    fs::create_directories(folder / "programs/sub");
    Folder outside;
    // The link has a path under programs but leads to another folder, so "link/game.bas" must be
    // judged by where it really points.
    fs::create_directory_symlink(outside.str(), folder / "programs/link");
    const std::string programs = folder / "programs";
    // Files and folders that do not exist yet are judged too, as with "new/deeper". ".." is
    // resolved before the decision: "sub/../game.bas" stays inside, "sub/../../game.bas" does not.
    // "programs-other" begins with the same letters as the folder but is a different component, so
    // comparing text prefixes would not be enough.
    const std::pair<std::string, bool> cases[] = {
        {programs + "/game.bas", true},
        {programs + "/sub/game.bas", true},
        {programs + "/new/deeper/game.bas", true},
        {programs + "/sub/../game.bas", true},
        {programs, true},
        {programs + "/../game.bas", false},
        {programs + "/sub/../../game.bas", false},
        {folder / "programs-other/game.bas", false},
        {"/etc/passwd", false},
        {programs + "/link/game.bas", false},
    };
    for (const auto& [path, inside] : cases) EXPECT_EQ(lies_inside(programs, path), inside) << path;
}

}  // namespace
}  // namespace vornix
