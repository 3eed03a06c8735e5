/*
 * Checks how BASIC variable names are reduced to lookup keys and how BASIC arrays are sized, read,
 * written and refused. Most tests walk a table of cases, and each case builds its own array, so no
 * state passes from one case to the next. Bounds given to an array are highest indices, while its
 * dims hold sizes, one larger. Error tests compare the exact message text, so rewording a message
 * in the implementation breaks them.
 */
#include "basic/variables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include "basic/errors.h"
#include "common/text.h"

namespace vornix {
namespace {

// The key is what makes two spellings the same variable: "COUNT" and "count" both give "CO", and
// "ABC$" and "AB$" both give "AB$". "Name$" loses its "$", is cut to "Na", upper-cased to "NA" and
// gets the "$" back. A lone "$" leaves nothing in front, and then the key is empty instead of "$".
TEST(NormalizeVarName, Keys) {
    const struct {
        std::u32string name, key;
    } cases[] = {
        {U"A", U"A"},
        {U"count", U"CO"},
        {U"Name$", U"NA$"},
        {U"x1y", U"X1"},
        {U"a$", U"A$"},
        {U"ABC$", U"AB$"},
        {U"ab$", U"AB$"},
        {U"AB$", U"AB$"},
        {U"I", U"I"},
        {U"i", U"I"},
        {U"$", U""},
        {U"", U""},
        {U"COUNT", U"CO"},
        {U"NAME$", U"NA$"},
        {U"a_b", U"A_"},
        {U"9z", U"9Z"},
        // Only one final "$" is removed, and only before the two characters are taken.
        {U"A$$", U"A$$"},
        {U"$A", U"$A"},
        // Two characters are taken first, then upper-cased with the full mapping.
        {U"\u00DFx$", U"SSX$"},
        {U"\u010Dervena", U"\u010CE"},
    };
    // Upper-casing can lengthen a key: the sharp s in the table becomes "SS", so two characters
    // taken plus the "$" end up as four. Code using these keys must not assume a length of at most
    // three.
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_var_name(c.name), c.key) << u32_to_utf8(c.name);
    }
}

// A number token turns into its printed text and is not cut to two characters: -12 stays "-12",
// not "-1". Text tokens follow the same rules as plain strings.
TEST(NormalizeVarName, TokensThatAreNotTexts) {
    EXPECT_EQ(normalize_var_name(Token::integer(BigInt(5))), U"5");
    EXPECT_EQ(normalize_var_name(Token::integer(BigInt(-12))), U"-12");
    EXPECT_EQ(normalize_var_name(Token::real(2.5)), U"2.5");
    EXPECT_EQ(normalize_var_name(Token(U"total$")), U"TO$");
    EXPECT_EQ(normalize_var_name(Token(U"$")), U"");
}

// Each size is bound + 1 and the element count is their product: {2, 3} gives 3 * 4 = 12. A
// negative size is kept in dims as it is (-5 gives -4), but the array then holds no elements, so
// the count can't be taken from dims by multiplying alone.
TEST(BasicArray, NewArrays) {
    const struct {
        std::vector<int64_t> bounds;
        bool is_string;
        std::vector<int64_t> dims;
        size_t elements;
    } cases[] = {
        {{10}, false, {11}, 11},
        {{2, 3}, true, {3, 4}, 12},
        {{0}, false, {1}, 1},
        {{-1}, false, {0}, 0},
        {{-5}, true, {-4}, 0},
        {{3, -1, 2}, false, {4, 0, 3}, 0},
        {{1, 2, 3}, false, {2, 3, 4}, 24},
    };
    for (const auto& c : cases) {
        BasicArray a(c.bounds, c.is_string);
        EXPECT_EQ(a.dims, c.dims);
        EXPECT_EQ(a.is_string, c.is_string);
        // The initial value depends on the flag: an empty string for string arrays, 0.0 for
        // numeric ones.
        ASSERT_EQ(a.data.size(), c.elements);
        for (const Value& v : a.data)
            EXPECT_EQ(v, c.is_string ? Value(std::u32string()) : Value(0.0));
    }
}

