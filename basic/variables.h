// Variable names and arrays: the key under which a variable is kept (first two characters,
// upper-cased, "$" for a string variable) and the array made by DIM or by first use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "basic/token.h"

namespace vornix {

// What a BASIC expression yields: a number (always a double) or a text.
using Value = std::variant<double, std::u32string>;

inline bool is_string(const Value& v) { return std::holds_alternative<std::u32string>(v); }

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

class BasicArray {
public:
    // Largest number of elements one array may hold.
    static constexpr size_t MAX_ARRAY_ELEMENTS = size_t{1} << 24;

    // `dimensions` are the declared upper bounds; an empty list is a ValueError.
    explicit BasicArray(const std::vector<int64_t>& dimensions, bool is_string = false);

    const Value& get_value(const std::vector<int64_t>& indices) const;
    void set_value(const std::vector<int64_t>& indices, Value value);

    // Number of elements along each dimension (bound + 1; 0 or less gives no elements).
    std::vector<int64_t> dims;
    bool is_string;

    // The elements in row-major order (the nested lists of the machine's model flattened:
    // element (i, j) of sizes (n, m) is at i*m + j). Rows share nothing.
    std::vector<Value> data;

private:
    size_t offset_of(const std::vector<int64_t>& indices, bool writing) const;
};

}  // namespace vornix
