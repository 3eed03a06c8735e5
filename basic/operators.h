// The operators of expressions, computed in one place for both ways an expression is
// evaluated: the prepared form steps aside (answers nothing) where a computation is refused,
// the evaluator over tokens raises the error that names the refusal. Both call these, so a
// rule of an operator cannot differ between them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "basic/interpreter_core.h"
#include "basic/text_buffers.h"
#include "basic/token.h"

namespace vornix {

// Why a computation gives no value; each names one error.
enum class Refusal : unsigned char {
    None,
    DivisionByZero,           // x / 0
    ZeroToNegativePower,      // 0 ^ y with y below zero
    NegativeToFraction,       // x ^ y with x below zero and y not whole
    PowerOutOfRange,          // a power of finite numbers beyond the doubles
    DomainError,              // SIN(INF), LOG(0)
    RangeError,               // EXP(1000)
    InfinityToWhole,          // INT(INF), an infinite index or port
    NotANumberToWhole,        // INT(NAN)
    NegativeRoot,             // SQR(-1)
    TextTooLong,              // a joined text longer than a text may be
};

// Raises the error of a refusal other than None.
[[noreturn]] void raise_refusal(Refusal refusal);
inline void raise_if_refused(Refusal refusal) {
    if (refusal != Refusal::None) raise_refusal(refusal);
}

// --- Numbers ---

enum class NumberOperator : unsigned char { Add, Subtract, Multiply, Divide, Power };

// a op b, the result left in `a`; `a` is unchanged when the operator refuses.
[[gnu::always_inline]] inline Refusal apply_number_operator(NumberOperator op, double& a, double b) {
    switch (op) {
        case NumberOperator::Add: a = a + b; return Refusal::None;
        case NumberOperator::Subtract: a = a - b; return Refusal::None;
        case NumberOperator::Multiply: a = a * b; return Refusal::None;
        case NumberOperator::Divide:
            if (b == 0.0) return Refusal::DivisionByZero;
            a = a / b;
            return Refusal::None;
        case NumberOperator::Power: {
            if (a == 0.0 && b < 0) return Refusal::ZeroToNegativePower;
            if (std::isfinite(a) && a < 0 && std::isfinite(b) && b != std::floor(b))
                return Refusal::NegativeToFraction;
            const double r = std::pow(a, b);
            if (std::isinf(r) && std::isfinite(a) && std::isfinite(b)) return Refusal::PowerOutOfRange;
            a = r;
            return Refusal::None;
        }
    }
    return Refusal::None;
}

// The comparison `op` (Word::Equal to Word::NotEqual) of two numbers or of two texts.
template <typename T>
[[gnu::always_inline]] inline bool compare_ordered(const T& a, const T& b, Word op) {
    switch (op) {
        case Word::Equal: return a == b;
        case Word::NotEqual: return !(a == b);
        case Word::Less: return a < b;
        case Word::Greater: return a > b;
        case Word::LessEqual: return a <= b;
        default: return a >= b;
    }
}

// The truth of a number as a condition: true unless zero (not-a-number is true).
inline bool number_truth(double x) { return x != 0.0; }

// Whether a double has a whole value to read: infinity and not-a-number have none.
inline Refusal whole_number_refusal(double x) {
    if (std::isinf(x)) return Refusal::InfinityToWhole;
    if (std::isnan(x)) return Refusal::NotANumberToWhole;
    return Refusal::None;
}

// --- Texts ---

// Whether a text of `length` characters may be made.
inline Refusal text_length_refusal(size_t length) {
    return length > InterpreterCore::MAX_TEXT_LENGTH ? Refusal::TextTooLong : Refusal::None;
}

// `right` joined onto `left`; `left` is unchanged when the joined text would be too long.
inline Refusal join_onto(std::u32string& left, std::u32string_view right) {
    const size_t length = left.size() + right.size();
    if (const Refusal refusal = text_length_refusal(length); refusal != Refusal::None) return refusal;
    // A chain of short pieces grows the text once rather than at every step.
    if (length > left.capacity()) left.reserve(std::max<size_t>(length, 2 * left.capacity() + 16));
    append_text(left, right);
    return Refusal::None;
}

}  // namespace vornix
