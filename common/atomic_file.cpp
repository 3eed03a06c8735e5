#include "common/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vornix {
namespace {

namespace fs = std::filesystem;

// Temporary files of a save begin with this; a save that was killed leaves one behind.
constexpr char kTemporaryPrefix[] = ".vornix-partial-";

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string folder_of(const std::string& path) {
    fs::path dir = fs::path(path).parent_path();
    return dir.empty() ? "." : dir.string();
}

// A temporary file about to be placed over a placeholder names its target after this mark
// (it holds the whole contents by then), so that a save killed between the steps of that
// placement can be completed.
constexpr char kTargetMark[] = "-for-";
constexpr size_t kRandomLength = 6;  // mkostemp's XXXXXX
// Longest target name carried in a temporary's name; file systems take 255 bytes a name.
constexpr size_t kMaxMarkedTarget = 200;

// The target named in a temporary's name, or "" when it names none.
std::string marked_target(const char* temporary) {
    const std::string_view name(temporary);
    const size_t mark_at = sizeof(kTemporaryPrefix) - 1 + kRandomLength;
    if (name.size() <= mark_at + sizeof(kTargetMark) - 1 || name.substr(mark_at, sizeof(kTargetMark) - 1) != kTargetMark)
        return {};
    std::string target(name.substr(mark_at + sizeof(kTargetMark) - 1));
    return target.find('/') == std::string::npos && target != "." && target != ".." ? target : std::string{};
}

// An empty regular file at `name` in the folder `dir_fd` that no save holds: what a save
// killed between making its placeholder and renaming its temporary over it leaves. Returns
// its descriptor, locked, for as long as the caller replaces it, or -1.
int take_abandoned_placeholder(int dir_fd, const char* name) {
    int fd = ::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat held {};
    struct stat named {};
    // Locked, still empty and still the file under that name: the save that made it has
    // ended and nothing else took its place.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        held.st_size == 0 && ::fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        return fd;
    ::close(fd);
    return -1;
}

// Removes the temporary files that killed saves left in `dir`. A save in progress holds a
// lock on its file for as long as the file exists under its temporary name, so only
// abandoned ones can be locked here. A temporary of a save that was killed after it had
// made its placeholder holds the whole program, perhaps its only copy: it is renamed over
// the placeholder, which completes that save, instead of being removed.
void remove_stale_temporaries(const std::string& dir) {
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return;
    bool completed = false;
    while (dirent* entry = ::readdir(listing)) {
        if (std::strncmp(entry->d_name, kTemporaryPrefix, sizeof(kTemporaryPrefix) - 1) != 0)
            continue;
        const int dir_fd = ::dirfd(listing);
        int fd = ::openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            const std::string target = marked_target(entry->d_name);
            const int placeholder = target.empty() ? -1 : take_abandoned_placeholder(dir_fd, target.c_str());
            if (placeholder >= 0) {
                completed |= ::renameat(dir_fd, entry->d_name, dir_fd, target.c_str()) == 0;
                ::close(placeholder);
            } else {
                ::unlinkat(dir_fd, entry->d_name, 0);
            }
        }
        ::close(fd);
    }
    if (completed) ::fsync(::dirfd(listing));
    ::closedir(listing);
}

// Forces the folder's entries (a rename, a new link) onto the storage device. Returns why
// that failed, or "": the file is in place either way, so it is no failure of the save.
// File systems that cannot sync a folder say EINVAL, which is no failure at all.
std::string sync_folder(const std::string& dir, const std::string& path) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno_text(path);
    std::string failure;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) failure = errno_text(path);
    ::close(fd);
    return failure;
}

// A temporary file beside the target with the contents on the storage device, still open
// and locked (so that no other save takes it for abandoned) until it is closed.
struct Temporary {
    std::string name;
    int fd = -1;
    ~Temporary() {
        if (fd >= 0) ::close(fd);
    }
    void discard() {
        if (!name.empty()) ::unlink(name.c_str());
        name.clear();
    }
};

void write_temporary(const std::string& path, std::string_view contents, Temporary& tmp) {
    const std::string dir = folder_of(path);
    remove_stale_temporaries(dir);
    for (int attempt = 0;; ++attempt) {
        std::string tmpl = (fs::path(dir) / (std::string(kTemporaryPrefix) + "XXXXXX")).string();
        int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd < 0) throw std::runtime_error(errno_text(path));
        tmp.fd = fd;
        tmp.name = tmpl;
        struct stat info {};
        const bool locked = ::flock(fd, LOCK_EX) == 0;
        const int lock_errno = errno;
        const bool known = locked && ::fstat(fd, &info) == 0;
        // Another save's clean-up may have taken the file between its making and its lock.
        if (known && info.st_nlink > 0) break;
        if (!known) {
            // A file no save could lock or look at is left to nobody: it goes at once (a
            // clean-up of another save that took it meanwhile has removed it already).
            ::unlink(tmpl.c_str());
            if (attempt == 3) {
                const std::string err = (locked ? errno_text(path) : path + ": " + std::strerror(lock_errno));
                ::close(fd);
                tmp.fd = -1;
                tmp.name.clear();
                throw std::runtime_error(err);
            }
        }
        ::close(fd);
        tmp.fd = -1;
        tmp.name.clear();
        if (attempt == 3) throw std::runtime_error(path + ": " + std::strerror(EBUSY));
    }
    const char* p = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(tmp.fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::string err = errno_text(path);
            tmp.discard();
            throw std::runtime_error(err);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // mkstemp creates the file readable by its owner only; give it the usual permissions.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(tmp.fd, 0666 & ~mask);
    if (::fsync(tmp.fd) != 0) {
        std::string err = errno_text(path);
        tmp.discard();
        throw std::runtime_error(err);
    }
}

