// The emulated machine's 64 KiB byte address space as BASIC sees it, with its saved image
// "ram.dat" (cells 0 to 44800). Every single operation is atomic: PEEK and POKE run on the
// thread executing BASIC while the window reads cells and saves the image.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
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

    // Writes the image through a temporary file renamed over the old one, so a failed save
    // leaves the previous image intact; never throws for a file problem (the notice reports it).
    void save();
    // Replaces the contents with the saved image when the file exists; never throws.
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
    mutable std::mutex mutex_;
    std::unordered_map<int64_t, size_t> index_;       // address -> position in order_
    std::vector<std::pair<int64_t, int64_t>> order_;  // (address, value), first-write order
};

}  // namespace vornix
