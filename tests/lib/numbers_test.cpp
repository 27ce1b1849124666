/*
 * Checks how readLeadingInt and readLeadingFloat turn the start of a text into an optional number.
 * Tables pair a text with the value expected, std::nullopt standing for a text that yields no
 * number, and a loop feeds each row to the reader. Infinities and NaNs are checked apart from the
 * tables, through std::isinf, std::isnan and std::signbit. The tests share no state, so their
 * order does not matter.
 */
#include "zo/numbers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zo;

namespace {

TEST(ReadLeadingInt, FollowsTheLeadingNumberRule) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> expected;
    };
    // Values outside the 32-bit range are held at its nearest end, so 2147483648 gives 2147483647.
    // The lowest value is spelled -2147483647 - 1 because the literal 2147483648 does not fit a
    // 32-bit int before the minus applies.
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
    // Too large for a float, yet still a number: the result is infinity, not std::nullopt.
    EXPECT_TRUE(std::isinf(*readLeadingFloat("1e99")));
    EXPECT_TRUE(std::isnan(*readLeadingFloat("nan")));
}

// Formatted input takes the longest beginning that could still become a
// number before it converts; a beginning that did not become one converts
// nothing, a dangling exponent is dropped. zofloatcheck compares these and
// thousands more with the C library's own reading.
TEST(ReadLeadingFloat, TakesWhatFormattedInputTakes) {
    struct Case {
        const char* text;
        std::optional<float> expected;
    };
    const Case cases[] = {
        {"0x", std::nullopt},
        {"0X", std::nullopt},
        {"-0x", std::nullopt},
        {" 0x", std::nullopt},
        {"0xg", std::nullopt},
        {"0xp1", std::nullopt},
        {"infinit", std::nullopt},
        {"infi", std::nullopt},
        {"na", std::nullopt},
        {".", std::nullopt},
        {"-.", std::nullopt},
        {"+", std::nullopt},
        {"0x1p3", 8.0f},
        {"0x.8", 0.5f},
        {"0x1p", 1.0f},
        {"0x.", 0.0f},
        {"00x", 0.0f},
        {"1e", 1.0f},
        {"1e+", 1.0f},
        {"1e-", 1.0f},
        {"0x1P-2", 0.25f},
        {"0xAbCp", 2748.0f},
        {"1e+-3", 1.0f},
        {"1.e3", 1000.0f},
        {"-.5e-1x", -0.05f},
    };
    for (const auto& c : cases) {
        // The text is added to the failure message, since one line checks the whole table.
        EXPECT_EQ(readLeadingFloat(c.text), c.expected) << '"' << c.text << '"';
    }
    EXPECT_TRUE(std::isinf(*readLeadingFloat("INFINITYx")));
    EXPECT_TRUE(std::isinf(*readLeadingFloat("infx")));
    EXPECT_TRUE(std::isnan(*readLeadingFloat("nan(12)")));
    // A NaN equals nothing, itself included, so only its sign bit can show that the minus was
    // kept.
    EXPECT_TRUE(std::signbit(*readLeadingFloat("-nan")));
}

}  // namespace