PlacementSeam placement_seam;

// Puts the temporary file at `path` unless something is there already; false (errno
// EEXIST) when it is. Linking is tried first; file systems without hard links (FAT, exFAT)
// get a rename that never replaces, and, where even that is missing, a rename over an
// empty placeholder made here with O_EXCL and locked until the rename is done. A save
// killed between the two leaves the placeholder empty and unlocked: that one counts as no
// file, and the temporary, renamed first to name its target, completes the killed save at
// the next save into the folder (remove_stale_temporaries). `tmp` follows that rename.
bool place_without_replacing(std::string& tmp, const std::string& path) {
    const bool no_links = placement_seam.without_links;
    if (!no_links && ::link(tmp.c_str(), path.c_str()) == 0) {
        ::unlink(tmp.c_str());
        return true;
    }
    if (no_links) errno = EPERM;
    if (errno == EEXIST) {
        if (int placeholder = take_abandoned_placeholder(AT_FDCWD, path.c_str()); placeholder >= 0) {
            const bool placed = ::rename(tmp.c_str(), path.c_str()) == 0;
            const int saved = errno;
            ::close(placeholder);
            errno = saved;
            return placed;
        }
        errno = EEXIST;
        return false;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOTSUP && errno != ENOSYS) return false;
    if (!no_links && ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (no_links) errno = EINVAL;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ENOTSUP && errno != EEXIST)
        return false;
    if (const std::string target = fs::path(path).filename().string(); target.size() <= kMaxMarkedTarget) {
        std::string marked = tmp + kTargetMark + target;
        if (::rename(tmp.c_str(), marked.c_str()) == 0) tmp = std::move(marked);
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) fd = take_abandoned_placeholder(AT_FDCWD, path.c_str());
    if (fd < 0) {
        if (errno != EEXIST && errno != EWOULDBLOCK) return false;
        errno = EEXIST;
        return false;
    }
    // Locked before anything else may take it for abandoned; whoever took it between its
    // making and the lock has put its own file there meanwhile.
    struct stat held {};
    struct stat named {};
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
        ::close(fd);
        errno = EEXIST;
        return false;
    }
    if (placement_seam.after_placeholder) placement_seam.after_placeholder();
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        ::unlink(path.c_str());
        ::close(fd);
        errno = saved;
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace

void set_placement_seam_for_testing(PlacementSeam seam) { placement_seam = std::move(seam); }

std::string write_file_atomically(const std::string& path, std::string_view contents) {
    Temporary tmp;
    write_temporary(path, contents, tmp);
    if (::rename(tmp.name.c_str(), path.c_str()) != 0) {
        std::string err = errno_text(path);
        tmp.discard();
        throw std::runtime_error(err);
    }
    tmp.name.clear();
    return sync_folder(folder_of(path), path);
}

std::string write_new_file_atomically(const std::string& path, std::string_view contents) {
    Temporary tmp;
    write_temporary(path, contents, tmp);
    if (!place_without_replacing(tmp.name, path)) {
        std::string err = errno_text(path);
        tmp.discard();
        throw std::runtime_error(err);
    }
    tmp.name.clear();
    return sync_folder(folder_of(path), path);
}

bool is_abandoned_placeholder(const std::string& path) {
    const int fd = take_abandoned_placeholder(AT_FDCWD, path.c_str());
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(errno_text(path));
    // A regular file is read at once into a text of its size, without the stream's copies;
    // anything whose size is not known beforehand is read to its end as it comes.
    std::error_code ec;
    const auto size = std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec) : 0;
    std::string contents;
    if (!ec && size > 0) {
        contents.resize(static_cast<size_t>(size));
        in.read(contents.data(), static_cast<std::streamsize>(contents.size()));
        if (in.bad()) throw std::runtime_error(errno_text(path));
        contents.resize(static_cast<size_t>(in.gcount()));
        if (in.gcount() < static_cast<std::streamsize>(size)) return contents;  // it grew shorter meanwhile
    }
    std::ostringstream rest;
    rest << in.rdbuf();
    if (in.bad()) throw std::runtime_error(errno_text(path));
    contents += rest.str();
    return contents;
}

}  // namespace vornix
