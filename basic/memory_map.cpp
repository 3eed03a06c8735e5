#include "basic/memory_map.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "basic/errors.h"
#include "common/atomic_file.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/paths.h"

namespace vornix {
namespace {

// Opcodes of the serialised-map format.
constexpr unsigned char OP_PROTO = 0x80;
constexpr unsigned char PROTOCOL_VERSION = 0x04;
constexpr unsigned char OP_FRAME = 0x95;
constexpr unsigned char OP_EMPTY_MAP = 0x7D;
constexpr unsigned char OP_MEMO = 0x94;
constexpr unsigned char OP_BATCH_START = 0x28;
constexpr unsigned char OP_STORE_BATCH = 0x75;
constexpr unsigned char OP_STORE_ONE = 0x73;
constexpr unsigned char OP_INT1 = 0x4B;
constexpr unsigned char OP_INT2 = 0x4D;
constexpr unsigned char OP_INT4 = 0x4A;
constexpr unsigned char OP_STOP = 0x2E;

// A frame is closed once its payload has reached this size; a shorter body gets no frame
// header at all. Readers of the format rely on both numbers, so they are fixed.
constexpr size_t FRAME_TARGET = 65536;
constexpr size_t FRAME_MIN = 4;
constexpr size_t BATCH_SIZE = 1000;

constexpr int64_t MAX_ADDRESS = 65535;
constexpr int64_t MAX_VALUE = 255;

// The message id is marked with N_ where it is written and translated here.
[[noreturn]] void malformed(const char* message_id, const std::vector<std::string>& args = {}) {
    throw std::runtime_error(format_message(_(message_id), args));
}

std::string hex_byte(unsigned char b) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[b >> 4] + digits[b & 0xF];
}

class ImageWriter {
public:
    ImageWriter() { out_ = {OP_PROTO, PROTOCOL_VERSION}; }

    void byte(unsigned char b) { frame_.push_back(b); }

    // Keys and values are the only places where a frame may be cut.
    void integer(int64_t v) {
        if (frame_.size() >= FRAME_TARGET) commit();
        if (v >= 0 && v <= 0xFF) {
            frame_.push_back(OP_INT1);
            frame_.push_back(static_cast<unsigned char>(v));
        } else if (v >= 0 && v <= 0xFFFF) {
            frame_.push_back(OP_INT2);
            put_le(static_cast<uint64_t>(v), 2, frame_);
        } else {
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
                throw std::out_of_range("memory image integer beyond 32 bits");
            frame_.push_back(OP_INT4);
            put_le(static_cast<uint32_t>(static_cast<int32_t>(v)), 4, frame_);
        }
    }

    Bytes finish() {
        commit();
        return std::move(out_);
    }

private:
    static void put_le(uint64_t v, int count, Bytes& to) {
        for (int i = 0; i < count; ++i) to.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }

    void commit() {
        if (frame_.empty()) return;
        if (frame_.size() >= FRAME_MIN) {
            out_.push_back(OP_FRAME);
            put_le(frame_.size(), 8, out_);
        }
        out_.insert(out_.end(), frame_.begin(), frame_.end());
        frame_.clear();
    }

    Bytes out_;
    Bytes frame_;
};

// Reads exactly the opcodes the writer uses, in the order a map is built from them. Every
// read is checked against the end of the current frame (or of the file outside a frame),
// so no input can make it read past the bytes it was given.
class ImageReader {
public:
    explicit ImageReader(const Bytes& bytes) : b_(bytes) {}

    std::vector<std::pair<int64_t, int64_t>> read() {
        if (b_.empty()) malformed(N_("the file is empty"));
        if (b_[0] != OP_PROTO) malformed(N_("the file is not a memory image"));
        if (b_.size() < 2) malformed(N_("the file ends before its stop mark"));
        if (b_[1] != PROTOCOL_VERSION)
            malformed(N_("unsupported format version %s"), {std::to_string(b_[1])});
        pos_ = 2;

        unsigned char op = opcode();
        if (op != OP_EMPTY_MAP) unexpected(op);
        op = opcode();
        if (op == OP_MEMO) op = opcode();
        while (op != OP_STOP) {
            if (op == OP_BATCH_START) {
                while ((op = opcode()) != OP_STORE_BATCH) {
                    int64_t key = integer(op);
                    add(key, integer(opcode()));
                }
            } else {
                int64_t key = integer(op);
                int64_t value = integer(opcode());
                op = opcode();
                if (op != OP_STORE_ONE) unexpected(op);
                add(key, value);
            }
            op = opcode();
        }
        return std::move(entries_);
    }

private:
    [[noreturn]] void unexpected(unsigned char op) const {
        const std::vector<std::string> args = {hex_byte(op), std::to_string(pos_ - 1)};
        switch (op) {
            case OP_EMPTY_MAP:
            case OP_MEMO:
            case OP_BATCH_START:
            case OP_STORE_BATCH:
            case OP_STORE_ONE:
            case OP_INT1:
            case OP_INT2:
            case OP_INT4:
            case OP_STOP:
                malformed(N_("opcode %s out of place at offset %s"), args);
            case OP_FRAME:
                malformed(N_("a frame starts inside another frame at offset %s"), {args[1]});
            default:
                malformed(N_("unknown opcode %s at offset %s"), args);
        }
    }

