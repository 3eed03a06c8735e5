// The installer's download, check and detached start against the local HTTPS server: only
// a file its key's owner signed is ever started, in a session of its own, with none of the
// test's descriptors; every refusal says why, starts nothing and leaves no folder behind.
#include "updates/installer_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "net/https_client.h"
#include "tests/app/temp_folder.h"
#include "tests/support/https_test_server.h"
#include "tests/support/signing_key.h"
#include "updates/installer_signature.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TempFolder;

// The leading slash belongs to the request path. Files are put on the server by a relative path,
// hence the substr(1) in the tests.
const std::string kInstallerPath = "/vornix/interpreter/vornixsetup.exe";

// Only a guard against a hang: the started script may take long on a busy machine.
constexpr std::chrono::seconds kHangGuard{30};

// Looks every 20 ms until the file exists. False comes only once the 30 seconds are over, so a
// slow start costs time but does not fail the test.
bool wait_for_file(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class InstallerStart : public ::testing::Test {
protected:
    void SetUp() override {
        server_.use_in_this_process();
        // Must exist before a test runs: it is the parent of the private folder, and
        // download_folders() iterates over it even when nothing was downloaded.
        fs::create_directories(downloads());
        // A descriptor the test keeps open, without close-on-exec: the installer must not
        // get it.
        kept_fd_ = open("/dev/null", O_RDONLY);
        ASSERT_GE(kept_fd_, 0);
    }
    void TearDown() override { close(kept_fd_); }

    std::string downloads() const { return dir_ / "downloads"; }
    std::string marker() const { return dir_ / "marker"; }

    // A script that writes, once it runs, its session, its parent and whether it holds the
    // test's descriptor, and renames the result into place whole.
    std::string installer_script() const {
        // In /proc/PID/stat field 4 is the parent and field 6 the session; cutting at spaces holds
        // as long as the process name in field 2 has none. The number of kept_fd_ is written into
        // the text, so the script can be made only after SetUp has opened it.
        return "#!/bin/sh\n"
               "s=$(cut -d' ' -f6 /proc/$$/stat); p=$(cut -d' ' -f4 /proc/$$/stat)\n"
               "if [ -e /proc/$$/fd/" + std::to_string(kept_fd_) + " ]; then fd=leaked; else fd=closed; fi\n"
               "printf 'started %s %s %s\\n' \"$s\" \"$p\" \"$fd\" > '" + marker() + ".part'\n"
               "mv '" + marker() + ".part' '" + marker() + "'\n";
    }

    InstallerPlan plan(const std::string& key) const {
        InstallerPlan p;
        p.installer_url = server_.url(kInstallerPath);
        p.public_key = key;
        p.download_parent = downloads();
        return p;
    }

    // Counts every entry of the parent, files as well as folders, so 0 means that nothing at all
    // was left behind.
    size_t download_folders() const {
        size_t n = 0;
        for (const auto& entry : fs::directory_iterator(downloads())) {
            (void)entry;
            ++n;
        }
        return n;
    }

    // Comes before the key, whose initialiser uses its path.
    TempFolder dir_;
    testing::HttpsTestServer server_;
    testing::SigningKey key_{dir_.path()};
    int kept_fd_ = -1;
};

TEST_F(InstallerStart, ASignedInstallerRunsDetachedInASessionOfItsOwnWithoutTheAppsDescriptors) {
    const std::string script = installer_script();
    server_.put_file(kInstallerPath.substr(1), script);
    server_.put_file(kInstallerPath.substr(1) + ".sig", key_.sign(script));

    const InstallerResult result = download_and_start_installer(plan(key_.public_key_hex()));
    ASSERT_TRUE(result.started) << result.error;
    // The start does not wait for the script to end, so the marker may not be there yet when the
    // call returns.
    ASSERT_TRUE(wait_for_file(marker()));

    std::istringstream line(read_bytes(marker()));
    std::string word, fd_state;
    pid_t session = 0, parent = 0;
    line >> word >> session >> parent >> fd_state;
    EXPECT_EQ(word, "started");
    EXPECT_NE(session, getsid(0)) << "not in a session of its own";
    // A detached process has been handed to another parent, so the number the script read must
    // differ from this process's own.
    EXPECT_NE(parent, getpid()) << "a child this process would have to wait for";
    EXPECT_EQ(fd_state, "closed") << "the application's descriptor reached the installer";

    // It runs from its private folder: the folder and the file are the user's alone.
    ASSERT_EQ(download_folders(), 1u);
    // The count of 1 was asserted first, because dereferencing the iterator of an empty folder
    // would be undefined.
    const fs::path folder = fs::directory_iterator(downloads())->path();
    struct stat folder_stat {}, file_stat {};
    ASSERT_EQ(stat(folder.c_str(), &folder_stat), 0);
    ASSERT_EQ(stat((folder / INSTALLER_FILE_NAME).c_str(), &file_stat), 0);
    EXPECT_EQ(folder_stat.st_mode & 0777, 0700u);
    // The file needs its owner's execute bit to be started, so 0600 would not do here. The mask
    // drops the file type bits that st_mode also holds.
    EXPECT_EQ(file_stat.st_mode & 0777, 0700u);
    EXPECT_EQ(read_bytes((folder / INSTALLER_FILE_NAME).string()), script);
    // No arguments: the installer asks the user what it needs.
    const auto requests = server_.requests();
    // The signature is fetched first, so a missing one ends the attempt before the installer is
    // downloaded.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, kInstallerPath + ".sig");
    EXPECT_EQ(requests[1].path, kInstallerPath);
}

TEST_F(InstallerStart, EveryRefusalSaysWhyStartsNothingAndLeavesNoFolder) {
    const std::string script = installer_script();
    const std::string signature = key_.sign(script);
    std::string tampered = script;
    // The added line changes the bytes but leaves a script that still works. Had it been started,
    // it would write the marker, so the missing marker really shows that it was not.
    tampered.insert(tampered.find("printf"), "true\n");
    testing::SigningKey other(dir_.path(), "other");
    struct Case {
        const char* name;
        std::optional<std::string> installer;  // none: the server answers 404
        std::optional<std::string> signature;
        std::string key;
        std::string reason;     // the whole reason, or
        bool network_error;     // a network error's text
        // How far the attempt gets: 0 when the key is refused before any download, 1 when the
        // signature is missing, 2 when both files were asked for.
        size_t requests;
    };
    const Case cases[] = {
        {"tampered installer", tampered, signature, key_.public_key_hex(),
         installer_check_message(InstallerCheck::signature_mismatch), false, 2},
        {"signed by another key", script, other.sign(script), key_.public_key_hex(),
         installer_check_message(InstallerCheck::signature_mismatch), false, 2},
        {"no signature on the server", script, std::nullopt, key_.public_key_hex(),
         installer_check_message(InstallerCheck::bad_signature_file), false, 1},
        {"a signature file of the wrong size", script, signature + "x", key_.public_key_hex(),
         installer_check_message(InstallerCheck::bad_signature_file), false, 2},
        {"no installer on the server", std::nullopt, signature, key_.public_key_hex(), "", true, 2},
        {"no key: nothing is even downloaded", script, signature, "",
         installer_check_message(InstallerCheck::no_public_key), false, 0},
        {"a key that is not one", script, signature, "abc",
         installer_check_message(InstallerCheck::bad_public_key), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        // Files of the case before must go, or a case with std::nullopt would still find them and
        // get no 404.
        fs::remove_all(server_.root(), ignored);
        fs::create_directories(server_.root());
        if (c.installer) server_.put_file(kInstallerPath.substr(1), *c.installer);
        if (c.signature) server_.put_file(kInstallerPath.substr(1) + ".sig", *c.signature);
        // The server's list grows over the whole test, so each case counts only the requests added
        // after this point.
        const size_t before = server_.requests().size();

        const InstallerResult result = download_and_start_installer(plan(c.key));
        EXPECT_FALSE(result.started);
        if (c.network_error)
            EXPECT_NE(result.error.find("404"), std::string::npos) << result.error;
        else
            EXPECT_EQ(result.error, c.reason);
        EXPECT_EQ(server_.requests().size() - before, c.requests);
        EXPECT_EQ(download_folders(), 0u);
        EXPECT_FALSE(fs::exists(marker()));
    }
}

TEST_F(InstallerStart, ATransferCancelledByItsOwnerStartsNothing) {
    const std::string script = installer_script();
    server_.put_file(kInstallerPath.substr(1), script);
    server_.put_file(kInstallerPath.substr(1) + ".sig", key_.sign(script));
    // Set before the call, so the transfer is cancelled from its beginning. The files and the key
    // are good ones, which leaves the cancellation as the only reason not to start.
    const std::atomic<bool> cancelled{true};
    const InstallerResult result = download_and_start_installer(plan(key_.public_key_hex()), &cancelled);
    EXPECT_FALSE(result.started);
    EXPECT_EQ(download_folders(), 0u);
    EXPECT_FALSE(fs::exists(marker()));
}

TEST(StartDetached, AFileThatCannotBeExecutedIsReportedNotTakenForStarted) {
    TempFolder dir;
    const std::string plain = dir / "not-executable";
    testing::write_bytes(plain, "#!/bin/sh\nexit 0\n");
    // Sets the mode outright, whatever the umask gave the new file. With no execute bit for
    // anyone, the system refuses to run it even for root.
    chmod(plain.c_str(), 0600);
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {{"no execute permission", plain}, {"no such file", dir / "missing"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // The failure has to reach the caller through the return value, although the program would
        // run detached; otherwise a file that never ran would count as started.
        EXPECT_FALSE(start_detached(c.path, error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace vornix
