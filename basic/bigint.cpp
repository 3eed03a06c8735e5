/*
 * Converts whole numbers between digit text, doubles, hexadecimal and 64-bit integers without
 * losing digits. Values beyond int64_t are built as decimal strings by repeated multiply-and-add,
 * then passed to normalize(), which moves whatever fits into small_. The other methods rely on
 * that canonical form: a non-empty big_ means the value is outside the 64-bit range.
 */
#include "basic/bigint.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vornix {
namespace {

// Decimal magnitude kept as a digit string, most significant first.
void mul_add(std::string& dec, int mul, int add) {
    // Works from the last digit to the first, as in longhand. "15" times 16 plus 10: 5*16+10 = 90
    // writes 0 and carries 9, 1*16+9 = 25 writes 5 and carries 2, and the loop below puts the 2 in
    // front: "250".
    int carry = add;
    for (size_t i = dec.size(); i-- > 0;) {
        int v = (dec[i] - '0') * mul + carry;
        dec[i] = static_cast<char>('0' + v % 10);
        carry = v / 10;
    }
    while (carry > 0) {
        dec.insert(dec.begin(), static_cast<char>('0' + carry % 10));
        carry /= 10;
    }
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // Larger than any supported base, so the caller's `v >= base` test rejects the character.
    return 99;
}

}  // namespace

std::optional<BigInt> BigInt::from_digits(std::string_view digits, int base, bool negative) {
    if (digits.empty()) return std::nullopt;
    if (base == 10) {
        // Already the digits of the representation: no conversion, linear in the length.
        for (char c : digits)
            if (c < '0' || c > '9') return std::nullopt;
        BigInt result;
        result.big_ = std::string(digits);
        result.negative_ = negative;
        result.normalize();
        return result;
    }
    std::string dec = "0";
    for (char c : digits) {
        int v = digit_value(c);
        if (v >= base) return std::nullopt;
        mul_add(dec, base, v);
    }
    BigInt result;
    result.big_ = dec;
    result.negative_ = negative;
    result.normalize();
    return result;
}

BigInt BigInt::from_double(double value) {
    double t = std::trunc(value);
    // The bound lies just under 2^63, about 9.223e18, so the cast cannot overflow. Values between
    // the two take the long way, and normalize() brings them back to small_.
    if (std::fabs(t) < 9.2e18) return BigInt(static_cast<int64_t>(t));
    // Exact digits: the double is m * 2^e with an integer mantissa m.
    int exp = 0;
    double frac = std::frexp(std::fabs(t), &exp);
    // Scaling by 2^53 makes the fraction an exact integer. The exponent is at least 63 here, so
    // the doublings below number ten or more: 1e19 gives 4882812500000000 and 11 doublings.
    auto mant = static_cast<uint64_t>(std::ldexp(frac, 53));
    exp -= 53;
    std::string dec = std::to_string(mant);
    for (int i = 0; i < exp; ++i) mul_add(dec, 2, 0);
    BigInt result;
    result.big_ = dec;
    result.negative_ = t < 0;
    result.normalize();
    return result;
}

void BigInt::normalize() {
    size_t nz = big_.find_first_not_of('0');
    big_ = nz == std::string::npos ? "0" : big_.substr(nz);
    // Fits 64 bits? Compare against the limits' digit strings.
    static const std::string max_pos = "9223372036854775807";
    static const std::string max_neg = "9223372036854775808";
    const std::string& lim = negative_ ? max_neg : max_pos;
    // With leading zeros gone, a shorter string is a smaller number, and strings of equal length
    // compare like numbers.
    if (big_.size() < lim.size() || (big_.size() == lim.size() && big_ <= lim)) {
        // This magnitude is one too large for stoll, though its negative fits.
        if (negative_ && big_ == max_neg) {
            small_ = std::numeric_limits<int64_t>::min();
        } else {
            int64_t v = std::stoll(big_);
            small_ = negative_ ? -v : v;
        }
        big_.clear();
        // Resetting the sign also turns "-0" into plain 0 and lets operator== compare field by
        // field.
        negative_ = false;
    }
}

std::string BigInt::to_string() const {
    if (big_.empty()) return std::to_string(small_);
    return (negative_ ? "-" : "") + big_;
}

double BigInt::to_double(bool* overflow) const {
    if (overflow) *overflow = false;
    if (big_.empty()) return static_cast<double>(small_);
    // strtod rounds decimal text correctly; it is locale-independent for plain digits.
    std::string text = to_string();
    errno = 0;
    double d = std::strtod(text.c_str(), nullptr);
    if (std::isinf(d) && overflow) *overflow = true;
    return d;
}

bool BigInt::operator==(const BigInt& other) const {
    return small_ == other.small_ && big_ == other.big_ && negative_ == other.negative_;
}

std::string BigInt::magnitude_hex() const {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    if (big_.empty()) {
        // Magnitude of INT64_MIN does not fit int64_t; unsigned arithmetic covers it.
        uint64_t mag = small_ < 0 ? 0 - static_cast<uint64_t>(small_) : static_cast<uint64_t>(small_);
        // Runs at least once, so zero gives "0".
        do {
            hex.insert(hex.begin(), digits[mag % 16]);
            mag /= 16;
        } while (mag != 0);
        return hex;
    }
    // Repeated long division of the decimal digit string by 16.
    std::string dec = big_;
    while (!(dec.size() == 1 && dec[0] == '0')) {
        std::string quotient;
        int rem = 0;
        for (char ch : dec) {
            // `rem` is at most 15, so `cur` is at most 159 and `q` a single digit. Remainders come
            // out lowest digit first, hence the reversal at the end.
            int cur = rem * 10 + (ch - '0');
            int q = cur / 16;
            rem = cur % 16;
            if (!quotient.empty() || q != 0) quotient.push_back(static_cast<char>('0' + q));
        }
        hex.push_back(digits[rem]);
        dec = quotient.empty() ? "0" : quotient;
    }
    return std::string(hex.rbegin(), hex.rend());
}

uint64_t BigInt::low_bits() const {
    if (big_.empty()) return static_cast<uint64_t>(small_);
    uint64_t v = 0;  // arithmetic modulo 2^64 by unsigned wrap-around
    for (char ch : big_) v = v * 10u + static_cast<uint64_t>(ch - '0');
    // Negating modulo 2^64 gives two's complement: for -(2^64 + 1), v is 1 and the result is all
    // ones.
    return negative_ ? 0 - v : v;
}

int64_t BigInt::saturated_int64() const {
    if (big_.empty()) return small_;
    // A value still held in big_ is out of range, so its sign alone picks the limit.
    return negative_ ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

}  // namespace vornix