    // Bytes left where the next item must lie: up to the end of the open frame, or of the file.
    size_t available() const { return (in_frame_ ? frame_end_ : b_.size()) - pos_; }

    const unsigned char* take(size_t n) {
        if (n > available()) {
            if (in_frame_)
                malformed(N_("an item crosses the end of its frame at offset %s"),
                          {std::to_string(pos_)});
            malformed(N_("the file ends before its stop mark"));
        }
        const unsigned char* p = b_.data() + pos_;
        pos_ += n;
        return p;
    }

    static uint64_t le(const unsigned char* p, int count) {
        uint64_t v = 0;
        for (int i = count - 1; i >= 0; --i) v = (v << 8) | p[i];
        return v;
    }

    // The next opcode, entering any frame headers that stand between opcodes.
    unsigned char opcode() {
        for (;;) {
            if (in_frame_ && pos_ == frame_end_) in_frame_ = false;
            unsigned char op = *take(1);
            if (op != OP_FRAME || in_frame_) return op;
            uint64_t length = le(take(8), 8);
            if (length > available()) malformed(N_("a frame is longer than the file"));
            frame_end_ = pos_ + static_cast<size_t>(length);
            in_frame_ = true;
        }
    }

    int64_t integer(unsigned char op) {
        switch (op) {
            case OP_INT1:
                return *take(1);
            case OP_INT2:
                return static_cast<int64_t>(le(take(2), 2));
            case OP_INT4:
                return static_cast<int32_t>(static_cast<uint32_t>(le(take(4), 4)));
            default:
                unexpected(op);
        }
    }

    // A repeated address keeps its first place and takes the later value, as a write does.
    void add(int64_t address, int64_t value) {
        if (address < 0 || address > MAX_ADDRESS)
            malformed(N_("address %s is outside the memory"), {std::to_string(address)});
        if (value < 0 || value > MAX_VALUE)
            malformed(N_("value %s does not fit in a memory cell"), {std::to_string(value)});
        if (place_.empty()) place_.assign(MAX_ADDRESS + 1, NOT_PLACED);
        uint32_t& place = place_[static_cast<size_t>(address)];
        if (place == NOT_PLACED) {
            place = static_cast<uint32_t>(entries_.size());
            entries_.emplace_back(address, value);
        } else {
            entries_[place].second = value;
        }
    }

    const Bytes& b_;
    size_t pos_ = 0;
    bool in_frame_ = false;
    size_t frame_end_ = 0;
    static constexpr uint32_t NOT_PLACED = UINT32_MAX;
    std::vector<uint32_t> place_;  // address -> position in entries_, made at the first entry
    std::vector<std::pair<int64_t, int64_t>> entries_;
};

void check_address(int64_t address) {
    if (address < 0 || address > MAX_ADDRESS)
        throw ValueError(_("The address must be an integer in the range 0-65535."));
}

}  // namespace

MemoryMap::MemoryMap(std::optional<std::string> filename, NoticeCallback notice)
    : notice_(std::move(notice)) {
    if (filename) {
        filename_ = std::move(*filename);
    } else {
        filename_ = (std::filesystem::path(get_base_config_dir()) / "ram.dat").string();
    }
    load();
}

// Inline: the program image is poked a byte at a time, tens of thousands of them.
inline void MemoryMap::store(size_t address, unsigned char value) {
    if (!written_[address]) {
        written_[address] = true;
        order_.push_back(static_cast<uint16_t>(address));
    }
    cells_[address] = value;
}

void MemoryMap::reset() {
    cells_.fill(0);
    written_.fill(false);
    order_.clear();
}

void MemoryMap::poke(int64_t address, int64_t value) {
    check_address(address);
    if (value < 0 || value > MAX_VALUE)
        throw ValueError(_("The value must be an integer in the range 0-255"));
    std::lock_guard lock(mutex_);
    store(static_cast<size_t>(address), static_cast<unsigned char>(value));
}

