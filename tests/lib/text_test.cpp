#include "zo/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace zo;

namespace {

TEST(Base64, EncodesEveryTailLength) {
    EXPECT_EQ(base64({}), "");
    EXPECT_EQ(base64({'f'}), "Zg==");
    EXPECT_EQ(base64({'f', 'o'}), "Zm8=");
    EXPECT_EQ(base64({'f', 'o', 'o'}), "Zm9v");
    EXPECT_EQ(base64({'f', 'o', 'o', 'b', 'a', 'r'}), "Zm9vYmFy");
    EXPECT_EQ(base64({0xff, 0xfe, 0x00}), "//4A");
}

// A name or a specification can hold any bytes; the picture must stay
// well-formed XML whatever they are.
TEST(XmlEscaped, EscapesMarkupAndReplacesWhatXmlCannotHold) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
        {"tab\tline\ncr\r", "tab\tline\ncr\r"},
        {std::string("nul\0bell\x07"
                     "del\x7F",
                     13),
         "nul" + r + "bell" + r + "del\x7F"},
        {"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\xC0\xAF", r + r},                                  // an overlong '/'
        {"\xE0\x80\xAF", r + r + r},                          // overlong in three bytes
        {"\xED\xA0\x80", r + r + r},                          // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},                  // beyond U+10FFFF
        {"\xEF\xBF\xBE\xEF\xBF\xBF", r + r + r + r + r + r},  // U+FFFE, U+FFFF
        {"\xE2\x82", r + r},                                  // cut short at the end
        {"\xE2(", r + "("},                                   // cut short by ASCII
        {"\x80x", r + "x"},                                   // a stray continuation byte
    };
    for (const Case& c : cases) EXPECT_EQ(xmlEscaped(c.text), c.expected) << c.text;
}

// Bytes as hex and back, every byte value: upper-case digits are read too,
// and a text with a character that is no digit, or of another length, is
// refused whole, leaving the bytes as they were.
TEST(Hex, EveryByteRoundTripsAndAnythingElseIsRefused) {
    unsigned char all[256];
    for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
    const std::string hex = hexOf(all, sizeof all);
    EXPECT_EQ(hex.substr(0, 8), "00010203");
    EXPECT_EQ(hex.substr(hex.size() - 4), "feff");
    // Every digit lower-case, in runs of any length from any byte on.
    std::string expected;
    for (int i = 0; i < 256; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", i);
        expected += pair;
    }
    EXPECT_EQ(hex, expected);
    for (const std::size_t from : {1, 13, 100})
        for (const std::size_t size : {0, 15, 16, 17, 72, 155})
            EXPECT_EQ(hexOf(all + from, size), expected.substr(2 * from, 2 * size))
                << from << " " << size;
    unsigned char back[256] = {};
    ASSERT_TRUE(bytesFromHex(hex, back, sizeof back));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 256),
              std::string(reinterpret_cast<char*>(all), 256));
    unsigned char two[2] = {7, 7};
    EXPECT_TRUE(bytesFromHex("aBcD", two, 2));
    EXPECT_EQ(two[0], 0xAB);
    EXPECT_EQ(two[1], 0xCD);
    for (const char* bad : {"abc", "abcde", "abcg", "ab c",
                            "ab\xff"
                            "1",
                            "-1ab"}) {
        unsigned char kept[2] = {1, 2};
        EXPECT_FALSE(bytesFromHex(bad, kept, 2)) << bad;
        EXPECT_EQ(kept[0], 1) << bad;
        EXPECT_EQ(kept[1], 2) << bad;
    }
}

}  // namespace
