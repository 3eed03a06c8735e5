#include "basic/program_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "basic/errors.h"
#include "basic/line_bytes.h"
#include "basic/token_tables.h"
#include "common/format.h"
#include "common/i18n.h"

namespace vornix {
namespace {

constexpr unsigned char HEADER_ID = 0xC2;
constexpr unsigned char PADDING = 0x1A;
constexpr size_t PADDING_BLOCK = 128;
// The header and the largest program part a 16-bit length can name.
constexpr size_t LARGEST_FILE_READ = 3 + 0xFFFF;

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

std::string hex_upper(unsigned value, int min_digits) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 15]);
        value >>= 4;
    } while (value != 0);
    while (static_cast<int>(text.size()) < min_digits) text.insert(text.begin(), '0');
    return text;
}

std::string line_message(const char* message, int64_t line_num) {
    return format_message(_(message), {std::to_string(line_num)});
}

std::string unknown_code_message(int64_t line_num, int code) {
    // The formatter knows "%(name)s" only; the code's placeholder asks for upper-case hex.
    std::string text = _("Error on line %(line_num)s: Unknown token code 0x%(token_code)X.");
    const std::string placeholder = "%(token_code)X";
    std::string hex = hex_upper(static_cast<unsigned>(code), 1);
    for (size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + hex.size()))
        text.replace(at, placeholder.size(), hex);
    return format_named(text, {{"line_num", std::to_string(line_num)}});
}

std::string report_message(const LineBytesReport& report, int64_t line_num) {
    switch (report.problem) {
        case LineBytesProblem::UnknownTokenCode:
            return unknown_code_message(line_num, report.code);
        case LineBytesProblem::UnterminatedString:
            return line_message(N_("Error on line %s: Unterminated string."), line_num);
        case LineBytesProblem::IncompleteShortConstant:
            return line_message(N_("Error on line %s: Incomplete data for short constant."), line_num);
        case LineBytesProblem::IncompleteIntConstant:
            return line_message(N_("Error on line %s: Incomplete data for int constant."), line_num);
        case LineBytesProblem::IncompleteFloatConstant:
            return line_message(N_("Error on line %s: Incomplete data for float constant."), line_num);
    }
    return {};
}

bool is_line_space(char32_t c) {
    return (c >= 9 && c <= 13) || (c >= 28 && c <= 32) || c == 0xA0;
}

bool blank_text(const std::u32string& text) {
    for (char32_t c : text)
        if (!is_line_space(c)) return false;
    return true;
}

// True when a statement of the line begins with a word the interpreter does not carry out,
// or the line uses such a function anywhere.
bool uses_unsupported_word(const VornixBasicLine& line) {
    bool command_start = true;
    for (const Token& token : line.tokens) {
        if (!token.is_text()) continue;
        if (token.text() == U":") {
            command_start = true;
            continue;
        }
        if (UNSUPPORTED_FUNCTIONS.count(token.upper())) return true;
        if (command_start && !blank_text(token.text())) {
            if (UNSUPPORTED_COMMANDS.count(token.upper())) return true;
            command_start = false;
        }
    }
    return false;
}

unsigned word_at(const Bytes& data, size_t pos) {
    return static_cast<unsigned>(data[pos]) | (static_cast<unsigned>(data[pos + 1]) << 8);
}

}  // namespace

Bytes _le16(int64_t n) {
    if (n < 0 || n > 0xFFFF)
        throw OverflowError(format_message(_("Value %s does not fit into 16 bits."), {std::to_string(n)}));
    return {static_cast<unsigned char>(n & 0xFF), static_cast<unsigned char>(n >> 8)};
}

Bytes program_image_bytes(const TokenizedProgramLines& tokenized_lines) {
    Bytes image;
    int64_t address = PROGRAM_RAM_BASE;
    for (const auto& [line_number, line_bytes] : tokenized_lines) {
        int64_t record_size = 2 + 2 + static_cast<int64_t>(line_bytes.size()) + 1;
        Bytes number = _le16(line_number);
        address += record_size;
        append(image, _le16(address));
        append(image, number);
        append(image, line_bytes);
        image.push_back(0x00);
    }
    image.push_back(0x00);
    image.push_back(0x00);
    return image;
}

Bytes _serialize_tokenized_program_lines(const TokenizedProgramLines& tokenized_lines) {
    Bytes part = program_image_bytes(tokenized_lines);
    Bytes file{HEADER_ID};
    append(file, _le16(static_cast<int64_t>(part.size())));
    append(file, part);
    if (file.size() % PADDING_BLOCK != 0)
        file.resize(file.size() + PADDING_BLOCK - file.size() % PADDING_BLOCK, PADDING);
    return file;
}

