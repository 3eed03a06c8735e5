/*
 * Keeps a whole number either in small_, when it fits 64 bits, or as decimal digits in big_ with
 * the sign in negative_. An empty big_ means the value is in small_. from_digits and from_double
 * build the digits with mul_add, then call normalize to choose the form, which the conversions and
 * operator== rely on.
 */
#include "common/bigint.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vornix {
namespace {

// Decimal magnitude kept as a digit string, most significant first.
void mul_add(std::string& dec, int mul, int add) {
    // Works from the last digit with a carry: "99" with mul 10 and add 5 gives 5 carry 9, then 9
    // carry 9, then a new leading 9: "995".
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
    // Above any base up to 36, so from_digits rejects signs, spaces and punctuation.
    return 99;
}

}  // namespace

std::optional<BigInt> BigInt::from_digits(std::string_view digits, int base, bool negative) {
    if (digits.empty()) return std::nullopt;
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
    // The limit is below 2^63, so the cast cannot overflow.
    if (std::fabs(t) < 9.2e18) return BigInt(static_cast<int64_t>(t));
    // Exact digits: the double is m * 2^e with an integer mantissa m.
    int exp = 0;
    double frac = std::frexp(std::fabs(t), &exp);
    // A double has 53 significant bits, so this is exact. For 2^63, frac 0.5 and exp 64 give 2^52
    // and 11 doublings.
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
    // Without leading zeros, fewer digits mean a smaller number, and equal lengths compare
    // correctly as text.
    if (big_.size() < lim.size() || (big_.size() == lim.size() && big_ <= lim)) {
        // std::stoll would throw on these digits, as +2^63 does not fit.
        if (negative_ && big_ == max_neg) {
            small_ = std::numeric_limits<int64_t>::min();
        } else {
            int64_t v = std::stoll(big_);
            small_ = negative_ ? -v : v;
        }
        // Leaves one form per 64-bit value, and no negative zero, so operator== can compare
        // fields.
        big_.clear();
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

}  // namespace vornix
