/*
 * Checks how the program finds its folders and language files, which name it shows, and how it
 * sorts names. The tests set process-wide state, namely the app folder, the language or
 * environment variables, and then look at what the functions make of it. ScopedEnv puts variables
 * back, and the app folder is cleared after use, so that tests do not affect one another through
 * them. Order matters for collation: the locale variables must be set before
 * init_czech_locale_for_sort, whose choice the sorting and key functions then follow.
 */
#include "common/collation.h"
#include "common/language.h"
#include "common/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/lang.h"
#include "temp_folder.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_bytes;

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the variable changes, because the pointer from getenv may
        // not stay valid after setenv.
        if (const char* old = std::getenv(name)) old_ = old;
        // A null value removes the variable, which is not the same as "", which leaves it set but
        // empty. The collation and config tests rely on both.
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // A variable that did not exist before is removed again instead of being left empty. Objects
    // in one scope are destroyed in reverse order, so nested changes to the same variable unwind
    // to the first value.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

class AppFolderTest : public ::testing::Test {
protected:
    TempFolder temp;
    void SetUp() override { set_app_dir(temp.path().string()); }
    // An empty folder ends the override, after which the folder of the running program counts
    // again.
    void TearDown() override { set_app_dir(""); }
};

TEST_F(AppFolderTest, AppPathIsBesideTheProgram) {
    EXPECT_EQ(get_app_path("Sounds"), temp / "Sounds");
    EXPECT_EQ(get_app_path("Help/cs/index.md"), temp / "Help/cs/index.md");
    // Without an override the folder comes from the running executable, which Linux exposes as the
    // link /proc/self/exe.
    set_app_dir("");
    EXPECT_EQ(get_app_dir(), fs::read_symlink("/proc/self/exe").parent_path().string());
}

TEST_F(AppFolderTest, LanguageFileFallsBackToCzech) {
    struct Case {
        // A name that ends in a slash is created as a folder, any other as a small file.
        std::vector<std::string> present;
        const char* base;
        const char* lang;
        const char* expected;
    };
    // The file for the asked language is taken if it exists, then the Czech one. If neither
    // exists, the asked name is returned anyway, as with "sk" in an empty folder. A code that is
    // empty or holds slashes or spaces leads to the Czech name even when that file is missing. The
    // extension counts: braille_cs.txt does not serve as a fallback for a json file.
    const Case cases[] = {
        {{"pronunciation_sk.json", "pronunciation_cs.json"}, "pronunciation", "sk",
         "pronunciation_sk.json"},
        {{"pronunciation_cs.json"}, "pronunciation", "sk", "pronunciation_cs.json"},
        {{}, "pronunciation", "sk", "pronunciation_sk.json"},
        {{"pronunciation_cs.json"}, "pronunciation", "en", "pronunciation_cs.json"},
        {{}, "braille", "cs", "braille_cs.json"},
        {{"braille_en.json/"}, "braille", "en", "braille_en.json"},  // a folder counts too
        {{"braille_cs.txt"}, "braille", "de", "braille_de.json"},
        // Codes that could leave the folder are never put into the path.
        {{"braille_cs.json", "x/braille_.json"}, "braille", "/../x/", "braille_cs.json"},
        {{"braille_cs.json"}, "braille", "", "braille_cs.json"},
        {{}, "braille", "a b", "braille_cs.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " " + c.lang);
        // The folder is emptied for each case, as a file left from an earlier one could satisfy
        // the lookup.
        fs::remove_all(temp.path());
        fs::create_directories(temp.path());
        for (const std::string& name : c.present) {
            if (name.back() == '/') {
                fs::create_directories(temp / name);
            } else {
                write_bytes(temp / name, "{}");
            }
        }
        EXPECT_EQ(get_language_file_path(c.base, c.lang), temp / c.expected);
    }
    write_bytes(temp / "Help_sk.md", "");
    // The third argument replaces the json extension used in the cases above.
    EXPECT_EQ(get_language_file_path("Help", "sk", "md"), temp / "Help_sk.md");
}

TEST(AppName, FollowsTheLanguageInForce) {
    struct Case {
        const char* lang;
        const char* name;
    };
    // Codes are compared exactly, so "CS" gets the English name just as the unlisted "de" does.
    const Case cases[] = {{"cs", "Překladač Vornix Basicu"},
                          {"es", "Traductor Vornix Basic"},
                          {"sk", "Prekladač Vornix Basicu"},
                          {"en", "Vornix Basic Interpreter"},
                          {"de", "Vornix Basic Interpreter"},
                          {"CS", "Vornix Basic Interpreter"}};
    TempFolder empty;
    set_app_dir(empty.path().string());  // no catalogues: only the code matters
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        EXPECT_EQ(app_name_for_language(c.lang), c.name);
        set_language(c.lang);
        EXPECT_EQ(get_app_name(), c.name);
    }
    set_app_dir("");
}

