// The codes a running program reads for arrow, Shift and Space combinations.
#include <gtest/gtest.h>

#include "input/key_codes.h"
#include "input/key_combo.h"

namespace vornix {
namespace {

TEST(KeyComboMap, CodesOfArrowShiftAndSpaceCombinations) {
    const auto map = build_full_key_map();
    struct Case {
        std::set<int> arrows;
        bool shift, space;
        int code;
    };
    const Case cases[] = {
        {{}, false, true, 32},
        {{}, true, true, 27},
        {{key::up}, false, false, 129},
        {{key::left}, false, false, 132},
        {{key::up, key::down}, false, false, 131},
        {{key::left}, true, false, 148},
        {{key::left, key::down}, false, true, 166},
        {{key::left, key::down}, true, false, 150},
        {{key::right, key::up, key::down}, true, false, 155},
        {{key::right, key::up, key::down}, false, true, 171},
        {{key::up, key::down, key::left, key::right}, false, false, 143},
        {{key::up, key::down, key::left, key::right}, false, true, 175},
        {{key::up, key::down, key::left, key::right}, true, true, 191},
    };
    for (const Case& c : cases) {
        auto it = map.find(KeyCombo{c.arrows, c.shift, c.space});
        ASSERT_NE(it, map.end()) << c.code;
        EXPECT_EQ(it->second, c.code);
    }
    EXPECT_EQ(map.count(KeyCombo{{}, false, false}), 0u);
    EXPECT_EQ(map.count(KeyCombo{{}, true, false}), 0u);
    EXPECT_EQ(map.size(), 15u * 4u + 2u);
}

TEST(KeyComboMap, EveryCodeBelongsToOneCombination) {
    std::set<int> codes;
    for (const auto& [combo, code] : build_full_key_map()) {
        EXPECT_TRUE(codes.insert(code).second) << code;
        EXPECT_TRUE(code == 27 || code == 32 || (code >= 129 && code <= 191)) << code;
    }
}

}  // namespace
}  // namespace vornix
