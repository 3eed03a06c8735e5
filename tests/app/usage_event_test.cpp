/*
 * Checks the text of a usage event, first the byte-by-byte escaping of one value, then the body
 * that joins action, data and uuid.
 */
#include "app/usage_event.h"

#include <gtest/gtest.h>

namespace vornix {
namespace {

TEST(UsageEvent, FormEncodesEveryByteOutsideTheUnreservedOnes) {
    struct Case {
        const char* value;
        const char* encoded;
    };
    // The literal is split after \xA1 because a hex escape takes in all hex digits that follow,
    // and b and a are such digits.
    const Case cases[] = {
        {"", ""},
        {"app_start", "app_start"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b  c", "a+b++c"},
        {"hry/\xC5\xBD\xC3\xA1" "ba a.bas", "hry%2F%C5%BD%C3%A1ba+a.bas"},
        {"a+b&c=d%e", "a%2Bb%26c%3Dd%25e"},
        {"\t\n\r", "%09%0A%0D"},
        {"\x7F\xFF", "%7F%FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(form_encode(c.value), c.encoded);
    }
}

TEST(UsageEvent, BodyHoldsTheThreeFieldsInOrder) {
    const std::string uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    EXPECT_EQ(usage_event_body(USAGE_EVENT_PLAY_GAME, "hry/\xC5\xBD\xC3\xA1" "ba a.bas", uuid),
              "action=play_game&data=hry%2F%C5%BD%C3%A1ba+a.bas&uuid=" + uuid);
    // Without an identifier the field is still sent, as "unknown".
    EXPECT_EQ(usage_event_body(USAGE_EVENT_APP_START, "1.1", std::nullopt),
              "action=app_start&data=1.1&uuid=unknown");
}

}  // namespace
}  // namespace vornix
