// Variable names and arrays: the key under which a variable is kept (first two characters,
// upper-cased, "$" for a string variable) and the array made by DIM or by first use.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "basic/token.h"

namespace vornix {

// What a BASIC expression yields: a number (always a double) or a text.
using Value = std::variant<double, std::u32string>;

inline bool is_string(const Value& v) { return std::holds_alternative<std::u32string>(v); }

// The bytes a text holds beyond its own object (none while it fits in that).
inline size_t text_heap_bytes(const std::u32string& text) {
    return text.capacity() > std::u32string().capacity() ? (text.capacity() + 1) * sizeof(char32_t) : 0;
}
// The same for a value.
inline size_t value_heap_bytes(const Value& value) {
    const auto* text = std::get_if<std::u32string>(&value);
    return text ? text_heap_bytes(*text) : 0;
}

std::u32string normalize_var_name(std::u32string_view name);
// A text converts both to a view and to a Token; these pick the text form.
inline std::u32string normalize_var_name(const std::u32string& name) {
    return normalize_var_name(std::u32string_view(name));
}
inline std::u32string normalize_var_name(const char32_t* name) {
    return normalize_var_name(std::u32string_view(name));
}
// A token that is not a text gives its text form (an integer in decimal, a double's
// number text), as a name that is no name at all does.
std::u32string normalize_var_name(const Token& name);
// normalize_var_name(name) == key, mostly without making the key.
bool names_variable(const Token& name, std::u32string_view key);

// An index that integer_index held at the edge of 64 bits, as the program gave it: its
// position among the indices and its decimal digits, for the error message.
struct WrittenIndex {
    size_t position = 0;
    std::string digits;
};

// The elements of one array, all of one kind: numbers as bare doubles (8 bytes each), texts
// as texts. Read as Values, in row-major order.
class ArrayElements {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Value;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Value;
        const_iterator(const ArrayElements* elements, size_t index) : elements_(elements), index_(index) {}
        Value operator*() const { return (*elements_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        const ArrayElements* elements_;
        size_t index_;
    };
    using iterator = const_iterator;

    // `count` zeros, or `count` empty texts.
    void assign(size_t count, bool texts);

    size_t size() const { return texts_ ? strings_.size() : numbers_.size(); }
    bool empty() const { return size() == 0; }
    // What the elements hold, texts included, in bytes.
    size_t held_bytes() const;
    // What `count` elements of the kind take before any text is stored in them.
    static size_t bytes_for(size_t count, bool texts) {
        return count * (texts ? sizeof(std::u32string) : sizeof(double));
    }
    // The element of a numeric array.
    double number(size_t index) const { return numbers_[index]; }
    // The element of a text array.
    const std::u32string& text(size_t index) const { return strings_[index]; }
    void set_number(size_t index, double value) { numbers_[index] = value; }
    Value operator[](size_t index) const {
        if (texts_) return strings_[index];
        return numbers_[index];
    }
    // `value` must be of the elements' kind.
    void set(size_t index, Value&& value) {
        if (texts_)
            strings_[index] = std::move(std::get<std::u32string>(value));
        else
            numbers_[index] = std::get<double>(value);
    }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    operator std::vector<Value>() const { return {begin(), end()}; }  // NOLINT(google-explicit-constructor)
    bool operator==(const std::vector<Value>& values) const {
        return size() == values.size() && std::equal(values.begin(), values.end(), begin());
    }

private:
    bool texts_ = false;
    std::vector<double> numbers_;
    std::vector<std::u32string> strings_;
};

class BasicArray {
public:
    // Largest number of elements one array may hold.
    static constexpr size_t MAX_ARRAY_ELEMENTS = size_t{1} << 24;

    // `dimensions` are the declared upper bounds; an empty list is a ValueError.
    explicit BasicArray(const std::vector<int64_t>& dimensions, bool is_string = false);
    // What an array of these bounds takes once made: 0 for one without elements and for
    // one the constructor refuses.
    static size_t bytes_for(const std::vector<int64_t>& dimensions, bool is_string);

    Value get_value(std::span<const int64_t> indices) const;
    // The position in `data` of the element at `indices`, when there are as many as the array
    // has dimensions and each lies within its bound (row-major: element (i, j) of sizes
    // (n, m) is at i*m + j); nothing otherwise, where reading or writing the element raises.
    std::optional<size_t> element_position(std::span<const int64_t> indices) const {
        return element_position(indices.size(), [&](size_t i) { return std::optional<int64_t>(indices[i]); });
    }
    // The same for `count` indices, index i being whole_at(i): a whole number, or nothing
    // for an index that has none (then so has the element).
    template <typename WholeAt>
    [[gnu::always_inline]] std::optional<size_t> element_position(size_t count, WholeAt&& whole_at) const {
        if (count != dims.size()) return std::nullopt;
        size_t offset = 0;
        for (size_t i = 0; i < count; ++i) {
            const std::optional<int64_t> index = whole_at(i);
            if (!index || *index < 0 || *index >= dims[i]) return std::nullopt;
            offset = offset * static_cast<size_t>(dims[i]) + static_cast<size_t>(*index);
        }
        return offset;
    }
    void set_value(std::span<const int64_t> indices, Value value) {
        // The usual store (one index in range, a value of the array's kind) needs none of
        // the messages of the full check.
        if (indices.size() == 1 && dims.size() == 1 && indices[0] >= 0 && indices[0] < dims[0] &&
            vornix::is_string(value) == is_string) {
            data.set(static_cast<size_t>(indices[0]), std::move(value));
            return;
        }
        checked_set_value(indices, std::move(value));
    }
    Value get_value(const std::vector<int64_t>& indices) const {
        return get_value(std::span<const int64_t>(indices));
    }
    void set_value(const std::vector<int64_t>& indices, Value value) {
        set_value(std::span<const int64_t>(indices), std::move(value));
    }

