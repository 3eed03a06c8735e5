/*
 * Reduces variable names to their storage keys, and builds, indexes and measures the arrays that
 * BASIC programs use. An array's constructor turns declared bounds into sizes in dims and fills
 * data to match; these two must stay in step, because a position worked out from dims is used on
 * data without a further check. Reads, and writes that the inline set_value can't finish itself,
 * pass through offset_of, which yields a row-major position or throws. The counter at the top
 * supplies the generations by which keyed maps invalidate remembered places.
 */
#include "basic/variables.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "basic/errors.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {

uint64_t next_map_generation() noexcept {
    // Starts at 1: a ScalarSlot that has looked nothing up holds 0.
    static std::atomic<uint64_t> counter{1};
    // Relaxed order is enough because callers need only distinct numbers; the counter orders no
    // other memory.
    return counter.fetch_add(1, std::memory_order_relaxed);
}

// The "$" is set aside before the cut to two characters and put back afterwards, so "count$"
// becomes "CO$" and stays distinct from the numeric "CO".
std::u32string normalize_var_name(std::u32string_view name) {
    bool string_variable = false;
    if (!name.empty() && name.back() == U'$') {
        string_variable = true;
        name.remove_suffix(1);
    }
    // A lone "$" ends here too, giving the same empty key as an empty name.
    if (name.empty()) return std::u32string();
    name = name.substr(0, 2);
    std::u32string key;
    if (std::all_of(name.begin(), name.end(), [](char32_t c) { return c < 0x80; })) {
        // ASCII upper-cases one character to one; only other letters need the full mapping.
        key.reserve(name.size() + 1);
        for (char32_t c : name) key.push_back(c >= U'a' && c <= U'z' ? c - (U'a' - U'A') : c);
    } else {
        key = to_upper(name);
    }
    if (string_variable) key += U'$';
    return key;
}

std::u32string normalize_var_name(const Token& name) {
    if (name.is_text()) return normalize_var_name(std::u32string_view(name.text()));
    return name.to_text();
}

// Must agree with normalize_var_name for every input, so a change to the key rules belongs in
// both.
bool names_variable(const Token& name, std::u32string_view key) {
    if (name.is_text()) {
        std::u32string_view text = name.text();
        const bool string_variable = !text.empty() && text.back() == U'$';
        if (string_variable) text.remove_suffix(1);
        text = text.substr(0, 2);
        if (std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; })) {
            // ASCII upper-cases one character to one, as normalize_var_name does.
            if (text.empty()) return key.empty();
            // Equal lengths keep key[i] below within bounds: "count$" is cut to "co", so the key
            // must have 2 + 1 characters.
            if (key.size() != text.size() + (string_variable ? 1 : 0)) return false;
            for (size_t i = 0; i < text.size(); ++i) {
                const char32_t c = text[i];
                if ((c >= U'a' && c <= U'z' ? c - (U'a' - U'A') : c) != key[i]) return false;
            }
            return !string_variable || key.back() == U'$';
        }
    }
    // Tokens that aren't texts and names with non-ASCII characters in the part kept take the slow
    // way and build the key.
    return normalize_var_name(name) == key;
}

BasicArray::BasicArray(const std::vector<int64_t>& dimensions, bool is_string)
    : is_string(is_string) {
    if (dimensions.empty()) throw ValueError(_("The array must have at least one dimension."));
    // Any size of zero or less leaves the array without elements, whatever the other sizes;
    // otherwise the product must fit in memory, or the program gets a run-time error.
    bool empty = false;
    bool too_big = false;
    size_t count = 1;
    // An array of more elements than this would take gigabytes (every element is a full
    // value), far beyond any program of the machine; refusing it up front keeps a typo such
    // as DIM A(1E9) from exhausting the computer's memory before the allocation fails.
    const size_t limit = MAX_ARRAY_ELEMENTS;
    dims.reserve(dimensions.size());
    for (int64_t bound : dimensions) {
        // Its size is not even a 64-bit number.
        if (bound == std::numeric_limits<int64_t>::max())
            throw MemoryError(_("Not enough memory for the array."));
        // The largest bound was refused above, so adding 1 can't overflow. A bound of 10 gives 11
        // elements, 0 to 10.
        int64_t size = bound + 1;
        dims.push_back(size);
        if (size <= 0) {
            empty = true;
        } else if (static_cast<uint64_t>(size) > limit / count) {
            // Dividing the limit avoids overflow in the product, and count is never zero here.
            // Bounds 4095 and 4095 give 4096 * 4096, exactly the limit, and pass; a second bound
            // of 4096 doesn't. The error waits until the loop ends, since a later size of zero or
            // less makes the array empty instead.
            too_big = true;
        } else {
            count *= static_cast<size_t>(size);
        }
    }
    // dims keeps its sizes while data stays empty; no index fits a size of zero or less, so every
    // access fails the bounds check.
    if (empty) return;
    if (too_big) throw MemoryError(_("Not enough memory for the array."));
    try {
        data.assign(count, is_string);
    } catch (const std::bad_alloc&) {
        throw MemoryError(_("Not enough memory for the array."));
    } catch (const std::length_error&) {
        throw MemoryError(_("Not enough memory for the array."));
    }
}

