/*
 * Checks that digit strings and doubles become exact integers, inside and beyond 64 bits, and that
 * a digit outside the base gives no value.
 */
#include "basic/bigint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vornix {
namespace {

TEST(BigInt, KeepsLongDigitRunsExact) {
    auto small = BigInt::from_digits("007", 10);
    ASSERT_TRUE(small);
    EXPECT_TRUE(small->fits_int64());
    EXPECT_EQ(small->as_int64(), 7);
    auto big = BigInt::from_digits("123456789012345678901234567890", 10);
    ASSERT_TRUE(big);
    EXPECT_FALSE(big->fits_int64());
    EXPECT_EQ(big->to_string(), "123456789012345678901234567890");
    EXPECT_DOUBLE_EQ(big->to_double(), 1.2345678901234568e29);
    // Eighteen hex digits f are 72 one bits, so the expected value is 2^72 - 1.
    auto hex = BigInt::from_digits("ffffffffffffffffff", 16);
    ASSERT_TRUE(hex);
    EXPECT_EQ(hex->to_string(), "4722366482869645213695");
    EXPECT_EQ(BigInt::from_digits("9223372036854775807", 10)->as_int64(),
              std::numeric_limits<int64_t>::max());
    EXPECT_EQ(BigInt::from_double(1e20).to_string(), "100000000000000000000");
    // The fraction is cut toward zero; rounding down would give -3.
    EXPECT_EQ(BigInt::from_double(-2.7).to_string(), "-2");
    EXPECT_FALSE(BigInt::from_digits("12a", 10));
}

}  // namespace
}  // namespace vornix
