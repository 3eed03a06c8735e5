/*
 * Proves that a private download folder belongs to its user alone and takes only new files. The
 * first test follows one folder through creation, one accepted write, six refused writes and
 * removal, checking modes and bytes on disk. The target of the planted link lies outside the
 * folder, so its content shows whether a write or the removal reached through the link. The second
 * test covers a parent that does not exist.
 */
#include "updates/download_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/temp_folder.h"

namespace vornix {
namespace {

using testing::read_bytes;
using testing::TempFolder;

mode_t mode_of(const std::string& path) {
    struct stat info {};
    // lstat looks at a link itself and not at its target. A failed call gives 0, which equals
    // neither 0700 nor 0600, so a missing path fails the comparison.
    if (lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

TEST(PrivateDownloadFolder, IsTheUsersAloneAndMakesOnlyNewFiles) {
    TempFolder parent;
    std::string error;
    const auto folder = PrivateDownloadFolder::create(parent.path().string(), error);
    ASSERT_TRUE(folder) << error;
    EXPECT_EQ(mode_of(folder->path()), 0700u);
    EXPECT_EQ(std::filesystem::path(folder->path()).parent_path(), parent.path());

    // A second folder is another one.
    const auto second = PrivateDownloadFolder::create(parent.path().string(), error);
    ASSERT_TRUE(second);
    EXPECT_NE(second->path(), folder->path());

    ASSERT_TRUE(folder->write_new_file("setup", "bytes", error)) << error;
    EXPECT_EQ(read_bytes(folder->path() + "/setup"), "bytes");
    EXPECT_EQ(mode_of(folder->path() + "/setup"), 0600u);

    // A symbolic link planted under the name is neither followed nor replaced.
    const std::string target = parent / "target";
    testing::write_bytes(target, "keep");
    ASSERT_EQ(symlink(target.c_str(), (folder->path() + "/planted").c_str()), 0);

    struct Case {
        const char* name;
        const char* why;
    };
    const Case refused[] = {
        {"setup", "exists"},  {"planted", "a symbolic link"}, {"", "empty"},
        {".", "the folder"},  {"..", "the parent"},           {"sub/setup", "not plain"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.why);
        // Cleared for each case, so that a message left by the case before cannot pass for this
        // one's.
        error.clear();
        EXPECT_FALSE(folder->write_new_file(c.name, "other", error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(read_bytes(folder->path() + "/setup"), "bytes");
    EXPECT_EQ(read_bytes(target), "keep");

    folder->remove();
    EXPECT_FALSE(std::filesystem::exists(folder->path()));
    EXPECT_EQ(read_bytes(target), "keep");
}

TEST(PrivateDownloadFolder, ReportsAParentThatCannotHoldIt) {
    TempFolder parent;
    std::string error;
    EXPECT_FALSE(PrivateDownloadFolder::create(parent / "missing", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vornix
