/*
 * Converts between BASIC program lines and the bytes of a tokenised program file. Writing has two
 * paths: records taken from a memory image are copied with freshly computed links and padded,
 * while program lines are tokenised first and have their links filled in afterwards.
 * serialize_program chooses between the two. Reading walks the records by their links, falls back
 * to searching for a terminator when a link is implausible, and collects messages beside the lines
 * it recovers, so one damaged line does not stop the rest from loading.
 */
#include "basic/program_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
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

// Digits are put in front from the lowest nibble up, and the do-while gives zero one digit. With
// min_digits 2, the value 10 first becomes "A" and is then filled to "0A".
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

// `message` is the untranslated text: callers mark it with N_ and the lookup happens here, so it
// has to be a string the message catalogue knows.
std::string line_message(const char* message, int64_t line_num) {
    return format_message(_(message), {std::to_string(line_num)});
}

std::string unknown_code_message(int64_t line_num, int code) {
    // The formatter knows "%(name)s" only; the code's placeholder asks for upper-case hex.
    std::string text = _("Error on line %(line_num)s: Unknown token code 0x%(token_code)X.");
    const std::string placeholder = "%(token_code)X";
    std::string hex = hex_upper(static_cast<unsigned>(code), 1);
    // A translation may hold the placeholder more than once or not at all. The search resumes
    // behind the inserted digits. This replacement has to come before format_named, which does not
    // know the X form.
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
    // Reached only for a problem that the switch does not name; the caller would then add an empty
    // message.
    return {};
}

// Covers tab to carriage return (9 to 13), the control separators 28 to 31, the blank and the
// no-break space.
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
    // Stays true across blank text, so a word after leading blanks still counts as the first of
    // its statement. A colon sets it again.
    bool command_start = true;
    for (const Token& token : line.tokens) {
        if (!token.is_text()) continue;
        if (is_one_char(token.text(), U':')) {
            command_start = true;
            continue;
        }
        // Every word of both sets is a word of the language.
        if (!UNSUPPORTED_FUNCTIONS.empty() && token.is_known_word() && UNSUPPORTED_FUNCTIONS.count(token.upper()))
            return true;
        if (command_start && !blank_text(token.text())) {
            if (token.is_known_word() && UNSUPPORTED_COMMANDS.count(token.upper())) return true;
            command_start = false;
        }
    }
    return false;
}

// The caller must make sure that pos + 1 lies inside `data`; nothing is checked here.
unsigned word_at(std::span<const unsigned char> data, size_t pos) {
    return static_cast<unsigned>(data[pos]) | (static_cast<unsigned>(data[pos + 1]) << 8);
}

// `n` as an unsigned 16-bit value; OverflowError outside 0..65535.
uint16_t checked16(int64_t n) {
    if (n < 0 || n > 0xFFFF)
        throw OverflowError(format_message(_("Value %s does not fit into 16 bits."), {std::to_string(n)}));
    return static_cast<uint16_t>(n);
}

// Takes a value already checked, so that append_program_image can test the line number before it
// writes the link.
void append16(Bytes& out, uint16_t n) {
    out.push_back(static_cast<unsigned char>(n & 0xFF));
    out.push_back(static_cast<unsigned char>(n >> 8));
}

void append_le16(Bytes& out, int64_t n) { append16(out, checked16(n)); }

}  // namespace

Bytes _le16(int64_t n) {
    Bytes out;
    append_le16(out, n);
    return out;
}

// The range check comes before the first write, so the two bytes at `at` are unchanged when it
// throws. The caller provides room for both.
void put_le16(unsigned char* at, int64_t n) {
    const uint16_t value = checked16(n);
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>(value >> 8);
}