TEST(Collation, SortsCzechNamesTheCzechWay) {
    // In Czech, č, ř and ž sort as letters of their own after c, r and z, and "ch" comes after h,
    // so "chata" follows "hrad". Comparing bytes would put the accented words last.
    const std::vector<std::string> czech_order = {"cesta", "čaj",   "hrad",  "chata", "rak",
                                                  "řeka",  "ulice", "zebra", "Žába"};
    // Without a language in the user's locale Czech is chosen; a Czech or Slovak user locale
    // gives the same order.
    for (const char* user_locale : {"C", "POSIX", "C.UTF-8", "cs_CZ.UTF-8", "sk_SK.UTF-8"}) {
        SCOPED_TRACE(user_locale);
        ScopedEnv all("LC_ALL", user_locale);
        ASSERT_TRUE(init_czech_locale_for_sort());
        EXPECT_TRUE(czech_locale_ok());
        std::vector<std::string> names = czech_order;
        // The fixed seed makes a failure repeatable.
        std::shuffle(names.begin(), names.end(), std::mt19937(7));
        sort_names(names);
        EXPECT_EQ(names, czech_order);
    }
}

TEST(Collation, TheUsersOwnLocaleComesFirst) {
    struct Case {
        const char* lc_all;
        const char* lc_collate;
        const char* lang;
        const char* chosen;
    };
    // LC_ALL goes before LC_COLLATE and that before LANG. The parts after the point and the at
    // sign are dropped, so "de_DE.UTF-8@euro" gives "de_DE". An empty variable is passed over, and
    // "C" names no language, which leads to Czech.
    const Case cases[] = {
        {"en_US.UTF-8", nullptr, nullptr, "en_US"},
        {nullptr, "de_DE.UTF-8@euro", "cs_CZ.UTF-8", "de_DE"},
        {nullptr, nullptr, "sk_SK.UTF-8", "sk_SK"},
        {nullptr, nullptr, nullptr, "cs_CZ"},
        {"", nullptr, "C", "cs_CZ"},
        {"xx_YY.UTF-8", nullptr, nullptr, "cs_CZ"},  // no collation data for that language
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " +
                     (c.lc_collate ? c.lc_collate : "-") + " " + (c.lang ? c.lang : "-"));
        // All three variables are set or removed in each case, so the locale of whoever runs the
        // tests cannot slip in.
        ScopedEnv all("LC_ALL", c.lc_all);
        ScopedEnv collate("LC_COLLATE", c.lc_collate);
        ScopedEnv lang("LANG", c.lang);
        ASSERT_TRUE(init_czech_locale_for_sort());
        EXPECT_EQ(collation_locale_name(), c.chosen);
    }
    // An English collation knows no "ch": it stays between "cesta" and "hrad".
    ScopedEnv all("LC_ALL", "en_GB.UTF-8");
    // The choice has to be made again after the variable changed: the last case of the loop left
    // Czech in force, which would put "chata" last.
    init_czech_locale_for_sort();
    std::vector<std::string> names = {"hrad", "chata", "cesta"};
    sort_names(names);
    EXPECT_EQ(names, (std::vector<std::string>{"cesta", "chata", "hrad"}));
}

