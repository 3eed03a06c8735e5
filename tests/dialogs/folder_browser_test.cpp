// The folder chooser without its window: the mount table read into drives, the order of the
// folder rows, and the moves into a row, up a level and to a typed path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include "dialogs/drive_list.h"
#include "dialogs/folder_browser.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;

// A mount table as a desktop with a USB stick, a share and the usual pseudo file systems
// has it.
constexpr const char* kMounts =
    "proc /proc proc rw,relatime 0 0\n"
    "sysfs /sys sysfs rw 0 0\n"
    "devtmpfs /dev devtmpfs rw 0 0\n"
    "tmpfs /run tmpfs rw 0 0\n"
    "/dev/sda2 / ext4 rw 0 0\n"
    "/dev/sda1 /boot/efi vfat rw 0 0\n"
    "tmpfs /tmp tmpfs rw 0 0\n"
    "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
    "/dev/loop3 /snap/core/123 squashfs ro 0 0\n"
    "/dev/sda3 /home ext4 rw 0 0\n"
    "/dev/sdb1 /media/usb vfat rw 0 0\n"
    "/dev/sdc1 /run/media/ann/My\\040Disk ntfs rw 0 0\n"
    "server:/export /mnt/share nfs4 rw 0 0\n"
    "/dev/sda2 /etc/hosts ext4 rw 0 0\n"
    "portal /run/user/1000/doc fuse.portal rw 0 0\n"
    "broken line\n";

// The lambdas capture by value, so the source keeps its own copies of the table and the labels
// after this call. A device without an entry gets an empty label, which the drive row shows as
// Local Disk.
DriveSource table_source(std::string table, std::map<std::string, std::string> labels) {
    DriveSource source;
    source.read_mount_table = [table] { return table; };
    source.label_of = [labels](const std::string& device) {
        auto it = labels.find(device);
        return it == labels.end() ? std::string() : it->second;
    };
    return source;
}

// The drives come in table order. Pseudo file systems, the squashfs image, /boot/efi and the
// broken line are left out, and so is /etc/hosts, a second mount of the root's device. The type
// alone does not decide: /boot/efi and /media/usb are both vfat.
TEST(DriveListTest, OnlyTheRealFileSystemsWithTheirLabels) {
    const auto drives = list_drives(table_source(kMounts, {{"/dev/sdb1", "DATA"}, {"/dev/sda3", "home"}}));
    std::vector<std::string> rows;
    for (const Drive& d : drives) rows.push_back(d.row_text());
    EXPECT_EQ(rows, (std::vector<std::string>{"/ (Local Disk)", "/home (home)", "/media/usb (DATA)",
                                              "/run/media/ann/My Disk (Local Disk)",
                                              "/mnt/share (Local Disk)"}));
}

TEST(DriveListTest, TheRootIsADriveEvenWithoutAMountTable) {
    const auto drives = list_drives(table_source("", {}));
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].row_text(), "/ (Local Disk)");
    // A container's root is an overlay; it is still the first drive, once.
    const auto overlay = list_drives(table_source("overlay / overlay rw 0 0\n/dev/vdb /data ext4 rw 0 0\n", {}));
    // Two, not three: the root that is listed in any case and the table's overlay line are one
    // drive.
    ASSERT_EQ(overlay.size(), 2u);
    EXPECT_EQ(overlay[1].root, "/data");
}

// The mount table writes special characters in octal, \040 for a blank and \134 for a backslash,
// while label names use hexadecimal, as in \x20. An escape that is cut short or has no hex digits
// stays as it is. The blank line and the lone x give no entry.
TEST(DriveListTest, MountTableFieldsAndLabelNamesAreDecoded) {
    const auto entries = parse_mount_table("/dev/sdb1 /media/a\\040b\\134c vfat rw 0 0\n\nx\n");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mount_point, "/media/a b\\c");
    EXPECT_EQ(decode_label_name("My\\x20Disk"), "My Disk");
    EXPECT_EQ(decode_label_name("odd\\x2"), "odd\\x2");
    EXPECT_EQ(decode_label_name("\\xzz"), "\\xzz");
}

class FolderBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps apart test runs that share the temporary folder.
        root_ = fs::temp_directory_path() / ("vornix-folders-" + std::to_string(::getpid()));
        fs::create_directories(root_);
        for (const char* name : {"b", "Ábc", "_x", "1a", "only files"}) fs::create_directories(root_ / name);
        std::ofstream(root_ / "a file.txt") << "x";
        // This folder holds a file but no folder, so opening it must give an empty list of rows.
        std::ofstream(root_ / "only files" / "f.txt") << "x";
    }
    void TearDown() override { fs::remove_all(root_); }
    // The test's folder is a drive of its own, so that going up from it reaches the drive list.
    DriveSource source() const {
        // The table has no line for /, but the root is listed first all the same, so the drive
        // list has / in row 0 and this folder in row 1.
        return table_source("/dev/sdz1 " + root_.string() + " ext4 rw 0 0\n", {{"/dev/sdz1", "TEST"}});
    }
    fs::path root_;
};