namespace {

// The image of program_image_bytes appended to `out`.
template <class Records>
void append_program_image(Bytes& out, const Records& tokenized_lines) {
    // The address is advanced before it is written, so each link names the record that follows,
    // and the last one names the end marker. A single line of 3 bytes makes a record of 2 + 2 + 3
    // + 1 = 8 bytes and gets the link 257 + 8 = 265, stored as 09 01.
    int64_t address = PROGRAM_RAM_BASE;
    for (const auto& [line_number, line_bytes] : tokenized_lines) {
        int64_t record_size = 2 + 2 + static_cast<int64_t>(line_bytes.size()) + 1;
        const uint16_t number = checked16(line_number);  // checked before the link
        address += record_size;
        append_le16(out, address);
        append16(out, number);
        out.insert(out.end(), line_bytes.begin(), line_bytes.end());
        out.push_back(0x00);
    }
    out.push_back(0x00);
    out.push_back(0x00);
}

// Must agree with what append_program_image writes, because serialize_records stores this sum as
// the program length: 5 bytes around each line's own bytes, and 2 for the end marker.
template <class Records>
size_t program_image_size(const Records& tokenized_lines) {
    size_t size = 2;
    for (const auto& record : tokenized_lines) size += 5 + record.second.size();
    return size;
}

}  // namespace

Bytes program_image_bytes(const TokenizedProgramLines& tokenized_lines) {
    Bytes image;
    image.reserve(program_image_size(tokenized_lines));
    append_program_image(image, tokenized_lines);
    return image;
}

namespace {

template <class Records>
Bytes serialize_records(const Records& tokenized_lines) {
    const size_t part_size = program_image_size(tokenized_lines);
    Bytes file{HEADER_ID, 0x00, 0x00};
    file.reserve(3 + part_size + PADDING_BLOCK);
    append_program_image(file, tokenized_lines);
    // The length counts neither the 3 header bytes nor the padding. One line of 3 bytes gives 10,
    // although the file grows from 13 to 128 bytes.
    put_le16(file.data() + 1, static_cast<int64_t>(part_size));
    // Without this test a file that already ends on a block boundary would get a whole extra
    // block.
    if (file.size() % PADDING_BLOCK != 0)
        file.resize(file.size() + PADDING_BLOCK - file.size() % PADDING_BLOCK, PADDING);
    return file;
}

}  // namespace

Bytes _serialize_tokenized_program_lines(const TokenizedProgramLines& tokenized_lines) {
    return serialize_records(tokenized_lines);
}

// The viewed bytes are copied into the result, so the spans need to stay valid only during the
// call.
Bytes _serialize_tokenized_program_line_views(const TokenizedProgramLineViews& tokenized_lines) {
    return serialize_records(tokenized_lines);
}

Bytes serialize_program_lines(const std::map<int64_t, VornixBasicLine>& program_lines) {
    if (program_lines.empty()) return {HEADER_ID, 0x00, 0x00};
    Bytes file{HEADER_ID, 0x00, 0x00};
    // Offsets count from the start of the program part. They are kept instead of pointers because
    // `file` may move its storage as it grows.
    std::vector<size_t> record_offsets;
    record_offsets.reserve(program_lines.size());
    for (const auto& [line_number, line] : program_lines) {
        record_offsets.push_back(file.size() - 3);
        // Room for the link, which is known only once the line has been tokenised and its length
        // is fixed.
        file.push_back(0x00);
        file.push_back(0x00);
        append_le16(file, line_number);
        append_line_bytes(file, line.tokens);
        file.push_back(0x00);
    }
    // The 4 stands for the closing zero bytes, which are appended only after the links are filled
    // in. Until then the end of `file` is also the address of the end marker.
    const size_t part_size = file.size() - 3 + 4;
    int64_t end_marker_address = PROGRAM_RAM_BASE + static_cast<int64_t>(file.size() - 3);
    for (size_t k = 0; k < record_offsets.size(); ++k) {
        int64_t link = k + 1 < record_offsets.size()
                           ? PROGRAM_RAM_BASE + static_cast<int64_t>(record_offsets[k + 1])
                           : end_marker_address;
        put_le16(file.data() + 3 + record_offsets[k], link);
    }
    file.insert(file.end(), 4, 0x00);
    put_le16(file.data() + 1, static_cast<int64_t>(part_size));
    return file;
}

