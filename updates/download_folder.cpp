/*
 * Makes a fresh folder, writes files into it and deletes both, working by path names built from
 * the one stored path. An object comes from create, since the constructor is private, and remove
 * has to be called explicitly because no destructor does it. Copies of an object name the same
 * folder on disk.
 */
#include "updates/download_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "common/i18n.h"

namespace vornix {

std::optional<PrivateDownloadFolder> PrivateDownloadFolder::create(const std::string& parent,
                                                                   std::string& error) {
    std::string pattern = parent + "/vornix-update-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // buffer; the real name is read back from there.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes the folder with mode 0700 and never takes one that exists.
    if (mkdtemp(buffer.data()) == nullptr) {
        error = _("The folder for the update could not be made.");
        return std::nullopt;
    }
    return PrivateDownloadFolder(std::string(buffer.data()));
}

bool PrivateDownloadFolder::write_new_file(std::string_view name, std::string_view bytes,
                                           std::string& error) const {
    // The name is appended to the folder's path as it stands, so "../x" would lead outside the
    // folder and "." would name the folder itself.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
        error = _("The update could not be saved.");
        return false;
    }
    const std::string file = path_ + "/" + std::string(name);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = _("The update could not be saved.");
        return false;
    }
    // A write may take fewer bytes than asked: if 4 of 10 are taken, the next call sends the other
    // 6 from offset 4. Empty input skips the loop and leaves an empty file.
    std::size_t written = 0;
    int write_error = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            write_error = errno;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // Closing can report a write error that came late, so it counts as a failure too, but an
    // earlier error is kept.
    if (close(fd) != 0 && write_error == 0) write_error = errno;
    if (write_error != 0) {
        unlink(file.c_str());
        error = _("The update could not be saved.");
        return false;
    }
    return true;
}

void PrivateDownloadFolder::remove() const {
    if (DIR* dir = opendir(path_.c_str())) {
        std::vector<std::string> names;
        // The names are gathered before anything is unlinked, since changing a folder while
        // readdir walks it may make entries be missed.
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
        for (const std::string& name : names) unlink((path_ + "/" + name).c_str());
    }
    // Succeeds only on an empty folder; a subfolder, which unlink does not remove, keeps it in
    // place.
    rmdir(path_.c_str());
}

}  // namespace vornix