// Files are left out. The first characters in lower case have the hexadecimal codes 31, 5F, 62, 6F
// and E1, which puts the accented name last, unlike in an alphabetical order.
TEST_F(FolderBrowserTest, RowsAreTheSubFoldersByTheirLowerCaseCharacterCodes) {
    FolderBrowser browser(root_.string(), source());
    ASSERT_EQ(browser.list(), FolderBrowser::Listed::ok);
    EXPECT_EQ(browser.rows(), (std::vector<std::string>{"1a", "_x", "b", "only files", "Ábc"}));
    EXPECT_EQ(browser.path_text(), root_.string());
}

TEST_F(FolderBrowserTest, CapitalLettersSortAsTheirSmallOnes) {
    // "C" and "Zed" by their character codes would come before "_x" and "b".
    for (const char* name : {"C", "Zed"}) fs::create_directories(root_ / name);
    FolderBrowser browser(root_.string(), source());
    ASSERT_EQ(browser.list(), FolderBrowser::Listed::ok);
    EXPECT_EQ(browser.rows(),
              (std::vector<std::string>{"1a", "_x", "b", "C", "only files", "Zed", "Ábc"}));
}

// An empty path, a missing one and the path of a file are not errors: the browser falls back to
// the working directory.
TEST_F(FolderBrowserTest, StartsInTheWorkingDirectoryWithoutAFolder) {
    const std::string here = absolute_folder(fs::current_path().string());
    for (const std::string& initial : {std::string(), (root_ / "missing").string(), (root_ / "a file.txt").string()}) {
        FolderBrowser browser(initial, source());
        EXPECT_EQ(browser.current_dir(), here) << initial;
    }
}

// The test lists again after a move before it uses the rows, because open_row takes an index into
// the listing.
TEST_F(FolderBrowserTest, IntoARowUpAndToTheDrives) {
    FolderBrowser browser(root_.string(), source());
    browser.list();
    ASSERT_TRUE(browser.open_row(3));  // "only files"
    EXPECT_EQ(browser.current_dir(), (root_ / "only files").string());
    EXPECT_EQ(browser.opened_text(), "Opened only files");
    browser.list();
    EXPECT_TRUE(browser.rows().empty());
    ASSERT_TRUE(browser.go_up());
    EXPECT_EQ(browser.current_dir(), root_.string());
    // The test's folder is a root: above it lies the drive list.
    ASSERT_TRUE(browser.go_up());
    EXPECT_TRUE(browser.showing_drives());
    EXPECT_EQ(browser.path_text(), "This PC (Drives)");
    browser.list();
    EXPECT_EQ(browser.rows(), (std::vector<std::string>{"/ (Local Disk)", root_.string() + " (TEST)"}));
    // The drive list is the top level, so there is nowhere further up to go.
    EXPECT_FALSE(browser.go_up());
    // A drive row opens its root.
    ASSERT_TRUE(browser.open_row(0));
    EXPECT_EQ(browser.current_dir(), "/");
    EXPECT_EQ(browser.opened_text(), "Opened /");
    ASSERT_TRUE(browser.go_up());
    EXPECT_TRUE(browser.showing_drives());
    browser.list();
    // The listing has only rows 0 and 1, so an index of 5 is refused.
    EXPECT_FALSE(browser.open_row(5));
}

// The cases share one browser and build on each other: a refused path leaves the folder as it was,
// so b stays current through the three refusals. Blanks around a path are dropped, the title of
// the drive list is no path, and b/../_x/ is reduced to _x without its trailing slash.
TEST_F(FolderBrowserTest, TypedPaths) {
    FolderBrowser browser("/", source());
    struct Case {
        std::string typed;
        bool accepted;
        std::string now;
    } cases[] = {
        {"  " + (root_ / "b").string() + "  ", true, (root_ / "b").string()},
        {(root_ / "a file.txt").string(), false, (root_ / "b").string()},
        {(root_ / "missing").string(), false, (root_ / "b").string()},
        {"This PC (Drives)", false, (root_ / "b").string()},
        {(root_ / "b" / ".." / "_x" / "").string(), true, (root_ / "_x").string()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(browser.enter_path(c.typed), c.accepted) << c.typed;
        EXPECT_EQ(browser.current_dir(), c.now) << c.typed;
    }
}

TEST_F(FolderBrowserTest, ARefusedFolderIsReportedAsAccessDenied) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser may list every folder";
    fs::create_directories(root_ / "locked");
    fs::permissions(root_ / "locked", fs::perms::none);
    FolderBrowser browser((root_ / "locked").string(), source());
    // EXPECT and not ASSERT, so that the permissions are given back even after a failure; TearDown
    // has to open the folder to remove it.
    EXPECT_EQ(browser.list(), FolderBrowser::Listed::access_denied);
    fs::permissions(root_ / "locked", fs::perms::owner_all);
}

// The folder is removed only after the constructor has accepted it, since one missing from the
// start would be replaced by the working directory. A vanished folder gives failed, not
// access_denied, and the message contains its path.
TEST_F(FolderBrowserTest, AFolderThatVanishedFailsWithAMessage) {
    FolderBrowser browser((root_ / "b").string(), source());
    fs::remove(root_ / "b");
    EXPECT_EQ(browser.list(), FolderBrowser::Listed::failed);
    EXPECT_NE(browser.error().find((root_ / "b").string()), std::string::npos);
    EXPECT_TRUE(browser.rows().empty());
}

}  // namespace
}  // namespace vornix
