// Storage for the texts that evaluation builds again and again (a joined text, a number's
// text, a piece cut out of a longer one, the new value of a variable): a text that is
// dropped leaves its storage here, and the next text built takes it instead of asking the
// allocator. So a text that replaces a variable's text (B$=A$+"X", A$="X"+A$) is built in
// the storage the variable's old text leaves, in one pass.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vornix {

// Appends `from`, which does not lie in `to`, to `to`. A long text is copied in blocks of
// 16 characters: the library's copy of a long block whose target lies at another offset
// within a cache line than its source (A$="X"+A$ shifts the text by one character) is many
// times slower on some processors than the same copy in short blocks.
inline void append_text(std::u32string& to, std::u32string_view from) {
    constexpr size_t BLOCK = 16;
    if (from.size() < 64 * BLOCK) {
        to.append(from);
        return;
    }
    const size_t at = to.size();
    to.resize(at + from.size());
    char32_t* target = to.data() + at;
    size_t done = 0;
    for (; from.size() - done >= BLOCK; done += BLOCK)
        __builtin_memcpy(target + done, from.data() + done, BLOCK * sizeof(char32_t));
    for (; done < from.size(); ++done) target[done] = from[done];
}

// Kept by the one thread that evaluates the interpreter's expressions.
class TextBuffers {
public:
    TextBuffers() { spares_.reserve(MAX_SPARES); }
    TextBuffers(const TextBuffers&) = delete;
    TextBuffers& operator=(const TextBuffers&) = delete;

    // An empty text, with the storage of one given back earlier when there is one; for a
    // text of `length` characters beyond the short ones, the long storage kept when it holds
    // them.
    std::u32string take(size_t length = 0) {
        if (length > MAX_SPARE_LENGTH && long_.capacity() >= length) {
            std::u32string text = std::move(long_);
            long_ = std::u32string();
            text.clear();
            return text;
        }
        if (spares_.empty()) return {};
        std::u32string text = std::move(spares_.back());
        spares_.pop_back();
        return text;
    }
    // Keeps the storage of a text no longer needed; its characters are dropped. Of the long
    // texts only the largest storage is kept, for the next long text, so that what is held
    // beside the variables stays one text; a short text beyond the few kept is freed.
    void give(std::u32string&& text) {
        // A short text is held in the string itself and has no storage to give.
        const size_t capacity = text.capacity();
        if (capacity <= std::u32string().capacity()) return;
        if (capacity > MAX_SPARE_LENGTH) {
            if (capacity > long_.capacity()) {
                long_ = std::move(text);
                long_.clear();
            }
            return;
        }
        if (spares_.size() >= MAX_SPARES) return;
        text.clear();
        spares_.push_back(std::move(text));
    }
    // Lets `text` hold `length` characters, its own kept: in the long storage kept when that
    // holds them, else in storage grown with room to spare, so that a text growing by a
    // little at each turn of a loop is not moved at each turn.
    void reserve(std::u32string& text, size_t length) {
        if (length <= text.capacity()) return;
        if (length > MAX_SPARE_LENGTH) {
            if (long_.capacity() >= length) {
                long_.assign(text);
                long_.swap(text);
                std::u32string former = std::move(long_);
                long_ = std::u32string();
                give(std::move(former));
                return;
            }
            text.reserve(length + length / 4);
            return;
        }
        text.reserve(std::max<size_t>(length, 2 * text.capacity() + 16));
    }

    // The long storage kept, in bytes (counted with the program's values), and its release.
    size_t long_bytes() const {
        return long_.capacity() > std::u32string().capacity() ? (long_.capacity() + 1) * sizeof(char32_t) : 0;
    }
    void drop_long() { std::u32string().swap(long_); }

    // How many short texts' storage is kept (for tests).
    size_t spare_count() const { return spares_.size(); }

private:
    // An expression rarely holds more texts at once than this.
    static constexpr size_t MAX_SPARES = 16;
    // In characters: 16 KiB each at most.
    static constexpr size_t MAX_SPARE_LENGTH = 4096;

    std::vector<std::u32string> spares_;
    std::u32string long_;
};

}  // namespace vornix