// Only ValueError is caught, so an exception of an unrelated type escapes and fails the test as
// well.
TEST(BasicArray, NoDimensionsIsRefused) {
    try {
        BasicArray a({});
        FAIL() << "accepted";
    } catch (const ValueError& e) {
        EXPECT_EQ(e.message(), "The array must have at least one dimension.");
    }
}

// One call that must fail. An empty written selects get_value, a filled one set_value.
struct AccessCase {
    const char* what;
    std::vector<int64_t> bounds;
    bool is_string;
    std::vector<int64_t> indices;
    std::optional<Value> written;  // none: a read
    const char* kind;
    std::string message;
};

TEST(BasicArray, AccessErrors) {
    const std::string num = "Cannot assign a string to a numeric array.";
    const std::string str = "Cannot assign a number to a string array.";
    // The table fixes the order of the checks: number of indices, then the range of each index
    // from first to last, then the type of the value. Writing a string at {99} into a 10 by 10
    // numeric array breaks all three rules, and only the count is reported. A write names its
    // final index "the last dimension", a read numbers it. The upper limit shown is size - 1,
    // hence "0--1" for a bound of -1.
    const AccessCase cases[] = {
        {"read past the end",
         {10},
         false,
         {11},
         std::nullopt,
         "ValueError",
         "Index 11 is out of range for dimension 0 (0-10)."},
        {"write past the end",
         {10},
         false,
         {11},
         Value(1.0),
         "ValueError",
         "Index 11 is out of range for the last dimension (0-10)."},
        {"negative index never counts from the end",
         {10},
         false,
         {-1},
         std::nullopt,
         "ValueError",
         "Index -1 is out of range for dimension 0 (0-10)."},
        {"negative write",
         {10},
         false,
         {-1},
         Value(1.0),
         "ValueError",
         "Index -1 is out of range for the last dimension (0-10)."},
        {"too few indices",
         {10, 10},
         false,
         {1},
         std::nullopt,
         "ValueError",
         "Incorrect number of indices. Expected 2, got 1."},
        {"too many indices on write",
         {10},
         false,
         {1, 2, 3},
         Value(1.0),
         "ValueError",
         "Incorrect number of indices. Expected 1, got 3."},
        {"count before range",
         {10, 10},
         false,
         {99},
         Value(U"x"),
         "ValueError",
         "Incorrect number of indices. Expected 2, got 1."},
        {"first index of a write uses the dimension message",
         {10, 10},
         false,
         {11, 0},
         Value(1.0),
         "ValueError",
         "Index 11 is out of range for dimension 0 (0-10)."},
        {"second dimension on read",
         {10, 3},
         false,
         {0, 4},
         std::nullopt,
         "ValueError",
         "Index 4 is out of range for dimension 1 (0-3)."},
        {"indices tested first to last",
         {2, 2, 2},
         false,
         {0, 9, 9},
         Value(1.0),
         "ValueError",
         "Index 9 is out of range for dimension 1 (0-2)."},
        {"size 0 dimension",
         {-1},
         false,
         {0},
         std::nullopt,
         "ValueError",
         "Index 0 is out of range for dimension 0 (0--1)."},
        {"negative size",
         {-5},
         false,
         {0},
         std::nullopt,
         "ValueError",
         "Index 0 is out of range for dimension 0 (0--5)."},
        {"negative size on write",
         {-5},
         true,
         {0},
         Value(U"x"),
         "ValueError",
         "Index 0 is out of range for the last dimension (0--5)."},
        {"string into numbers", {10}, false, {0}, Value(U"X"), "TypeError", num},
        {"number into strings", {10}, true, {0}, Value(5.0), "TypeError", str},
        {"index wins over type",
         {10},
         true,
         {11},
         Value(5.0),
         "ValueError",
         "Index 11 is out of range for the last dimension (0-10)."},
    };
    for (const auto& c : cases) {
        BasicArray a(c.bounds, c.is_string);
        // The values written in the table all differ from the initial 0.0 or empty string, so a
        // store made before a check failed would show up against this copy.
        const std::vector<Value> before = a.data;
        try {
            if (c.written) {
                a.set_value(c.indices, *c.written);
            } else {
                a.get_value(c.indices);
            }
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const BasicError& e) {
            EXPECT_STREQ(e.kind(), c.kind) << c.what;
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
        EXPECT_EQ(a.data, before) << c.what << ": a failed call changes nothing";
    }
}

// Indices run up to and including the bound, so {3} is valid in an array made with bound 3.
TEST(BasicArray, ElementsAreSeparate) {
    BasicArray a({2, 3});
    // The two untouched elements read below share the last index with this one, so an offset that
    // ignored the first index would return 7.0 for them too.
    a.set_value({1, 2}, 7.0);
    EXPECT_EQ(a.get_value({1, 2}), Value(7.0));
    EXPECT_EQ(a.get_value({0, 2}), Value(0.0));
    EXPECT_EQ(a.get_value({2, 2}), Value(0.0));

    // Every element of a 3-D array is reachable and distinct from every other.
    BasicArray b({2, 3, 4});
    // The value spells out its indices, {2, 3, 4} holding 234, so all 60 are different. Everything
    // is written before anything is read, because two elements sharing a place show up only after
    // the later write.
    for (int64_t i = 0; i <= 2; ++i)
        for (int64_t j = 0; j <= 3; ++j)
            for (int64_t k = 0; k <= 4; ++k) b.set_value({i, j, k}, double(i * 100 + j * 10 + k));
    for (int64_t i = 0; i <= 2; ++i)
        for (int64_t j = 0; j <= 3; ++j)
            for (int64_t k = 0; k <= 4; ++k)
                ASSERT_EQ(b.get_value({i, j, k}), Value(double(i * 100 + j * 10 + k)))
                    << i << j << k;

    BasicArray s({3}, true);
    s.set_value({3}, Value(U"\u017Eluv"));
    EXPECT_EQ(s.get_value({3}), Value(U"\u017Eluv"));
    EXPECT_EQ(s.get_value({0}), Value(U""));
}

// The sign needs its own check because -0.0 == 0.0 holds, and NaN needs isnan because it never
// equals itself.
TEST(BasicArray, ValuesAreStoredUnchanged) {
    BasicArray a({1});
    for (double v : {-0.0, 1e308, std::numeric_limits<double>::infinity(), 0.1}) {
        a.set_value({1}, v);
        EXPECT_EQ(std::get<double>(a.get_value({1})), v);
        EXPECT_EQ(std::signbit(std::get<double>(a.get_value({1}))), std::signbit(v));
    }
    a.set_value({0}, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(std::get<double>(a.get_value({0}))));
}

// Sizes whose product overflows, or that no machine can hold, are a run-time error of the
// program, not a crash of the application.
TEST(BasicArray, HugeArraysAreARunTimeError) {
    // A bound of max can't even be turned into a size, since max + 1 overflows, while max - 1
    // gives the largest size that fits. Four bounds of 65535 give 65536^4 = 2^64, which wraps to 0
    // in 64 bits and would pass for an empty array if the product were not guarded.
    const int64_t max = std::numeric_limits<int64_t>::max();
    const std::vector<std::vector<int64_t>> cases = {
        {max},
        {max - 1},
        {1LL << 32, 1LL << 32},
        {65535, 65535, 65535, 65535},
        {9'999'999'999'999},
        // Twelve dimensions of 11 elements: about 3 * 10^12 elements.
        {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
        // Just over the element limit.
        {int64_t{1} << 24},
    };
    for (const auto& bounds : cases) {
        try {
            BasicArray a(bounds);
            ADD_FAILURE() << "array of " << bounds.size() << " dimensions was created";
        } catch (const MemoryError& e) {
            EXPECT_STREQ(e.kind(), "MemoryError");
            EXPECT_EQ(e.message(), "Not enough memory for the array.");
        }
    }
    // A dimension without elements makes the whole array empty, however large the others.
    BasicArray empty({-1, max - 1});
    // The same bound of max - 1 is refused on its own above, so the zero size has to be taken into
    // account before the array is judged too large.
    EXPECT_TRUE(empty.data.empty());
    EXPECT_EQ(empty.dims, (std::vector<int64_t>{0, max}));
}

}  // namespace
}  // namespace vornix
