// Where a program file named by the user or by a BASIC statement lies: its extension as
// the loaders and the savers compare it, the lookup of LOAD "name" in the programs folder,
// and whether a path stays inside a folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vornix {

// The extension of the path's last component from its last "." on, lower-cased (ASCII);
// dots that begin the component do not begin an extension (".profile" has none).
std::string lower_extension(const std::string& path);

// The paths LOAD "name" tries, in order: `name` joined to `folder` when it has an
// extension, else that path with ".bas", then with ".txt". A name with folders leads into
// subfolders; an absolute name replaces the folder.
std::vector<std::string> load_candidates(const std::string& folder, const std::string& name);

// The first candidate that names a regular file (a folder does not count). A candidate not
// found as written is also looked for in any letter case in its own folder, since the
// names of a programs folder copied from a case-blind disk keep their capitals: of several
// such files the first in byte order is taken. None when no candidate exists.
std::optional<std::string> find_program_file(const std::vector<std::string>& candidates);

// Whether `path` lies inside `folder` (or is the folder) once both are resolved: "..",
// symbolic links and absolute paths cannot lead out. A path that does not exist yet is
// judged by its nearest existing parent.
bool lies_inside(const std::string& folder, const std::string& path);

}  // namespace vornix
