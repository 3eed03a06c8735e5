/*
 * Turns a program name into a file on disk and tells whether a path stays within a folder. The
 * list from load_candidates goes to find_program_file, which finishes with one candidate, exact
 * spelling and then any letter case, before it tries the next. So GAME.BAS is chosen over an exact
 * game.txt.
 */
#include "common/program_paths.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <filesystem>

namespace vornix {

namespace fs = std::filesystem;

namespace {

// Unicode case folding lets accented letters match too, which ASCII lowering would miss.
std::string folded(const std::string& utf8) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
    text.foldCase();
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool is_regular(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

std::string lower_extension(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    // For ".profile" first is 1 and the last dot is 0, so there is no extension; a name made of
    // dots alone has none either.
    const size_t first = name.find_first_not_of('.');
    if (first == std::string::npos) return {};
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot < first) return {};
    std::string extension = name.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

std::vector<std::string> load_candidates(const std::string& folder, const std::string& name) {
    const fs::path base = fs::path(folder) / name;
    // "v1.2" counts as having the extension ".2", so it is tried just as written.
    if (!lower_extension(name).empty()) return {base.string()};
    return {base.string() + ".bas", base.string() + ".txt"};
}

std::optional<std::string> find_program_file(const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates) {
        const fs::path path(candidate);
        if (is_regular(path)) return candidate;
        // A bare file name has an empty parent, which cannot be listed, so "." is scanned; matches
        // are still built from the original parent and stay relative.
        const fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
        const std::string wanted = folded(path.filename().string());
        std::vector<std::string> matches;
        std::error_code ec;
        for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string entry = it->path().filename().string();
            if (folded(entry) == wanted && is_regular(it->path()))
                matches.push_back((path.parent_path() / entry).string());
        }
        // Directory order is unspecified; taking the smallest name makes the choice repeatable.
        if (!matches.empty()) return *std::min_element(matches.begin(), matches.end());
    }
    return std::nullopt;
}

bool lies_inside(const std::string& folder, const std::string& path) {
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) return false;
    const fs::path target = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return false;
    auto r = root.begin(), t = target.begin();
    // Whole components are compared, so /a/programs does not count as inside /a/prog.
    for (; r != root.end(); ++r, ++t) {
        // An empty last element stands for a trailing separator.
        if (r->empty()) continue;
        if (t == target.end() || *r != *t) return false;
    }
    return true;
}

}  // namespace vornix
