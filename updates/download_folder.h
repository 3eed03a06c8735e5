// A folder of the user's own for a download that will be started: made fresh with mode
// 0700 inside a parent folder, so no other user can plant or swap a file in it, and its
// files made exclusively (never an existing file, never through a symbolic link), readable
// and writable by the user alone.
//
// Threads: one object is used by one thread at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vornix {

class PrivateDownloadFolder {
public:
    // A new folder "vornix-update-XXXXXX" inside `parent`; none when it cannot be made, with
    // the translated reason in `error`.
    static std::optional<PrivateDownloadFolder> create(const std::string& parent,
                                                       std::string& error);

    const std::string& path() const { return path_; }

    // Writes `bytes` into a new file `name` of the folder (a plain name, no "/"), mode 0600.
    // Fails, with the translated reason in `error`, when the name is not plain, the file
    // already exists (also as a symbolic link) or cannot be written whole.
    bool write_new_file(std::string_view name, std::string_view bytes, std::string& error) const;

    // Removes the folder with the files written into it; what fails to go is left.
    void remove() const;

private:
    explicit PrivateDownloadFolder(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

}  // namespace vornix
