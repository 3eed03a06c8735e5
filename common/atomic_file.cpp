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

// Removes the temporary files that killed saves left in `dir`. A save in progress holds a
// lock on its file for as long as the file exists under its temporary name, so only
// abandoned ones can be locked here.
void remove_stale_temporaries(const std::string& dir) {
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return;
    while (dirent* entry = ::readdir(listing)) {
        if (std::strncmp(entry->d_name, kTemporaryPrefix, sizeof(kTemporaryPrefix) - 1) != 0)
            continue;
        int fd = ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(listing);
}

// Forces the folder's entries (a rename, a new link) onto the storage device. File systems
// that cannot sync a folder say EINVAL; that is no failure of the save.
void sync_folder(const std::string& dir, const std::string& path) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(errno_text(path));
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        std::string err = errno_text(path);
        ::close(fd);
        throw std::runtime_error(err);
    }
    ::close(fd);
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
        // Another save's clean-up may have taken the file between its making and its lock.
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &info) == 0 && info.st_nlink > 0) break;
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

// Puts the temporary file at `path` unless something is there already; false (errno
// EEXIST) when it is. Linking is tried first; file systems without hard links (FAT, exFAT)
// get a rename that never replaces, and, where even that is missing, a rename over an
// empty file made here with O_EXCL, which only this save can have made.
bool place_without_replacing(const std::string& tmp, const std::string& path) {
    if (::link(tmp.c_str(), path.c_str()) == 0) {
        ::unlink(tmp.c_str());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOTSUP && errno != ENOSYS) return false;
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ENOTSUP) return false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        ::unlink(path.c_str());
        errno = saved;
        return false;
    }
    return true;
}

}  // namespace

void write_file_atomically(const std::string& path, std::string_view contents) {
    Temporary tmp;
    write_temporary(path, contents, tmp);
    if (::rename(tmp.name.c_str(), path.c_str()) != 0) {
        std::string err = errno_text(path);
        tmp.discard();
        throw std::runtime_error(err);
    }
    tmp.name.clear();
    sync_folder(folder_of(path), path);
}

void write_new_file_atomically(const std::string& path, std::string_view contents) {
    Temporary tmp;
    write_temporary(path, contents, tmp);
    if (!place_without_replacing(tmp.name, path)) {
        std::string err = errno_text(path);
        tmp.discard();
        throw std::runtime_error(err);
    }
    tmp.name.clear();
    sync_folder(folder_of(path), path);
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
