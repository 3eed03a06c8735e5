// The emulated machine's 64 KiB byte address space as BASIC sees it, with its saved image
// "ram.dat" (cells 0 to 44800). Every single operation is atomic: PEEK and POKE run on the
// thread executing BASIC while the window reads cells and saves the image. The cells are a
// flat array of bytes; beside them the addresses in the order they were first written,
// which the saved image keeps.
#pragma once

#include <cstdint>
#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <span>
#include <vector>

#include "basic/code_page.h"

namespace vornix {

class MemoryMap {
public:
    // Highest address kept in the saved image.
    static constexpr int64_t SAVED_LIMIT = 44800;

    // Receives the notices "Memory saving error: %s" and "Memory loading error: %s"
    // (translated and filled). The application installs one that posts to the window's
    // notify on the GUI thread; without one the notices are dropped.
    using NoticeCallback = std::function<void(const std::string&)>;

    // Without a file name the image is "ram.dat" in the per-user configuration folder (the
    // std::runtime_error of get_base_config_dir passes through when it cannot be made).
    // Loads the saved image.
    explicit MemoryMap(std::optional<std::string> filename = std::nullopt,
                       NoticeCallback notice = nullptr);

    // ValueError for an address outside 0..65535 or a value outside 0..255.
    void poke(int64_t address, int64_t value);
    int64_t peek(int64_t address) const;
    // Every cell at once, under one lock (0 where nothing was written).
    using Cells = std::array<unsigned char, 65536>;
    Cells cells() const;
    // The bytes poked one after the other from `address` on, under one lock; ValueError
    // (nothing written) when they do not all fit below 65536.
    void poke_bytes(int64_t address, std::span<const unsigned char> bytes);

    // Suffix of the copy kept of an image that could not be read.
    static constexpr char DAMAGED_SUFFIX[] = ".damaged";

    // Writes the image through a temporary file renamed over the old one, so a failed save
    // leaves the previous image intact; never throws for a file problem. A failure gives the
    // notice, which is also returned (none when saved), so that a caller whose notices can no
    // longer be shown (the close sequence) can still tell the user.
    std::optional<std::string> save();
    // Replaces the contents with the saved image when the file exists; never throws. A file
    // that cannot be read or is no image gives the notice and is renamed with DAMAGED_SUFFIX
    // (replacing an older copy), so that the next save does not overwrite what it held.
    void load();
    // Forgets every cell (the Clear memory command).
    void clear();

    const std::string& filename() const { return filename_; }

    // The image as bytes of the serialised-map format, and the reverse; used by save and
    // load, and by tests. `parse_image` accepts only the format's own opcodes and throws
    // std::runtime_error with a description for a malformed image, which includes a cell
    // outside 0..65535 or a value outside 0..255; a repeated address keeps its first place
    // and takes the later value.
    static Bytes serialize_image(const std::vector<std::pair<int64_t, int64_t>>& entries);
    static std::vector<std::pair<int64_t, int64_t>> parse_image(const Bytes& bytes);

    // The present cells in the order their addresses were first written.
    std::vector<std::pair<int64_t, int64_t>> entries() const;

private:
    void notice(const std::string& message) const;

    std::string filename_;
    NoticeCallback notice_;
    static constexpr size_t CELL_COUNT = 65536;

    // Under mutex_.
    void store(size_t address, unsigned char value);
    void reset();

    mutable std::mutex mutex_;
    Cells cells_{};
    std::array<bool, CELL_COUNT> written_{};  // the cell is among order_
    std::vector<uint16_t> order_;             // written addresses, first-write order
};

}  // namespace vornix
