// LOAD and DIR ask the main window to open a program (through its callbacks) and return at
// once; SAVE writes the stored program into the programs folder itself, as a tokenised
// program file or, for a ".txt" name, as a UTF-8 listing. SAVE never overwrites a file.
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "basic/errors.h"
#include "basic/statements_internal.h"
#include "common/atomic_file.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/program_paths.h"
#include "common/text.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;

// The characters that may not occur in the base name of a saved file.
constexpr std::u32string_view INVALID_CHARS = U"<>:\"|?*";

void request_chooser(InterpreterCore& in, const std::string& unsupported_message) {
    if (!in.host()->open_file_dialog()) throw RuntimeError(unsupported_message);
}

// `raw` without its opening quote and, when there is one, its closing quote.
std::u32string unquoted(const std::u32string& raw) {
    std::u32string content = raw.substr(1);
    if (!content.empty() && content.back() == U'"') content.pop_back();
    return content;
}

// The extension of the last component, from its last dot; a dot that only begins the name
// does not count (".profile" has none).
std::string extension_of(const fs::path& path) {
    std::string name = path.filename().string();
    size_t first = name.find_first_not_of('.');
    if (first == std::string::npos) return {};
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot < first) return {};
    return name.substr(dot);
}

std::string ascii_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Anything at the path, also a dangling link: it would block the new file all the same.
// An empty placeholder that a killed save left is no file: the new one takes its place.
bool something_exists(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec &&
           !is_abandoned_placeholder(path.string());
}

std::string listing_text(InterpreterCore& in) {
    std::lock_guard lock(in.state_mutex);
    std::string text;
    for (const auto& [number, line] : in.program_lines) {
        text += u32_to_utf8(line.to_text());
        text += '\n';
    }
    return text;
}

}  // namespace

void execute_load(InterpreterCore& in, const TokenLine& args) {
    if (args.empty()) throw ValueError(_("Syntax error: LOAD requires an argument."));
    if (args.size() > 1)
        throw ValueError(_("Syntax error: LOAD command expects exactly one argument (e.g., LOAD \"game\" or LOAD ?)."));
    const Token& arg = args.front();
    // A typed question mark may arrive as the keyword PRINT.
    if (arg.is_text() && (arg.text() == U"?" || arg.upper() == U"PRINT")) {
        request_chooser(in, _("The LOAD ? function is not supported in this mode."));
        return;
    }
    if (arg.is_text() && !arg.text().empty() && arg.text().front() == U'"') {
        std::u32string content = unquoted(arg.text());
        if (content == U"?") {
            request_chooser(in, _("The LOAD ? function is not supported in this mode."));
            return;
        }
        if (content.empty()) throw ValueError(_("Syntax error: Missing filename."));
        if (!in.host()->load_file(u32_to_utf8(content)))
            throw RuntimeError(_("The LOAD \"filename\" function is not supported in this mode."));
        return;
    }
    throw ValueError(_("Syntax error: Filename must be in quotes (e.g., LOAD \"game\") or use LOAD ?."));
}

void execute_dir(InterpreterCore& in, const TokenLine& args) {
    if (!args.empty()) throw ValueError(_("Syntax error: DIR command expects no arguments."));
    request_chooser(in, _("The DIR function is not supported in this mode."));
}

void execute_save(InterpreterCore& in, const TokenLine& args) {
    if (args.size() != 1)
        throw BasicRuntimeError(_("Syntax error: SAVE command expects exactly one argument (e.g., SAVE \"program\")."));
    const Token& arg = args.front();
    if (!arg.is_text() || arg.text().empty() || arg.text().front() != U'"')
        throw BasicRuntimeError(_("Syntax error: Filename must be in quotes (e.g., SAVE \"program\")."));
    std::u32string name_or_path = strip(unquoted(arg.text()));
    if (name_or_path.empty()) throw BasicRuntimeError(_("Syntax error: Missing filename."));

    if (in.program_lines.empty()) {
        try {
            in.host()->sync_program_from_editor();
        } catch (const BasicShutdown&) {
            throw;
        } catch (const std::exception& e) {
            throw BasicRuntimeError(format_message(_("Failed to synchronize program from editor: %s"), {e.what()}));
        }
    }
    if (in.program_lines.empty()) throw BasicRuntimeError(_("Program is empty or contains no numbered lines."));

    fs::path base_folder;
    if (const std::string folder = in.programs_folder(); !folder.empty()) {
        base_folder = fs::path(folder);
    } else {
        std::error_code ec;
        base_folder = fs::current_path(ec);
        if (ec) throw BasicRuntimeError(format_message(_("Cannot save file: %s"), {ec.message()}));
    }
    const fs::path given(u32_to_utf8(name_or_path));
    // A name of dots only is this folder or the one above, never a program's name (it would
    // be saved as a hidden file such as "..bas").
    if (const std::string last = given.filename().string(); last.find_first_not_of('.') == std::string::npos)
        throw BasicRuntimeError(format_message(_("Invalid characters in filename: %s"), {last}));
    fs::path filename_path = given.is_absolute() ? given : base_folder / given;

    // A program (which may have been downloaded) must not reach the user's other files; a
    // typed command may save wherever the user names.
    if (in.running_program && !lies_inside(base_folder.string(), filename_path.string()))
        throw BasicRuntimeError(_("A running program may save only into the programs folder."));

    std::string ext = extension_of(filename_path);
    if (ext.empty()) {
        filename_path += ".bas";
        ext = ".bas";
    }

    const std::string base_name = filename_path.filename().string();
    if (utf8_to_u32(base_name).find_first_of(INVALID_CHARS) != std::u32string::npos)
        throw BasicRuntimeError(format_message(_("Invalid characters in filename: %s"), {base_name}));

    const fs::path target_dir = filename_path.parent_path();
    if (!target_dir.empty()) {
        std::error_code ec;
        if (!fs::exists(target_dir, ec)) {
            fs::create_directories(target_dir, ec);
            if (ec) throw BasicRuntimeError(format_message(_("Failed to create target directory: %s"), {ec.message()}));
        }
    }

    const std::string path_text = filename_path.string();
    if (something_exists(filename_path))
        throw BasicRuntimeError(format_message(_("File '%s' already exists."), {path_text}));

    std::string contents;
    if (ascii_lower(ext) == ".txt") {
        contents = listing_text(in);
    } else {
        Bytes data = in.serialize_program();  // its errors pass unchanged
        contents.assign(data.begin(), data.end());
    }

    // The file is written to a temporary file in the target folder, flushed to disk and only
    // then linked into place, so a failed write leaves nothing behind that would block a
    // second attempt; the link fails when another writer has created the name meanwhile.
    try {
        write_new_file_atomically(path_text, contents);
    } catch (const std::exception& e) {
        if (something_exists(filename_path))
            throw BasicRuntimeError(format_message(_("File '%s' already exists."), {path_text}));
        throw BasicRuntimeError(format_message(_("Cannot save file: %s"), {e.what()}));
    }

    print_message(in, format_message(_("File '%s' saved."), {base_name}));
    try {
        in.host()->program_saved(path_text);
    } catch (...) {
    }
}

}  // namespace vornix
