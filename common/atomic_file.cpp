#include "common/atomic_file.h"

#include <fcntl.h>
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

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// Writes `contents` to a new temporary file beside `path`, flushed to disk; returns its name.
std::string write_temporary(const std::string& path, std::string_view contents) {
    namespace fs = std::filesystem;
    fs::path target(path);
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = mkstemp(tmpl.data());
    if (fd < 0) throw std::runtime_error(errno_text(path));
    const char* p = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::string err = errno_text(path);
            ::close(fd);
            ::unlink(tmpl.c_str());
            throw std::runtime_error(err);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        std::string err = errno_text(path);
        ::unlink(tmpl.c_str());
        throw std::runtime_error(err);
    }
    // mkstemp creates the file readable by its owner only; give it the usual permissions.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(tmpl.c_str(), 0666 & ~mask);
    return tmpl;
}

}  // namespace

void write_file_atomically(const std::string& path, std::string_view contents) {
    std::string tmp = write_temporary(path, contents);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        std::string err = errno_text(path);
        ::unlink(tmp.c_str());
        throw std::runtime_error(err);
    }
}

void write_new_file_atomically(const std::string& path, std::string_view contents) {
    std::string tmp = write_temporary(path, contents);
    // link() fails with EEXIST when the target exists, so an existing file is never replaced.
    if (::link(tmp.c_str(), path.c_str()) != 0) {
        std::string err = errno_text(path);
        ::unlink(tmp.c_str());
        throw std::runtime_error(err);
    }
    ::unlink(tmp.c_str());
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(errno_text(path));
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw std::runtime_error(errno_text(path));
    return ss.str();
}

}  // namespace vornix