Bytes serialize_program_lines(const std::map<int64_t, VornixBasicLine>& program_lines) {
    if (program_lines.empty()) return {HEADER_ID, 0x00, 0x00};
    Bytes part;
    std::vector<size_t> record_offsets;
    for (const auto& [line_number, line] : program_lines) {
        record_offsets.push_back(part.size());
        part.push_back(0x00);
        part.push_back(0x00);
        append(part, _le16(line_number));
        append(part, tokenize_line_tokens(line.tokens));
        part.push_back(0x00);
    }
    int64_t end_marker_address = PROGRAM_RAM_BASE + static_cast<int64_t>(part.size());
    for (size_t k = 0; k < record_offsets.size(); ++k) {
        int64_t link = k + 1 < record_offsets.size()
                           ? PROGRAM_RAM_BASE + static_cast<int64_t>(record_offsets[k + 1])
                           : end_marker_address;
        Bytes link_bytes = _le16(link);
        part[record_offsets[k]] = link_bytes[0];
        part[record_offsets[k] + 1] = link_bytes[1];
    }
    part.insert(part.end(), 4, 0x00);
    Bytes file{HEADER_ID};
    append(file, _le16(static_cast<int64_t>(part.size())));
    append(file, part);
    return file;
}

Bytes serialize_program(bool program_ram_valid,
                        const std::function<TokenizedProgramLines()>& read_image,
                        const std::map<int64_t, VornixBasicLine>& program_lines) {
    if (program_ram_valid && read_image) {
        TokenizedProgramLines image;
        try {
            image = read_image();
        } catch (const std::exception&) {
            image.clear();  // an unreadable image counts as none: the lines are written instead
        }
        if (!image.empty()) return _serialize_tokenized_program_lines(image);
    }
    return serialize_program_lines(program_lines);
}

ParsedProgramFile parse_bas_bytes(const Bytes& file_bytes) {
    ParsedProgramFile result;
    auto& errors = result.parsing_errors;
    if (file_bytes.empty() || file_bytes[0] != HEADER_ID) {
        std::string actual = "0x";
        if (!file_bytes.empty()) actual += hex_upper(file_bytes[0], 2);
        errors.push_back(format_named(
            _("Error: This is not a valid Vornix BASIC file. Header ID byte is %(actual)s, expected 0xC2."),
            {{"actual", actual}}));
        return result;
    }
    if (file_bytes.size() < 3) {
        errors.push_back(_("Error: Incomplete file header, cannot continue."));
        return result;
    }
    size_t program_length = word_at(file_bytes, 1);
    size_t present = std::min(program_length, file_bytes.size() - 3);
    if (present < program_length) errors.push_back(_("Warning: Unexpected end of file or corrupted data."));
    const Bytes data(file_bytes.begin() + 3, file_bytes.begin() + 3 + static_cast<std::ptrdiff_t>(present));

    size_t data_pos = 0;
    while (data_pos + 4 <= data.size()) {
        unsigned next_line_addr = word_at(data, data_pos);
        int64_t line_num = word_at(data, data_pos + 2);
        if (next_line_addr == 0) break;
        size_t data_start_idx = data_pos + 4;
        int64_t expected_next_pos = static_cast<int64_t>(next_line_addr) - PROGRAM_RAM_BASE;
        size_t line_end_idx = 0;
        size_t next_pos = 0;
        if (static_cast<int64_t>(data_start_idx) < expected_next_pos &&
            expected_next_pos <= static_cast<int64_t>(data.size())) {
            next_pos = static_cast<size_t>(expected_next_pos);
            line_end_idx = next_pos - 1;
            if (data[line_end_idx] != 0x00)
                errors.push_back(line_message(N_("Error on line %s: Missing terminating null byte."), line_num));
        } else {
            // The link cannot be right: the line ends at its own terminator.
            size_t zero = data_start_idx;
            while (zero < data.size() && data[zero] != 0x00) ++zero;
            if (zero < data.size()) {
                line_end_idx = zero;
                next_pos = zero + 1;
            } else {
                errors.push_back(line_message(N_("Error on line %s: Missing terminating null byte."), line_num));
                line_end_idx = data.size();
                next_pos = data.size();
            }
        }
        Bytes line_bytes(data.begin() + static_cast<std::ptrdiff_t>(data_start_idx),
                         data.begin() + static_cast<std::ptrdiff_t>(line_end_idx));
        std::vector<LineBytesReport> reports;
        TokenLine tokens = decode_line_bytes_reporting(line_bytes, reports);
        for (const auto& report : reports) errors.push_back(report_message(report, line_num));
        result.lines_list.emplace_back(line_num, std::move(tokens), std::move(line_bytes));
        data_pos = next_pos;
    }

    for (const auto& line : result.lines_list)
        if (uses_unsupported_word(line))
            errors.push_back(line_message(N_("Unsupported command on line %s"), *line.line_number));
    return result;
}

ParsedProgramFile parse_bas_file(const std::string& filename) {
    std::ifstream in(filename, std::ios::binary);
    if (!in) throw std::runtime_error(filename + ": " + std::strerror(errno));
    // Nothing after the program part is read, and a 16-bit length names at most 65535 bytes.
    Bytes bytes(LARGEST_FILE_READ);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) throw std::runtime_error(filename + ": " + std::strerror(errno));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return parse_bas_bytes(bytes);
}

}  // namespace vornix
