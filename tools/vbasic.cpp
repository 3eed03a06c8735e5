// Console driver of the BASIC core: lists, converts and runs programs without a window.
// Used by tests and benchmarks; not a user feature.
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "basic/errors.h"
#include "basic/line_bytes.h"
#include "basic/program_file.h"
#include "basic/program_line.h"
#include "common/atomic_file.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace {

using vornix::_;

void print_error(const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); }

void print_line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

// The program that a listing makes: its numbered lines by ascending number, a later line
// replacing an earlier one with the same number. Unnumbered lines are direct commands and
// are not part of a program.
std::map<int64_t, vornix::VornixBasicLine> program_from_listing(std::u32string_view text) {
    std::map<int64_t, vornix::VornixBasicLine> program;
    for (auto& line : vornix::text_to_lines(text)) {
        if (!line.line_number || *line.line_number < 0) continue;
        program.insert_or_assign(*line.line_number, std::move(line));
    }
    return program;
}

bool has_extension(const std::string& path, std::string_view extension) {
    if (path.size() < extension.size()) return false;
    std::string tail = path.substr(path.size() - extension.size());
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return tail == extension;
}

// A tokenised program file as the application loads it: its messages go to standard error,
// and a later line replaces an earlier one with the same number.
bool read_tokenised_program(const std::string& path, std::map<int64_t, vornix::VornixBasicLine>& program) {
    vornix::ParsedProgramFile parsed;
    try {
        parsed = vornix::parse_bas_file(path);
    } catch (const std::runtime_error& e) {
        print_error(vornix::format_message(_("Cannot read the file: %s"), {e.what()}));
        return false;
    }
    for (const auto& message : parsed.parsing_errors) print_error(message);
    for (auto& line : parsed.lines_list) program.insert_or_assign(*line.line_number, std::move(line));
    return true;
}

// The program of FILE: a tokenised file when its name ends in ".bas" (any letter case),
// otherwise a UTF-8 listing.
bool read_program(const std::string& path, std::map<int64_t, vornix::VornixBasicLine>& program) {
    if (has_extension(path, ".bas")) return read_tokenised_program(path, program);
    std::string bytes;
    try {
        bytes = vornix::read_file(path);
    } catch (const std::runtime_error& e) {
        print_error(vornix::format_message(_("Cannot read the file: %s"), {e.what()}));
        return false;
    }
    program = program_from_listing(vornix::utf8_to_u32(bytes));
    return true;
}

// vbasic list FILE: the listing text of every program line of a UTF-8 listing or of a
// tokenised program file.
int list_command(const std::vector<std::string>& args) {
    std::map<int64_t, vornix::VornixBasicLine> program;
    if (!read_program(args[0], program)) return 1;
    for (const auto& [number, line] : program) print_line(vornix::u32_to_utf8(line.to_text()));
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The records the program image holds once the program is loaded: each line's own bytes
// when it was read from a file, else the image encoder's bytes.
vornix::TokenizedProgramLines image_records(const std::map<int64_t, vornix::VornixBasicLine>& program) {
    vornix::TokenizedProgramLines records;
    for (const auto& [number, line] : program)
        records.emplace_back(number, line.raw_line ? *line.raw_line : vornix::_tokenize_line_tokens_to_bytes(line.tokens));
    return records;
}

// vbasic save IN OUT: IN (listing or tokenised file) written as OUT, a UTF-8 listing when
// OUT ends in ".txt", else a tokenised file as the application saves a loaded program.
// OUT "-" writes to standard output, so that the driver checks can compare the bytes.
int save_command(const std::vector<std::string>& args) {
    std::map<int64_t, vornix::VornixBasicLine> program;
    if (!read_program(args[0], program)) return 1;
    const std::string& out_path = args[1];
    std::string contents;
    try {
        if (has_extension(out_path, ".txt")) {
            for (const auto& [number, line] : program) contents += vornix::u32_to_utf8(line.to_text()) + "\n";
        } else {
            auto records = image_records(program);
            vornix::Bytes file = vornix::serialize_program(!records.empty(), [&] { return records; }, program);
            contents.assign(file.begin(), file.end());
        }
    } catch (const vornix::BasicError& e) {
        print_error(vornix::format_message(_("Cannot save file: %s"), {e.message()}));
        return 1;
    }
    if (out_path == "-") {
        std::fwrite(contents.data(), 1, contents.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    try {
        vornix::write_file_atomically(out_path, contents);
    } catch (const std::runtime_error& e) {
        print_error(vornix::format_message(_("Cannot save file: %s"), {e.what()}));
        return 1;
    }
    return 0;
}

struct Subcommand {
    const char* name;
    const char* arguments;  // shown in the usage line
    size_t argument_count;
    int (*run)(const std::vector<std::string>& args);
};

const Subcommand SUBCOMMANDS[] = {
    {"list", "FILE", 1, list_command},
    {"save", "IN OUT", 2, save_command},
};

int usage() {
    for (const auto& sub : SUBCOMMANDS)
        print_error(vornix::format_message(_("usage: vbasic %s %s"), {sub.name, sub.arguments}));
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string_view name = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const auto& sub : SUBCOMMANDS) {
        if (name != sub.name) continue;
        if (args.size() != sub.argument_count) return usage();
        return sub.run(args);
    }
    return usage();
}