TEST(Collation, TheCatalogueTriesCzechFirstWhateverTheUsersLocale) {
    const struct {
        const char* lc_all;
        const char* chooser;
    } cases[] = {{"en_US.UTF-8", "en_US"}, {"de_DE.UTF-8", "de_DE"}, {"C", "cs_CZ"},
                 {"cs_CZ.UTF-8", "cs_CZ"}, {"sk_SK.UTF-8", "sk_SK"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lc_all);
        ScopedEnv all("LC_ALL", c.lc_all);
        ASSERT_TRUE(init_czech_locale_for_sort());
        EXPECT_EQ(catalog_collation_locale_name(), "cs_CZ");
        // The program chooser keeps following the user's locale first.
        EXPECT_EQ(collation_locale_name(), c.chooser);
        EXPECT_LT(catalog_sort_key("Cibule"), catalog_sort_key("Čáp"));
        EXPECT_LT(catalog_sort_key("Hora"), catalog_sort_key("Chata"));
    }
    // Under an English locale the chooser's order is English: "Chata" before "Hora".
    ScopedEnv all("LC_ALL", "en_US.UTF-8");
    init_czech_locale_for_sort();
    EXPECT_LT(collation_sort_key("Chata"), collation_sort_key("Hora"));
    // One initialisation serves both orders: the chooser has switched to English here while the
    // catalogue keeps the Czech place of "ch".
    EXPECT_GT(catalog_sort_key("Chata"), catalog_sort_key("Hora"));
}

TEST(Collation, SortKeysOrderAsTheCollatorDoes) {
    ScopedEnv all("LC_ALL", "cs_CZ.UTF-8");
    init_czech_locale_for_sort();
    EXPECT_LT(collation_sort_key("hrad"), collation_sort_key("chata"));
    // The letters outweigh their case: c comes before D, although in plain byte order capitals
    // would put "ABD" first.
    EXPECT_LT(collation_sort_key("abc"), collation_sort_key("ABD"));
    EXPECT_LT(collation_sort_key(""), collation_sort_key("a"));
    EXPECT_EQ(collation_sort_key("řeka"), collation_sort_key("řeka"));
    // A long name needs more than the first buffer for its key.
    const std::string long_name(500, 'x');
    // The names differ in the very last character, so keys cut off at a buffer's end would compare
    // as equal.
    EXPECT_LT(collation_sort_key(long_name), collation_sort_key(long_name + "y"));
}

TEST(ConfigFolder, OverrideXdgAndHome) {
    TempFolder temp;
    {
        // The override is used as it stands, without the subfolders added to the other locations,
        // and missing parent folders are created.
        ScopedEnv over("VORNIX_CONFIG_DIR", (temp / "a/b/c").c_str());
        EXPECT_EQ(get_base_config_dir(), temp / "a/b/c");
        EXPECT_TRUE(fs::is_directory(temp / "a/b/c"));
        EXPECT_EQ(get_base_config_dir(), temp / "a/b/c");  // an existing folder is no error
    }
    // The override has to be out of the way for the XDG and HOME cases, since it wins over both.
    ScopedEnv no_override("VORNIX_CONFIG_DIR", nullptr);
    ScopedEnv home("HOME", (temp / "home").c_str());
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", (temp / "xdg").c_str());
        EXPECT_EQ(get_base_config_dir(), temp / "xdg/Kelmor/VornixBasicInterpreter");
    }
    // An empty or relative XDG value is passed over in favour of .config under HOME.
    for (const char* ignored : {"", "relative/config"}) {
        SCOPED_TRACE(ignored);
        ScopedEnv xdg("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(get_base_config_dir(), temp / "home/.config/Kelmor/VornixBasicInterpreter");
    }
    // The relative value must not have left a folder in the working directory either.
    EXPECT_FALSE(fs::exists(fs::current_path() / "relative"));

    // A plain file stands where a parent folder is needed, so the folder cannot be created and the
    // call has to throw.
    write_bytes(temp / "blocked", "a file in the way");
    ScopedEnv blocked("VORNIX_CONFIG_DIR", (temp / "blocked/sub").c_str());
    EXPECT_THROW(get_base_config_dir(), std::runtime_error);
}

}  // namespace
}  // namespace vornix
