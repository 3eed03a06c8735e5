#include "updates/installer_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "net/https_client.h"
#include "updates/download_folder.h"
#include "updates/installer_signature.h"
#include "common/i18n.h"

extern char** environ;

namespace vornix {

namespace {

// An Ed25519 signature is 64 bytes; a few more show a wrong file as wrong, not as cut off.
constexpr std::size_t kSignatureCap = 4096;
constexpr std::chrono::milliseconds kConnectTimeout{10000};

bool is_cancelled(const std::atomic<bool>* cancelled) { return cancelled && cancelled->load(); }

// The whole content of an open file, read up to `cap` bytes; none on a read error or when
// the file is longer.
std::optional<std::string> read_all(int fd, std::size_t cap) {
    std::string bytes;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > cap) return std::nullopt;
    }
}

std::optional<std::string> read_file(const std::string& path, std::size_t cap) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto bytes = read_all(fd, cap);
    close(fd);
    return bytes;
}

HttpsResponse fetch(const std::string& url, ResponseKind kind, std::chrono::milliseconds timeout,
                    std::optional<std::size_t> cap, const std::atomic<bool>* cancelled) {
    HttpsRequest request;
    request.url = url;
    request.kind = kind;
    request.timeout = timeout;
    request.connect_timeout = std::min(timeout, kConnectTimeout);
    request.max_bytes = cap;
    request.cancelled = cancelled;
    return https_fetch(request);
}

// Moves `fd` to a number of 3 or more with close-on-exec; async-signal-safe.
int above_standard(int fd) { return fd < 0 ? fd : fcntl(fd, F_DUPFD_CLOEXEC, 3); }

}  // namespace

bool start_detached(const std::string& path, std::string& error) {
    error.clear();
    const std::string cannot_start = _("The installer could not be started.");
    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = cannot_start;
        return false;
    }
    const int dev_null = open("/dev/null", O_RDWR | O_CLOEXEC);
    // Everything the children need is made before the fork: after it, in a process with
    // other threads, only async-signal-safe calls are allowed.
    std::string program = path;
    char* const argv[] = {program.data(), nullptr};
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        if (dev_null >= 0) close(dev_null);
        error = cannot_start;
        return false;
    }
    if (child == 0) {
        // A new session: no terminal, no process group of the application's.
        if (setsid() < 0) _exit(126);
        const pid_t grandchild = fork();
        if (grandchild != 0) _exit(grandchild < 0 ? 126 : 0);
        const int out = above_standard(report[1]);
        const int null_fd = above_standard(dev_null);
        if (out < 0 || null_fd < 0) _exit(126);
        for (int standard = 0; standard <= 2; ++standard)
            if (dup2(null_fd, standard) < 0) _exit(126);
        // Every descriptor above the standard three goes now but the report pipe, which
        // closes itself at the exec.
        if (out > 3) close_range(3, static_cast<unsigned>(out - 1), 0);
        close_range(static_cast<unsigned>(out + 1), ~0U, 0);
        // The application's signal handling stays behind.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        sigaction(SIGPIPE, &default_action, nullptr);
        execve(argv[0], argv, environ);
        const int exec_error = errno;
        ssize_t ignored = write(out, &exec_error, sizeof exec_error);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    if (dev_null >= 0) close(dev_null);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int exec_error = 0;
    ssize_t n = 0;
    do {
        n = read(report[0], &exec_error, sizeof exec_error);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || n != 0) {
        error = cannot_start;
        return false;
    }
    return true;
}

InstallerResult download_and_start_installer(const InstallerPlan& plan,
                                             const std::atomic<bool>* cancelled) {
    InstallerResult result;
    auto failed = [&result](std::string reason) {
        result.error = std::move(reason);
        return result;
    };
    // Nothing is downloaded that could never be started.
    if (const InstallerCheck key = check_public_key(plan.public_key); key != InstallerCheck::verified)
        return failed(installer_check_message(key));

    HttpsResponse signature = fetch(plan.installer_url + ".sig", ResponseKind::text,
                                    plan.signature_timeout, kSignatureCap, cancelled);
    if (!signature.ok()) {
        // A server that has no signature for the installer: the reason is the signature.
        return failed(signature.status >= 400
                          ? installer_check_message(InstallerCheck::bad_signature_file)
                          : signature.error);
    }
    HttpsResponse installer = fetch(plan.installer_url, ResponseKind::installer,
                                    plan.installer_timeout, std::nullopt, cancelled);
    if (!installer.ok()) return failed(installer.error);
    if (is_cancelled(cancelled)) return failed({});

    std::string error;
    std::optional<PrivateDownloadFolder> folder =
        PrivateDownloadFolder::create(plan.download_parent, error);
    if (!folder) return failed(error);
    auto give_up = [&](std::string reason) {
        folder->remove();
        return failed(std::move(reason));
    };
    if (!folder->write_new_file(INSTALLER_SIGNATURE_NAME, signature.body, error) ||
        !folder->write_new_file(INSTALLER_FILE_NAME, installer.body, error))
        return give_up(error);
    // The downloaded bytes are not needed again: what is checked is what the file holds.
    std::string().swap(installer.body);

    const std::string path = folder->path() + "/" + INSTALLER_FILE_NAME;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    std::optional<std::string> signature_bytes =
        read_file(folder->path() + "/" + INSTALLER_SIGNATURE_NAME, kSignatureCap);
    std::optional<std::string> installer_bytes;
    if (fd >= 0) installer_bytes = read_all(fd, https_size_cap(ResponseKind::installer));
    if (!installer_bytes || !signature_bytes) {
        if (fd >= 0) close(fd);
        return give_up(_("The update could not be saved."));
    }
    const InstallerCheck check =
        check_installer_signature(*installer_bytes, *signature_bytes, plan.public_key);
    installer_bytes.reset();
    if (check != InstallerCheck::verified) {
        close(fd);
        return give_up(installer_check_message(check));
    }
    // The file that was read and checked, through the same descriptor, and no other, becomes
    // executable; the folder is the user's alone, so its name still leads to it.
    const bool executable = fchmod(fd, 0700) == 0;
    close(fd);
    if (!executable) return give_up(_("The installer could not be started."));
    if (is_cancelled(cancelled)) return give_up({});
    if (!start_detached(path, error)) return give_up(error);
    result.started = true;
    return result;
}

}  // namespace vornix