    // Number of elements along each dimension (bound + 1; 0 or less gives no elements).
    std::vector<int64_t> dims;
    bool is_string;

    // The elements in row-major order (the nested lists of the machine's model flattened:
    // element (i, j) of sizes (n, m) is at i*m + j). Rows share nothing.
    ArrayElements data;

    // When the index that get_value or set_value would report first as out of range is the
    // written one, raises that error with the written digits in place of the held value;
    // otherwise does nothing.
    void check_written_index(std::span<const int64_t> indices, const WrittenIndex& written, bool writing) const;

private:
    size_t offset_of(std::span<const int64_t> indices, bool writing) const;
    [[noreturn]] void index_error(size_t dim, const std::string& index_text, bool writing) const;
    void checked_set_value(std::span<const int64_t> indices, Value value);
};

// Uniquely numbers the states of the maps below: no number is given twice.
uint64_t next_map_generation() noexcept;

// A map by variable key whose nodes never move, so the prepared statements keep the place
// of an entry between steps (KeySlot). What can remove an entry (clear, erase, extract,
// swap, assignment) gives the map a new generation, which no other map has had, and that
// makes every remembered place look its key up again.
template <class T>
class KeyedMap : public std::unordered_map<std::u32string, T> {
    using Base = std::unordered_map<std::u32string, T>;

public:
    using typename Base::const_iterator;
    using typename Base::iterator;
    using typename Base::key_type;
    using typename Base::node_type;
    using typename Base::size_type;
    using typename Base::value_type;

    using Base::Base;
    KeyedMap() = default;
    KeyedMap(const KeyedMap& other) : Base(other) {}
    KeyedMap(KeyedMap&& other) noexcept : Base(std::move(other)) { other.renew(); }
    KeyedMap& operator=(const KeyedMap& other) {
        Base::operator=(other);
        renew();
        return *this;
    }
    KeyedMap& operator=(KeyedMap&& other) noexcept {
        Base::operator=(std::move(other));
        renew();
        other.renew();
        return *this;
    }
    KeyedMap& operator=(std::initializer_list<value_type> values) {
        Base::operator=(values);
        renew();
        return *this;
    }

    void clear() noexcept {
        Base::clear();
        renew();
    }
    size_type erase(const key_type& key) {
        renew();
        return Base::erase(key);
    }
    iterator erase(const_iterator position) {
        renew();
        return Base::erase(position);
    }
    iterator erase(iterator position) {
        renew();
        return Base::erase(position);
    }
    iterator erase(const_iterator first, const_iterator last) {
        renew();
        return Base::erase(first, last);
    }
    node_type extract(const_iterator position) {
        renew();
        return Base::extract(position);
    }
    node_type extract(const key_type& key) {
        renew();
        return Base::extract(key);
    }
    void swap(KeyedMap& other) noexcept {
        Base::swap(other);
        renew();
        other.renew();
    }

    uint64_t generation() const { return generation_; }

private:
    void renew() noexcept { generation_ = next_map_generation(); }

    uint64_t generation_ = next_map_generation();
};

// Variables by variable key.
using VariableMap = KeyedMap<Value>;

// The parameter of a DEF FN function while its body is evaluated: its variable key and the
// argument's value, both owned by the call.
struct FunctionParameter {
    const std::u32string& key;
    const Value& value;
};

// A key, with the place of its entry in one map remembered from the last look-up. The place
// is used only while the map keeps the generation it had then; a key not found is not
// remembered, since the entry may be created later. One slot serves the one thread that
// executes the program holding it.
template <class T>
class KeySlot {
public:
    KeySlot() = default;
    explicit KeySlot(std::u32string key) : key_(std::move(key)) {}

    const std::u32string& key() const { return key_; }

    // The entry, or nullptr when the map has no such key.
    T* find(KeyedMap<T>& map) const {
        if (generation_ != map.generation()) {
            auto found = map.find(key_);
            if (found == map.end()) return nullptr;
            place_ = &found->second;
            generation_ = map.generation();
        }
        // A place is remembered only with the generation of the map it was found in, and is
        // never null then (no map has generation 0, the slot's first): told to the compiler,
        // so that a caller's test of the result costs nothing here.
        if (!place_) __builtin_unreachable();
        return place_;
    }

protected:
    void remember(KeyedMap<T>& map, T* place) const {
        place_ = place;
        generation_ = map.generation();
    }

private:
    std::u32string key_;
    mutable uint64_t generation_ = 0;  // no map has generation 0
    mutable T* place_ = nullptr;
};

// A scalar variable's slot.
class ScalarSlot : public KeySlot<Value> {
public:
    using KeySlot::KeySlot;

    // What insert_or_assign does.
    void assign(VariableMap& variables, Value value) const {
        if (Value* place = find(variables)) {
            *place = std::move(value);
            return;
        }
        remember(variables, &variables.emplace(key(), std::move(value)).first->second);
    }
    // assign() for a number, without building a Value when the variable holds one already.
    void assign_number(VariableMap& variables, double number) const {
        if (Value* place = find(variables))
            if (double* held = std::get_if<double>(place)) {
                *held = number;
                return;
            }
        assign(variables, number);
    }
};

// Arrays by variable key.
using ArrayMap = KeyedMap<BasicArray>;
using ArraySlot = KeySlot<BasicArray>;

}  // namespace vornix
