// The folder chooser without its window: which folder is shown (or the drive list), its
// rows, and the moves between folders: into a row, up a level, to a typed path.
//
// The roots are "/" and the mount point of every drive (dialogs/drive_list.h); going up from a root
// shows the drive list. Folder rows are the sub-folders' names, sorted by their lower-case
// form in character-code order (not a language's collation), names differing only in case
// kept in the order the system listed them. GUI thread, like the dialog.
#pragma once

#include <string>
#include <vector>

#include "dialogs/drive_list.h"

namespace vornix {

class FolderBrowser {
public:
    // Starts in `initial_dir` when it names a folder, else in the working directory. The
    // starting folder is not listed yet: call list().
    FolderBrowser(const std::string& initial_dir, DriveSource drives);

    // The folder shown, absolute; empty while the drive list is shown.
    const std::string& current_dir() const { return current_dir_; }
    bool showing_drives() const { return current_dir_.empty(); }
    // The row texts, in row order.
    const std::vector<std::string>& rows() const { return rows_; }
    // What the path field shows: the folder, or "This PC (Drives)" (translated).
    std::string path_text() const;
    // "Opened" and the folder's last component, or the whole path when it has none ("/").
    std::string opened_text() const;

    // What listing the current folder met.
    enum class Listed {
        ok,
        access_denied,  // the folder refused it: the caller says so and goes up
        failed,         // another error: `error()` holds the message, the rows read before stay
    };
    // Lists the current folder's sub-folders, or the drives.
    Listed list();
    // The translated message of the last failed listing.
    const std::string& error() const { return error_; }

    // Up a level: the parent of a folder, the drive list above a root. False (nothing
    // changes) while the drive list is shown. Does not list.
    bool go_up();
    // Into the row's folder (a drive row: its root). False when the row is out of range or
    // is no longer a folder. Does not list.
    bool open_row(int row);
    // To a typed path, trimmed and made absolute against the working directory (the case as
    // typed). False, changing nothing, when it names no existing folder. Does not list.
    bool enter_path(const std::string& typed);

private:
    bool is_root(const std::string& dir) const;

    DriveSource drive_source_;
    std::string current_dir_;
    std::vector<std::string> rows_;
    std::vector<std::string> drive_roots_;  // while the drive list is shown: row by row
    std::string error_;
};

// The absolute, normal form of a path, without a trailing separator except for "/".
std::string absolute_folder(const std::string& path);

}  // namespace vornix
