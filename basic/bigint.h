// Whole numbers without an upper bound, as program text can hold them (a long run of digits
// in a listing keeps its exact value). Values that fit 64 bits are held directly; larger ones
// as their decimal digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vornix {

class BigInt {
public:
    BigInt() = default;
    BigInt(int64_t value) : small_(value) {}  // NOLINT(google-explicit-constructor)

    // Digits of base 10 or 16 (ASCII digits and letters); `negative` gives the sign.
    // Returns nothing when `digits` is empty or holds a character that is not a digit.
    static std::optional<BigInt> from_digits(std::string_view digits, int base,
                                             bool negative = false);
    // The exact integer value of a finite double (its fraction dropped toward zero).
    static BigInt from_double(double value);

    bool fits_int64() const { return big_.empty(); }
    int64_t as_int64() const { return small_; }  // meaningful only when fits_int64()
    bool is_negative() const { return big_.empty() ? small_ < 0 : negative_; }
    bool is_zero() const { return big_.empty() && small_ == 0; }

    // Decimal text with "-" before a negative value.
    std::string to_string() const;
    // The nearest double (round to nearest even); infinity with the value's sign when it is
    // beyond the largest double, and `overflow` set when given.
    double to_double(bool* overflow = nullptr) const;

    bool operator==(const BigInt& other) const;

    // The magnitude's digits in base 16, upper-case A-F, no prefix, no leading zeros
    // ("0" for zero). Every digit is written, however large the value.
    std::string magnitude_hex() const;
    // The value modulo 2^64 in two's complement, so that masking its low bits gives the
    // bits a machine register of that width would hold (-1 gives all ones).
    uint64_t low_bits() const;
    // The value clamped to the 64-bit range.
    int64_t saturated_int64() const;

private:
    void normalize();

    int64_t small_ = 0;
    std::string big_;  // decimal magnitude digits, no leading zeros; empty when small_ is used
    bool negative_ = false;
};

}  // namespace vornix
