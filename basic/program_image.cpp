// The program image in emulated memory: the program as the machine keeps it from address
// 257, a chain of records (link, line number, line bytes, 0x00) in ascending line order,
// ended by a link of 0. The image is rewritten from the program lines when the program is
// loaded or edited, and the program lines are rebuilt from it after a POKE wrote into it.
#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>

#include "basic/errors.h"
#include "basic/line_bytes.h"
#include "basic/memory_map.h"
#include "basic/program_file.h"
#include "basic/interpreter_core.h"
#include "common/i18n.h"

namespace vornix {
namespace {

constexpr int64_t LAST_ADDRESS = 0xFFFF;
// A record needs its link and line number, so none can start above this address.
constexpr int64_t LAST_RECORD_START = LAST_ADDRESS - 3;
constexpr size_t MOST_LINES_READ = 50000;
constexpr size_t MOST_BYTES_IN_LINE = 65536;
// Records that do not overlap fit between the image's base and the top of memory. A chain
// whose records add up to more re-reads the same cells through links that point back into
// it; left alone, such a chain could collect gigabytes before the line count stopped it.
constexpr int64_t MOST_RECORD_BYTES_READ = LAST_ADDRESS + 1 - PROGRAM_RAM_BASE;

// The state of no image: what reset leaves.
void forget_program_image(InterpreterCore& interpreter) {
    interpreter._program_ram_valid = false;
    interpreter._program_ram_dirty = false;
    interpreter._program_ram_end_exclusive.reset();
}

}  // namespace

int64_t InterpreterCore::_peek16(int64_t addr) const {
    if (memory_map == nullptr) return 0;
    return memory_map->peek(addr) + 256 * memory_map->peek(addr + 1);
}

bool InterpreterCore::_is_program_ram_address(int64_t address) const {
    if (!_program_ram_end_exclusive) return false;
    return address >= PROGRAM_RAM_BASE && address < *_program_ram_end_exclusive;
}

void InterpreterCore::_sync_program_to_memory_map() {
    if (memory_map == nullptr) return;
    std::lock_guard lock(state_mutex);

    // Nothing is written for a program without lines, but the old image no longer stands for
    // the program: saving must not write it back, and POKE into it must not revive it.
    if (program_lines.empty()) {
        forget_program_image(*this);
        return;
    }

    // The records laid out in one buffer, their links and line numbers filled in below. A
    // record holds the line's own bytes when it was read from a file or from the image, else
    // the machine editor's encoding of its tokens.
    Bytes image;
    image.reserve(static_cast<size_t>(LAST_ADDRESS + 1 - PROGRAM_RAM_BASE));
    std::vector<std::pair<int64_t, size_t>> records;  // line number, where its record starts
    records.reserve(program_lines.size());
    for (const auto& [line_number, line] : program_lines) {
        records.emplace_back(line_number, image.size());
        image.resize(image.size() + 4);
        if (line.raw_line) image.insert(image.end(), line.raw_line->begin(), line.raw_line->end());
        else append_image_line_bytes(image, line.tokens);
        image.push_back(0x00);
    }
    const size_t end_marker = image.size();
    image.push_back(0x00);
    image.push_back(0x00);

    try {
        if (PROGRAM_RAM_BASE + static_cast<int64_t>(image.size()) > LAST_ADDRESS + 1)
            throw ValueError(_("Program is too large to fit into memory map at address 257."));
        for (size_t k = 0; k < records.size(); ++k) {
            const auto [line_number, start] = records[k];
            put_le16(image.data() + start + 2, line_number);  // OverflowError for a number past 16 bits
            const size_t next = k + 1 < records.size() ? records[k + 1].second : end_marker;
            put_le16(image.data() + start, PROGRAM_RAM_BASE + static_cast<int64_t>(next));
        }
    } catch (const BasicError&) {
        // Memory keeps the earlier image, which no longer matches the changed program lines.
        forget_program_image(*this);
        throw;
    }

    memory_map->poke_bytes(PROGRAM_RAM_BASE, image);

    _program_ram_valid = true;
    _program_ram_dirty = false;
    _program_ram_end_exclusive = PROGRAM_RAM_BASE + static_cast<int64_t>(image.size());
}

TokenizedProgramLines InterpreterCore::_read_tokenized_program_from_memory() const {
    TokenizedProgramLines result;
    if (memory_map == nullptr) return result;

    // One copy of the cells instead of a locked PEEK per byte.
    const auto memory = std::make_unique<MemoryMap::Cells>(memory_map->cells());
    const auto peek16 = [&memory](int64_t at) {
        return static_cast<int64_t>((*memory)[static_cast<size_t>(at)]) +
               256 * static_cast<int64_t>((*memory)[static_cast<size_t>(at + 1)]);
    };
    int64_t addr = PROGRAM_RAM_BASE;
    int64_t record_bytes_read = 0;
    while (addr <= LAST_RECORD_START) {
        int64_t link = peek16(addr);
        int64_t line_number = peek16(addr + 2);
        if (link == 0) break;

        // A line ends at its first 0x00 or at the address its link names, whichever comes
        // first; nothing checks that the terminator stands just before the next record.
        Bytes line_bytes;
        for (int64_t pos = addr + 4; pos < link; ++pos) {
            if (pos > LAST_ADDRESS || line_bytes.size() >= MOST_BYTES_IN_LINE) return {};
            const unsigned char byte = (*memory)[static_cast<size_t>(pos)];
            if (byte == 0x00) break;
            line_bytes.push_back(byte);
        }

        record_bytes_read += 4 + static_cast<int64_t>(line_bytes.size());
        if (record_bytes_read > MOST_RECORD_BYTES_READ) return {};
        result.emplace_back(line_number, std::move(line_bytes));

        addr = link;
        if (result.size() > MOST_LINES_READ) return {};
    }
    return result;
}

bool InterpreterCore::_refresh_program_lines_from_memory_if_needed(bool update_editor) {
    {
        std::lock_guard lock(state_mutex);
        if (!_program_ram_valid || !_program_ram_dirty) return false;

        TokenizedProgramLines records = _read_tokenized_program_from_memory();
        if (records.empty()) return false;

        std::map<int64_t, VornixBasicLine> lines;
        for (auto& [line_number, line_bytes] : records) {
            TokenLine tokens = _detokenize_line_bytes_to_tokens(line_bytes);
            lines.insert_or_assign(line_number,
                                   VornixBasicLine(line_number, std::move(tokens), std::move(line_bytes)));
        }
        program_lines = std::move(lines);

        data_values.clear();
        data_pointer = 0;
        _preprocess_data_statements();
        _program_ram_dirty = false;
    }

    // Outside the lock: the editor's callback hands its work to the GUI thread, which may
    // itself be waiting for the lock.
    if (update_editor) {
        try {
            host()->update_editor();
        } catch (...) {
            // The program lines are rebuilt whatever the editor makes of it.
        }
    }
    return true;
}

Bytes InterpreterCore::serialize_program() {
    std::lock_guard lock(state_mutex);
    return ::vornix::serialize_program(
        _program_ram_valid, [this] { return _read_tokenized_program_from_memory(); }, program_lines);
}

}  // namespace vornix
