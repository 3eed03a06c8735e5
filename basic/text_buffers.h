// Storage for the texts that evaluation builds again and again (a joined text, a number's
// text, a piece cut out of a longer one): a text that is dropped leaves its storage here,
// and the next text built takes it instead of asking the allocator.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vornix {

// Kept by the one thread that evaluates the interpreter's expressions.
class TextBuffers {
public:
    TextBuffers() { spares_.reserve(MAX_SPARES); }
    TextBuffers(const TextBuffers&) = delete;
    TextBuffers& operator=(const TextBuffers&) = delete;

    // An empty text, with the storage of one given back earlier when there is one.
    std::u32string take() {
        if (spares_.empty()) return {};
        std::u32string text = std::move(spares_.back());
        spares_.pop_back();
        return text;
    }
    // Keeps the storage of a text no longer needed; its characters are dropped. The storage
    // of a long text is freed, so that one long text does not stay held after its variable
    // changed, and so is any beyond the few kept.
    void give(std::u32string&& text) {
        // A short text is held in the string itself and has no storage to give.
        const size_t capacity = text.capacity();
        if (capacity <= std::u32string().capacity() || capacity > MAX_SPARE_LENGTH || spares_.size() >= MAX_SPARES)
            return;
        text.clear();
        spares_.push_back(std::move(text));
    }

    // How many texts' storage is kept (for tests).
    size_t spare_count() const { return spares_.size(); }

private:
    // An expression rarely holds more texts at once than this.
    static constexpr size_t MAX_SPARES = 16;
    // In characters: 16 KiB each at most.
    static constexpr size_t MAX_SPARE_LENGTH = 4096;

    std::vector<std::u32string> spares_;
};

}  // namespace vornix
