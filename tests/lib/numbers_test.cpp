#include "zo/numbers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ReadLeadingInt, FollowsTheLeadingNumberRule) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> expected;
    };
    const Case cases[] = {
        {"12", 12},
        {"12abc", 12},
        {"  \t-7x", -7},
        {"+5", 5},
        {"007", 7},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+ 5", std::nullopt},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"99999999999", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999999", -2147483647 - 1},
        {"0x10", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readLeadingInt(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ReadLeadingFloat, FollowsTheLeadingNumberRule) {
    EXPECT_EQ(readLeadingFloat("1.5abc"), 1.5f);
    EXPECT_EQ(readLeadingFloat(" -2e2"), -200.0f);
    EXPECT_EQ(readLeadingFloat("3"), 3.0f);
    EXPECT_EQ(readLeadingFloat(".25"), 0.25f);
    EXPECT_EQ(readLeadingFloat("abc"), std::nullopt);
    EXPECT_EQ(readLeadingFloat(""), std::nullopt);
    EXPECT_EQ(readLeadingFloat("0.1"), 0.1f);
    EXPECT_TRUE(std::isinf(*readLeadingFloat("inf")));
    EXPECT_TRUE(std::isinf(*readLeadingFloat("1e99")));
    EXPECT_TRUE(std::isnan(*readLeadingFloat("nan")));
}

}  // namespace
