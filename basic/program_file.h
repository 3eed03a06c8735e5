// The tokenised program file (".bas"): the byte 0xC2, the program length as 16 bits
// little-endian, then the program as it lies in the machine's memory from address 257:
//
//   record:  link (2, address of the next record) | line number (2) | line bytes | 0x00
//   end:     a link of 0
//
// Numbers are unsigned little-endian. A file written from the program image is padded with
// 0x1A to a multiple of 128 bytes, as the machine's own files are; the reader ignores
// everything after the program part.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "basic/code_page.h"
#include "basic/program_line.h"

namespace vornix {

// Address at which the program image begins in the machine's memory.
constexpr int64_t PROGRAM_RAM_BASE = 257;

// The records of a program image in chain order: (line number, line bytes without the
// terminator).
using TokenizedProgramLines = std::vector<std::pair<int64_t, Bytes>>;
// The same records as views of line bytes kept elsewhere.
using TokenizedProgramLineViews = std::vector<std::pair<int64_t, std::span<const unsigned char>>>;

// `n` as 2 bytes, little-endian, unsigned; OverflowError outside 0..65535.
Bytes _le16(int64_t n);
// The same 2 bytes written at `at`.
void put_le16(unsigned char* at, int64_t n);

// The program image as it lies in memory from PROGRAM_RAM_BASE: each record with its link,
// then the end marker 00 00. OverflowError when a line number or a link does not fit 16 bits.
Bytes program_image_bytes(const TokenizedProgramLines& tokenized_lines);

// The whole file for the records of a program image, padded with 0x1A to a multiple of 128.
Bytes _serialize_tokenized_program_lines(const TokenizedProgramLines& tokenized_lines);
Bytes _serialize_tokenized_program_line_views(const TokenizedProgramLineViews& tokenized_lines);

// The whole file written from program lines in ascending line-number order, each line's
// bytes made by tokenize_line_tokens (raw_line is not used), ended by four zero bytes and
// not padded. The empty program gives C2 00 00. OverflowError when a number does not fit.
Bytes serialize_program_lines(const std::map<int64_t, VornixBasicLine>& program_lines);

// The file for the current program: from the program image while it is valid and reads as
// at least one line (`read_image` may throw; that counts as no lines), otherwise from the
// program lines. Writes nothing itself.
Bytes serialize_program(bool program_ram_valid,
                        const std::function<TokenizedProgramLines()>& read_image,
                        const std::map<int64_t, VornixBasicLine>& program_lines);

struct ParsedProgramFile {
    std::vector<VornixBasicLine> lines_list;   // in file order, each with its raw_line
    std::vector<std::string> parsing_errors;   // translated, filled messages, in order met
};

// Reads a tokenised program file. Problems of the content are reported as messages and
// never thrown; a file that cannot be opened or read throws std::runtime_error.
ParsedProgramFile parse_bas_file(const std::string& filename);

// The same reader over the bytes of a file.
ParsedProgramFile parse_bas_bytes(const Bytes& file_bytes);

}  // namespace vornix
