// The program chooser's rows: which files are listed and in which order, with the Czech
// collation and with the fallback order used when no collation could be set up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/collation.h"
#include "dialogs/program_list.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

Names sorted(Names names, std::string (*key)(const std::string&)) {
    sort_names_by(names, key);
    return names;
}

std::string czech_key(const std::string& name) { return collation_sort_key(name); }

TEST(ProgramListTest, CzechCollationAndFallbackOrder) {
    setenv("LC_ALL", "cs_CZ.UTF-8", 1);
    ASSERT_TRUE(init_czech_locale_for_sort());
    ASSERT_EQ(collation_locale_name().substr(0, 2), "cs");
    const Names files{"b.bas", "A.TXT", "cteni.txt", "Čtení.bas"};
    EXPECT_EQ(sorted(files, czech_key), (Names{"A.TXT", "b.bas", "cteni.txt", "Čtení.bas"}));
    EXPECT_EQ(sorted(files, fallback_sort_key), (Names{"A.TXT", "b.bas", "Čtení.bas", "cteni.txt"}));
    EXPECT_EQ(sorted({"Čaj.bas", "caj.bas"}, fallback_sort_key), (Names{"caj.bas", "Čaj.bas"}));
    // Czech orders ch after h, which the fallback does not know.
    EXPECT_EQ(sorted({"chata.bas", "hrad.bas"}, czech_key), (Names{"hrad.bas", "chata.bas"}));
    EXPECT_EQ(sorted({"chata.bas", "hrad.bas"}, fallback_sort_key), (Names{"chata.bas", "hrad.bas"}));
    // Names the fallback cannot tell apart keep the folder's order.
    EXPECT_EQ(sorted({"B.bas", "b.bas"}, fallback_sort_key), (Names{"B.bas", "b.bas"}));
    EXPECT_EQ(sorted({"b.bas", "B.bas"}, fallback_sort_key), (Names{"b.bas", "B.bas"}));
    EXPECT_EQ(fallback_sort_key("B.bas"), fallback_sort_key("b.bas"));
    // A name's base letters end before any character of a longer name: "ab" comes before
    // "ab c" and "ab!" however the rest of its key reads.
    EXPECT_EQ(sorted({"ab c", "ab!", "ab"}, fallback_sort_key), (Names{"ab", "ab c", "ab!"}));
    unsetenv("LC_ALL");
}

TEST(ProgramListTest, OnlyRegularBasAndTxtFilesAreListed) {
    std::string tmpl = (fs::temp_directory_path() / "vornix-list-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    const fs::path folder = tmpl;
    for (const char* name : {"GAME.BAS", "Hra.Txt", "a.bas", "notes.basic", "x.bas.bak", "readme"})
        std::ofstream(folder / name) << "x";
    fs::create_directory(folder / "old.bas");
    fs::create_directory(folder / "sub");
    std::ofstream(folder / "sub" / "inner.bas") << "x";
    ASSERT_TRUE(init_czech_locale_for_sort());
    EXPECT_EQ(list_program_files(folder.string()), (Names{"a.bas", "GAME.BAS", "Hra.Txt"}));

    EXPECT_EQ(list_program_files((folder / "missing").string()), Names{});
    // A file in place of the folder cannot be listed: that is reported.
    EXPECT_THROW(list_program_files((folder / "readme").string()), std::runtime_error);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace vornix