size_t BasicArray::offset_of(std::span<const int64_t> indices, bool writing) const {
    if (indices.size() != dims.size()) {
        throw ValueError(
            format_named(_("Incorrect number of indices. Expected %(expected)s, got %(actual)s."),
                         {{"expected", std::to_string(dims.size())},
                          {"actual", std::to_string(indices.size())}}));
    }
    if (const std::optional<size_t> position = element_position(indices)) return *position;
    // Runs only after the quick check failed, to find the first offending index for the message.
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] < 0 || indices[i] >= dims[i]) index_error(i, std::to_string(indices[i]), writing);
    return 0;  // not reached: some index lies outside its bound
}

// Dimensions are numbered from 0 in the message, and only a write failing in the last dimension
// gets the shorter wording.
void BasicArray::index_error(size_t dim, const std::string& index_text, bool writing) const {
    const std::string max_val = std::to_string(dims[dim] - 1);
    if (writing && dim + 1 == dims.size()) {
        throw ValueError(format_named(_("Index %(last_index)s is out of range for the last dimension "
                                        "(0-%(max_val)s)."),
                                      {{"last_index", index_text}, {"max_val", max_val}}));
    }
    throw ValueError(format_named(_("Index %(index)s is out of range for dimension %(dim_idx)s (0-%(max_val)s)."),
                                  {{"index", index_text}, {"dim_idx", std::to_string(dim)}, {"max_val", max_val}}));
}

void BasicArray::check_written_index(std::span<const int64_t> indices, const WrittenIndex& written,
                                     bool writing) const {
    // With a wrong number of indices the count error takes precedence, and offset_of raises that
    // one.
    if (indices.size() != dims.size()) return;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] >= 0 && indices[i] < dims[i]) continue;
        // Only the first index out of range counts; if it isn't the written one, the ordinary
        // error is left to the access itself.
        if (i == written.position) index_error(i, written.digits, writing);
        return;
    }
}

size_t ArrayElements::held_bytes() const {
    if (!texts_) return numbers_.capacity() * sizeof(double);
    size_t held = strings_.capacity() * sizeof(std::u32string);
    // Walks every text, so the cost grows with the number of elements.
    for (const std::u32string& text : strings_) held += text_heap_bytes(text);
    return held;
}

// Follows the constructor's size rules without allocating: numeric bounds 10 and 10 give 121
// elements of 8 bytes, 968 in all.
size_t BasicArray::bytes_for(const std::vector<int64_t>& dimensions, bool is_string) {
    size_t count = 1;
    for (int64_t bound : dimensions) {
        if (bound < 0 || bound == std::numeric_limits<int64_t>::max()) return 0;
        const auto size = static_cast<uint64_t>(bound) + 1;
        if (size > MAX_ARRAY_ELEMENTS / count) return 0;
        count *= static_cast<size_t>(size);
    }
    return ArrayElements::bytes_for(count, is_string);
}

void ArrayElements::assign(size_t count, bool texts) {
    texts_ = texts;
    // Both vectors are emptied so that the one not in use holds no elements of an earlier kind.
    numbers_.clear();
    strings_.clear();
    if (texts)
        strings_.assign(count, std::u32string());
    else
        numbers_.assign(count, 0.0);
}

Value BasicArray::get_value(std::span<const int64_t> indices) const {
    return data[offset_of(indices, false)];
}

void BasicArray::checked_set_value(std::span<const int64_t> indices, Value value) {
    // Indices are checked before the kind, so a store wrong in both ways reports the index.
    const size_t offset = offset_of(indices, true);
    if (is_string && !vornix::is_string(value))
        throw TypeError(_("Cannot assign a number to a string array."));
    if (!is_string && vornix::is_string(value))
        throw TypeError(_("Cannot assign a string to a numeric array."));
    data.set(offset, std::move(value));
}

}  // namespace vornix
