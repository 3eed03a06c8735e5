/*
 * Walks the folder tree by one piece of state, current_dir_, whose empty value stands for the
 * drive list. The moves (go_up, open_row, enter_path) change only that path, and list() then reads
 * the rows for it. Until list() has run, rows_ and drive_roots_ still belong to the previous
 * place, so call it after each successful move and before the next open_row.
 */
#include "dialogs/folder_browser.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {

namespace {

namespace fs = std::filesystem;

bool is_folder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

std::string working_directory() {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    return ec ? std::string("/") : here.string();
}

}  // namespace

// The form is lexical: dots are folded without asking the disk, so symbolic links stay as written.
// "/srv/a/../b/" becomes "/srv/b/" and then "/srv/b", which lets is_root compare paths as plain
// text; the size test keeps "/" whole.
std::string absolute_folder(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) absolute = fs::path(working_directory()) / path;
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

FolderBrowser::FolderBrowser(const std::string& initial_dir, DriveSource drives)
    : drive_source_(std::move(drives)),
      current_dir_(absolute_folder(is_folder(initial_dir) ? initial_dir : working_directory())) {}

std::string FolderBrowser::path_text() const {
    return showing_drives() ? _("This PC (Drives)") : current_dir_;
}

std::string FolderBrowser::opened_text() const {
    const std::string name = fs::path(current_dir_).filename().string();
    return _("Opened") + " " + (name.empty() ? current_dir_ : name);
}

FolderBrowser::Listed FolderBrowser::list() {
    rows_.clear();
    drive_roots_.clear();
    error_.clear();
    if (showing_drives()) {
        for (const Drive& drive : list_drives(drive_source_)) {
            rows_.push_back(drive.row_text());
            drive_roots_.push_back(drive.root);
        }
        return Listed::ok;
    }
    Listed result = Listed::ok;
    std::error_code ec;
    fs::directory_iterator it(current_dir_, ec);
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code entry_error;
        // A link to a folder counts as a folder. An entry that cannot be examined is left out, and
        // its own error code keeps it from ending the loop.
        if (fs::is_directory(it->path(), entry_error)) rows_.push_back(it->path().filename().string());
    }
    if (ec) {
        // Leaves before the sort and without a message, as the caller is expected to go up and
        // list again.
        if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted)
            return Listed::access_denied;
        error_ = format_message(_("Cannot read the folder: %s"), {current_dir_});
        result = Listed::failed;
    }
    std::stable_sort(rows_.begin(), rows_.end(), [](const std::string& a, const std::string& b) {
        return to_lower(utf8_to_u32(a)) < to_lower(utf8_to_u32(b));
    });
    return result;
}

bool FolderBrowser::is_root(const std::string& dir) const {
    if (dir == "/") return true;
    for (const Drive& drive : list_drives(drive_source_))
        if (drive.root == dir) return true;
    return false;
}

bool FolderBrowser::go_up() {
    if (showing_drives()) return false;
    // Asked before the parent is taken, so a drive at "/media/usb" leads to the drive list and not
    // to "/media".
    if (is_root(current_dir_)) {
        current_dir_.clear();
        return true;
    }
    const std::string parent = fs::path(current_dir_).parent_path().string();
    current_dir_ = parent.empty() || parent == current_dir_ ? std::string() : parent;
    return true;
}

bool FolderBrowser::open_row(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
    const auto index = static_cast<std::size_t>(row);
    // A drive's row text carries its label and is no path, so the root is taken from drive_roots_
    // at the same index.
    const std::string target = showing_drives()
                                   ? drive_roots_[index]
                                   : (fs::path(current_dir_) / rows_[index]).string();
    if (!is_folder(target)) return false;
    current_dir_ = absolute_folder(target);
    return true;
}

bool FolderBrowser::enter_path(const std::string& typed) {
    const std::string path = u32_to_utf8(strip(utf8_to_u32(typed)));
    if (!is_folder(path)) return false;
    current_dir_ = absolute_folder(path);
    return true;
}

}  // namespace vornix