Bytes serialize_program(bool program_ram_valid,
                        const std::function<TokenizedProgramLines()>& read_image,
                        const std::map<int64_t, VornixBasicLine>& program_lines) {
    // An empty `read_image` also leads to the program lines. Only the reading is guarded by the
    // try: an OverflowError while the image is being serialised reaches the caller.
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
    // The smaller of the stated and the actual length bounds the walk, so a truncated file still
    // yields the lines that are present, and padding behind the stated length is not read as
    // records.
    size_t present = std::min(program_length, file_bytes.size() - 3);
    if (present < program_length) errors.push_back(_("Warning: Unexpected end of file or corrupted data."));
    const std::span<const unsigned char> data(file_bytes.data() + 3, present);

    size_t data_pos = 0;
    // A record needs its link and line number, 4 bytes. An end marker of just two zero bytes
    // therefore ends the loop here, while one of four zero bytes reaches the test for a zero link.
    while (data_pos + 4 <= data.size()) {
        unsigned next_line_addr = word_at(data, data_pos);
        int64_t line_num = word_at(data, data_pos + 2);
        if (next_line_addr == 0) break;
        size_t data_start_idx = data_pos + 4;
        int64_t expected_next_pos = static_cast<int64_t>(next_line_addr) - PROGRAM_RAM_BASE;
        size_t line_end_idx = 0;
        size_t next_pos = 0;
        // A usable link lies behind this record's line number and within the data, so each round
        // moves forward and a link pointing backwards cannot cause an endless loop. For the first
        // record, link 265 gives position 8: the line bytes are 4 to 6 and the terminator is at 7.
        // Following the link also keeps zero bytes that occur inside the line.
        if (static_cast<int64_t>(data_start_idx) < expected_next_pos &&
            expected_next_pos <= static_cast<int64_t>(data.size())) {
            next_pos = static_cast<size_t>(expected_next_pos);
            line_end_idx = next_pos - 1;
            // The link still decides where the line ends: the byte in the terminator's place is
            // left out of the line bytes even when it is not zero.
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
                // With no terminator left, the line takes all remaining bytes, and the position
                // set here ends the walk.
                errors.push_back(line_message(N_("Error on line %s: Missing terminating null byte."), line_num));
                line_end_idx = data.size();
                next_pos = data.size();
            }
        }
        Bytes line_bytes(data.begin() + static_cast<std::ptrdiff_t>(data_start_idx),
                         data.begin() + static_cast<std::ptrdiff_t>(line_end_idx));
        std::vector<LineBytesReport> reports;
        // Decoding has to come before `line_bytes` is moved into the result. Lines with problems
        // are kept too, and repeated line numbers stay as separate entries.
        TokenLine tokens = decode_line_bytes_reporting(line_bytes, reports);
        for (const auto& report : reports) errors.push_back(report_message(report, line_num));
        result.lines_list.emplace_back(line_num, std::move(tokens), std::move(line_bytes));
        data_pos = next_pos;
    }

    // Runs after the walk, so these messages follow all those about damaged data, at most one for
    // each line.
    for (const auto& line : result.lines_list)
        if (uses_unsupported_word(line))
            errors.push_back(line_message(N_("Unsupported command on line %s"), *line.line_number));
    return result;
}

ParsedProgramFile parse_bas_file(const std::string& filename) {
    std::ifstream in(filename, std::ios::binary);
    if (!in) throw std::runtime_error(filename + ": " + std::strerror(errno));
    // Nothing after the program part is read, and a 16-bit length names at most 65535 bytes;
    // a smaller regular file is read into room of its own size.
    std::error_code ec;
    const auto size = std::filesystem::is_regular_file(filename, ec) ? std::filesystem::file_size(filename, ec) : 0;
    // When the size is unknown, zero or too large, the buffer gets the full limit of 3 + 65535 =
    // 65538 bytes.
    Bytes bytes(!ec && size > 0 && size < LARGEST_FILE_READ ? static_cast<size_t>(size) : LARGEST_FILE_READ);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Reaching the end of the file early sets the fail bit but not the bad bit, so a short read is
    // no error; the buffer is then cut to the bytes received.
    if (in.bad()) throw std::runtime_error(filename + ": " + std::strerror(errno));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return parse_bas_bytes(bytes);
}

}  // namespace vornix
