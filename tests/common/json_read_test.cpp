/*
 * Checks how parse_json limits nesting and how json_error_text words a failure. Two helpers build
 * text of a chosen depth, which is parsed at the limit and beyond it into both the plain and the
 * ordered JSON type. The tests share no state.
 */
#include "common/json_read.h"

#include <gtest/gtest.h>

#include <string>

namespace vornix {
namespace {

std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The innermost value is a number, which adds no level: depth 2 gives {"a":{"a":1}}.
std::string nested_objects(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "{\"a\":";
    text += "1";
    text += std::string(depth, '}');
    return text;
}

TEST(JsonRead, NestingUpToTheLimitIsReadAndDeeperIsRefused) {
    EXPECT_NO_THROW((void)parse_json<nlohmann::json>(nested_arrays(MAX_JSON_DEPTH)));
    EXPECT_NO_THROW((void)parse_json<nlohmann::ordered_json>(nested_objects(MAX_JSON_DEPTH)));
    EXPECT_THROW((void)parse_json<nlohmann::json>(nested_arrays(MAX_JSON_DEPTH + 1)),
                 JsonTooDeepError);
    EXPECT_THROW((void)parse_json<nlohmann::ordered_json>(nested_objects(MAX_JSON_DEPTH + 1)),
                 JsonTooDeepError);
    // Mixed nesting counts every level; scalars inside the deepest level are fine.
    EXPECT_THROW((void)parse_json<nlohmann::json>("[{\"a\":[{\"b\":[]}]}]", 4), JsonTooDeepError);
    // Array, object, array, object make exactly the four levels allowed, and the 7 adds none. The
    // refused text above has an empty array in that place, which is the fifth.
    EXPECT_EQ(parse_json<nlohmann::json>("[{\"a\":[{\"b\":7}]}]", 4)[0]["a"][0]["b"], 7);
}

TEST(JsonRead, AFileNestedFiftyThousandDeepIsRefusedWithoutBuildingIt) {
    try {
        (void)parse_json<nlohmann::ordered_json>(nested_objects(50000));
        // Reached only if parsing returned without throwing.
        FAIL() << "no error";
    } catch (const JsonTooDeepError& error) {
        // The message spells out the limit, so a change of MAX_JSON_DEPTH must change this text
        // too.
        EXPECT_EQ(std::string(error.what()), "the data is nested more than 64 levels deep");
    }
}

TEST(JsonRead, ErrorTextLosesTheLibrarysPrefix) {
    try {
        (void)parse_json<nlohmann::json>("{\"a\": ");
        FAIL() << "no error";
    } catch (const std::exception& error) {
        // The input stops after the colon, which makes the library itself report the error.
        const std::string text = json_error_text(error);
        EXPECT_EQ(text.find("[json.exception"), std::string::npos) << text;
        EXPECT_NE(text.find("syntax error"), std::string::npos) << text;
    }
    // A message without the library's prefix comes back unchanged.
    EXPECT_EQ(json_error_text(std::runtime_error("plain")), "plain");
}

}  // namespace
}  // namespace vornix
