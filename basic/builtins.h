// The built-in functions, by the word their name is: a table of the functions called with an
// argument list, and the functions without one.
#pragma once

#include <cmath>
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "basic/operators.h"
#include "basic/token.h"
#include "basic/value_conversions.h"
#include "basic/variables.h"
#include "basic/interpreter_core.h"

namespace vornix {

// The arguments of one call of a built-in function, in order. An argument may be held where
// the caller keeps it (a scalar variable given alone is read in its place instead of copied):
// the caller guarantees that it stays unchanged until the function returns, which holds since
// evaluating an expression assigns no variable.
class BuiltinArguments {
public:
    BuiltinArguments() = default;
    BuiltinArguments(const BuiltinArguments&) = delete;
    BuiltinArguments& operator=(const BuiltinArguments&) = delete;
    ~BuiltinArguments();

    void push(Value value) { next_slot().owned = std::move(value); }
    // `held` must outlive the call.
    void push_held(const Value& held) { next_slot().held = &held; }

    size_t size() const { return count_; }
    // Argument `index`; IndexError when there are fewer.
    const Value& at(size_t index) const;
    // Whether argument `index` is kept here rather than held by the caller.
    bool owns(size_t index) const;
    // Argument `index` as a text: a text as it is, a number as its number text.
    const std::u32string& text(size_t index);
    // The same as a text of the caller's own, moved out where the argument is owned here.
    std::u32string take_text(size_t index);

private:
    struct Slot {
        const Value* held = nullptr;  // the argument where the caller keeps it, else `owned`
        Value owned;
    };
    // Most calls have one to three arguments: those need no allocation.
    static constexpr size_t INLINE_SLOTS = 4;

    Slot& next_slot();
    const Slot& slot(size_t index) const;
    Slot& slot(size_t index);

    Slot* inline_slots() { return std::launder(reinterpret_cast<Slot*>(inline_storage_)); }
    const Slot* inline_slots() const { return std::launder(reinterpret_cast<const Slot*>(inline_storage_)); }

    size_t count_ = 0;
    // The first slots, made only as they are used: a call builds its arguments often.
    alignas(Slot) unsigned char inline_storage_[INLINE_SLOTS * sizeof(Slot)];
    std::vector<Slot> more_slots_;
};

using BuiltinFunction = Value (*)(InterpreterCore&, BuiltinArguments&);

// The computation of a function with an argument list (is_listed_function); nullptr for the
// four that compute nothing and for any other word.
BuiltinFunction builtin_function(Word word);

// The numeric functions of one argument that compute a number from a number alone, and
// their value for `x` in `result`, or why they refuse `x` (which their table entry raises).
bool is_plain_numeric_function(Word word);
Refusal numeric_function(Word word, double x, double& result);

// LEN of a text.
inline double text_length(std::u32string_view text) { return static_cast<double>(text.size()); }
// ASC of a text, the code of its first character; nothing for the empty text.
inline std::optional<double> first_code(std::u32string_view text) {
    if (text.empty()) return std::nullopt;
    return static_cast<double>(text.front());
}

// The piece of a text of `length` characters that LEFT$ (`first` characters), RIGHT$
// (`first` characters) or MID$ (`second` characters from position `first`) takes, its
// numbers as whole numbers clamped for slices; nothing where MID$ refuses its start, and
// for any other word.
inline std::optional<TextPiece> text_function_piece(Word function, size_t length, int64_t first, int64_t second = 0) {
    switch (function) {
        case Word::LeftS:
            return slice_piece(length, 0, first);
        case Word::RightS:
            // No characters from the right are none at all (a slice from -0 would be the
            // whole text); a negative count keeps the slice's own result.
            if (first == 0) return TextPiece{};
            return slice_piece(length, -first, std::nullopt);
        case Word::MidS:
            if (first < 1) return std::nullopt;
            return slice_piece(length, first - 1, first - 1 + second);
        default:
            return std::nullopt;
    }
}
// A number of moderate size as those functions take it (truncated toward zero); nothing
// beyond about 2^62, and for infinity and not-a-number.
inline std::optional<int64_t> moderate_slice_number(double number) {
    if (std::fabs(number) < 4.6e18) return static_cast<int64_t>(number);  // inside the clamp
    return std::nullopt;
}

// The value of a function without an argument list (is_argumentless_function).
Value argumentless_function(Word word, InterpreterCore& interpreter);

}  // namespace vornix