void MemoryMap::poke_bytes(int64_t address, std::span<const unsigned char> bytes) {
    if (bytes.empty()) return;
    check_address(address);
    check_address(address + static_cast<int64_t>(bytes.size()) - 1);
    std::lock_guard lock(mutex_);
    auto first = static_cast<size_t>(address);
    std::copy(bytes.begin(), bytes.end(), cells_.begin() + static_cast<std::ptrdiff_t>(first));
    // The cells not written before join the written ones in address order, as storing them
    // one by one would add them. A program loaded after a reset finds its whole range new.
    auto marks = written_.begin() + static_cast<std::ptrdiff_t>(first);
    auto marks_end = marks + static_cast<std::ptrdiff_t>(bytes.size());
    // A true mark is the byte 1: memchr looks for one many cells at a time.
    if (std::memchr(&*marks, true, bytes.size()) == nullptr) {
        std::fill(marks, marks_end, true);
        size_t before = order_.size();
        order_.resize(before + bytes.size());
        uint16_t* added = order_.data() + before;
        for (size_t i = 0; i < bytes.size(); ++i) added[i] = static_cast<uint16_t>(first + i);
        return;
    }
    for (size_t cell = first; cell < first + bytes.size(); ++cell) {
        if (!written_[cell]) {
            written_[cell] = true;
            order_.push_back(static_cast<uint16_t>(cell));
        }
    }
}

int64_t MemoryMap::peek(int64_t address) const {
    check_address(address);
    std::lock_guard lock(mutex_);
    return cells_[static_cast<size_t>(address)];
}

MemoryMap::Cells MemoryMap::cells() const {
    std::lock_guard lock(mutex_);
    return cells_;
}

std::optional<std::string> MemoryMap::save() {
    std::vector<std::pair<int64_t, int64_t>> kept;
    try {
        {
            std::lock_guard lock(mutex_);
            kept.reserve(order_.size());
            for (uint16_t address : order_)
                if (address <= SAVED_LIMIT) kept.emplace_back(address, cells_[address]);
        }
        Bytes image = serialize_image(kept);
        // The previous image stays in place until the new one is complete on disk.
        write_file_atomically(
            filename_, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
    } catch (const std::exception& e) {
        std::string message = format_message(_("Memory saving error: %s"), {e.what()});
        notice(message);
        return message;
    }
    return std::nullopt;
}

void MemoryMap::load() {
    std::vector<std::pair<int64_t, int64_t>> loaded;
    std::string failure;
    try {
        std::error_code ec;
        auto status = std::filesystem::status(filename_, ec);
        if (status.type() != std::filesystem::file_type::not_found) {
            std::string contents = read_file(filename_);
            loaded = parse_image(Bytes(contents.begin(), contents.end()));
        }
    } catch (const std::exception& e) {
        loaded.clear();
        failure = e.what();
        if (failure.empty()) failure = _("unknown failure");
    }
    {
        // parse_image gives each address once, within the cells and with a byte's value.
        std::lock_guard lock(mutex_);
        reset();
        for (const auto& [address, value] : loaded)
            store(static_cast<size_t>(address), static_cast<unsigned char>(value));
    }
    if (failure.empty()) return;
    // What could not be read is kept beside, not overwritten by the next save: a passing
    // read error or an image of a later version loses nothing.
    std::error_code ec;
    std::filesystem::rename(filename_, filename_ + DAMAGED_SUFFIX, ec);
    notice(format_message(_("Memory loading error: %s"), {failure}));
}

void MemoryMap::clear() {
    std::lock_guard lock(mutex_);
    reset();
}

std::vector<std::pair<int64_t, int64_t>> MemoryMap::entries() const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<int64_t, int64_t>> present;
    present.reserve(order_.size());
    for (uint16_t address : order_) present.emplace_back(address, cells_[address]);
    return present;
}

Bytes MemoryMap::serialize_image(const std::vector<std::pair<int64_t, int64_t>>& entries) {
    ImageWriter w;
    w.byte(OP_EMPTY_MAP);
    w.byte(OP_MEMO);
    if (entries.size() == 1) {
        w.integer(entries[0].first);
        w.integer(entries[0].second);
        w.byte(OP_STORE_ONE);
    } else if (entries.size() > 1) {
        // Batches of BATCH_SIZE entries; after a full batch another one follows, so a count
        // that is a multiple of BATCH_SIZE ends with an empty batch.
        size_t i = 0;
        size_t in_batch;
        do {
            w.byte(OP_BATCH_START);
            for (in_batch = 0; in_batch < BATCH_SIZE && i < entries.size(); ++in_batch, ++i) {
                w.integer(entries[i].first);
                w.integer(entries[i].second);
            }
            w.byte(OP_STORE_BATCH);
        } while (in_batch == BATCH_SIZE);
    }
    w.byte(OP_STOP);
    return w.finish();
}

std::vector<std::pair<int64_t, int64_t>> MemoryMap::parse_image(const Bytes& bytes) {
    return ImageReader(bytes).read();
}

void MemoryMap::notice(const std::string& message) const {
    if (notice_) notice_(message);
}

}  // namespace vornix
