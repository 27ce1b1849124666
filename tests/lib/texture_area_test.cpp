// Unit tests of the remapper's specification parser: every message, the
// inheritance of '*', the clamps and the size limit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "remap_test_support.h"

using namespace zo;

using remaptest::area;
using remaptest::printedBy;

namespace {

// The division is exact in a float, because 256 is a power of two: px(10) is 0.0390625 with no
// rounding. The tests can therefore compare edges for equality instead of allowing a tolerance.
constexpr float px(int pixels) { return static_cast<float>(pixels) / 256.0f; }
// The full 0 to 1 square of one sheet, which is what ':*:*' on the source side parses to. Pass
// kAnySheet for a side whose sheet field is '*'.
TextureArea whole(std::int16_t sheet, bool rotated = false) {
    return area(0, 1, 0, 1, sheet, rotated);
}

// One row of the parser table. The two areas are compared only when `accepted` is true, so a
// refused row can leave them at their defaults.
struct SpecCase {
    const char* spec;
    // Compared as one exact string, so an empty value demands silence, and several messages must
    // appear in the order they are printed.
    std::string out;  // everything addSpec prints
    bool accepted;
    TextureArea source;  // the pair appended, when accepted
    TextureArea target;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to name the failing row.
// Without it, the struct would be printed as raw bytes.
void PrintTo(const SpecCase& c, std::ostream* os) { *os << c.spec; }

// A row that must print `out` and append nothing. The message is required, since a refusal is
// expected to say why.
SpecCase refused(const char* spec, std::string out) {
    return {spec, std::move(out), false, {}, {}};
}

// Corners and sizes are in 256ths of a sheet. In 'c:64,32:16x16=d:*:32x8' the target inherits the
// corner 64,32 but has its own size, so it ends at 96,40. An area past the edge is cut: 200 + 100
// = 300 becomes 256. With 'rot' the target written as 64x128 at 0,0 spans u 0-0.25 and v 0-0.5,
// and turning by (u, v) -> (1 - v, u) gives u 0.5-1 and v 0-0.25.
const SpecCase kSpecCases[] = {
    // Whole sheets, sheet letters in either case.
    {"a:*:*=b:*:*", "", true, whole(0), whole(1)},
    {"A:*:*=J:*:*", "", true, whole(0), whole(9)},
    {"*:*:*=*:*:*", "", true, whole(kAnySheet), whole(kAnySheet)},
    // Explicit rectangles.
    {"c:0,0:128x128=c:128,128:128x128", "", true, area(0, 0.5, 0, 0.5, 2), area(0.5, 1, 0.5, 1, 2)},
    {"a:0010,0:0016x0016=b:*:*", "", true, area(px(10), px(26), 0, px(16), 0),
     area(px(10), px(26), 0, px(16), 1)},
    // A target's '*' takes the source's corner or size; the sheet is never inherited.
    {"c:0,128:128x128=b:*:*", "", true, area(0, 0.5, 0.5, 1, 2), area(0, 0.5, 0.5, 1, 1)},
    {"c:64,32:16x16=d:*:32x8", "", true, area(0.25, px(80), 0.125, px(48), 2),
     area(0.25, px(96), 0.125, px(40), 3)},
    {"c:0,0:64x32=d:192,240:*", "", true, area(0, 0.25, 0, 0.125, 2), area(0.75, 1, px(240), 1, 3)},
    {"c:16,16:32x32=*:*:*", "", true, area(px(16), px(48), px(16), px(48), 2),
     area(px(16), px(48), px(16), px(48), kAnySheet)},
    // Clamps at the right and bottom edges.
    {"a:200,0:100x10=b:*:*", "", true, area(px(200), 1, 0, px(10), 0),
     area(px(200), 1, 0, px(10), 1)},
    {"a:128,128:*=b:*:*", "", true, area(0.5, 1, 0.5, 1, 0), area(0.5, 1, 0.5, 1, 1)},
    {"a:0,0:99999999999x1=b:*:*", "", true, area(0, 1, 0, px(1), 0), area(0, 1, 0, px(1), 1)},
    // Size limit: one pixel passes, nothing fails; the side is quoted as written.
    {"a:255,255:*=b:*:*", "", true, area(px(255), 1, px(255), 1, 0),
     area(px(255), 1, px(255), 1, 1)},
    refused("a:256,0:*=b:*:*", "Error: 'a:256,0:*' has a too small size\n"),
    refused("a:0,0:0x16=b:*:*", "Error: 'a:0,0:0x16' has a too small size\n"),
    refused("a:0,0:16x0=b:*:*", "Error: 'a:0,0:16x0' has a too small size\n"),
    refused("a:99999999999,0:*=b:*:*", "Error: 'a:99999999999,0:*' has a too small size\n"),
    refused("a:*:*=b:256,0:*rot", "Error: 'b:256,0:*rot' has a too small size\n"),
    refused("a:0,0:0x0rot=b:*:*", "Error: 'a:0,0:0x0rot' has a too small size\n"),
    // Rotation suffix: turned target; any case; not on the source; "rot" alone is no suffix.
    {"d:*:*=e:*:*rot", "", true, whole(3), whole(4, true)},
    {"c:0,0:128x128=d:*:*rot", "", true, area(0, 0.5, 0, 0.5, 2), area(0.5, 1, 0, 0.5, 3, true)},
    {"c:0,0:128x64=d:0,0:64x128RoT", "", true, area(0, 0.5, 0, 0.25, 2),
     area(0.5, 1, 0, 0.25, 3, true)},
    refused("a:*:*rot=b:*:*",
            "Error: Spec 'a:*:*rot=b:*:*' specifies 'rot' for the source, not the target\n"),
    refused("a:*:*ROT=b:*:*",
            "Error: Spec 'a:*:*ROT=b:*:*' specifies 'rot' for the source, not the target\n"),
    refused("ab:*:*rot=b:*:*",
            "ignore tex-lett-trail!\nError: Spec 'ab:*:*rot=b:*:*' specifies 'rot' for the source, "
            "not the target\n"),
    refused("a:*:*=rot", "no :\n"),
    // Structure of a side.
    refused("a:*:*", "Error: Spec 'a:*:*' is malformatted, since it contains no '='\n"),
    refused("=b:*:*", "no :\n"),
    refused("a:*:*=", "no :\n"),
    refused("a=b:*:*", "no :\n"),
    refused("a:*=b:*:*", "no 2nd :\n"),
    refused("a:*:*=b:*", "no 2nd :\n"),
    {"a:*:*=b:*:*=c", "ignore trail in 'texture size'\n", true, whole(0), whole(1)},
    // Sheet field.
    refused("k:*:*=b:*:*", "tex letter!\n"),
    refused("::*=b:*:*", "tex letter!\n"),
    refused("a:*:*=5:*:*", "tex letter!\n"),
    {"ab:*:*=b:*:*", "ignore tex-lett-trail!\n", true, whole(0), whole(1)},
    {"*x:*:*=bcd:*:*", "ignore tex-lett-trail!\nignore tex-lett-trail!\n", true, whole(kAnySheet),
     whole(1)},
    // Groups and numbers.
    {"a:*,5:*=b:*:*", "ignore trail in 'top-left corner'\n", true, whole(0), whole(1)},
    refused("a:5,*:*=b:*:*", "Number '*' has non-digit\n"),
    refused("a:,5:*=b:*:*", "Number is empty\n"),
    refused("a:5,:*=b:*:*", "Number is empty\n"),
    refused("a:x,:*=b:*:*", "Number 'x' has non-digit\n"),
    refused("a:-1,0:*=b:*:*", "Number '-1' has non-digit\n"),
    refused("a: 1,0:*=b:*:*", "Number ' 1' has non-digit\n"),
    refused("a:5:*=b:*:*", "group has no sep 'top-left corner'!\n"),
    refused("a::*=b:*:*", "group has no sep 'top-left corner'!\n"),
    refused("a:0,0:128X128=b:*:*", "group has no sep 'texture size'!\n"),
    refused("a:0,0:=b:*:*", "group has no sep 'texture size'!\n"),
    refused("a:1,2,3:*=b:*:*", "Number '2,3' has non-digit\n"),
    refused("a:0,0:1x2x3=b:*:*", "Number '2x3' has non-digit\n"),
    // Warnings of the source come before a failure of the target.
    refused("ab:*,1:*=b:5:*",
            "ignore tex-lett-trail!\nignore trail in 'top-left corner'\ngroup has no sep 'top-left "
            "corner'!\n"),
    refused("a:*:*=k:*:*", "tex letter!\n"),
};

// Joins the fixture for the remap list with the table's parameter. Each row expects exactly one
// entry or none, so the list has to be empty when a test starts.
class SpecTable : public remaptest::RemapListTest,
                  public ::testing::WithParamInterface<SpecCase> {};

TEST_P(SpecTable, Parses) {
    const SpecCase& c = GetParam();
    bool accepted = false;
    // addSpec runs inside the capture so that its text can be compared, and its result leaves the
    // lambda through the captured variable.
    EXPECT_EQ(printedBy([&] { accepted = addSpec(c.spec); }), c.out);
    EXPECT_EQ(accepted, c.accepted);
    // Must be an ASSERT: it ends the test before entry 0 is read from a list that may have none.
    // For a refused row it also shows that a source parsed before the failure was not kept.
    ASSERT_EQ(remapList.count(), c.accepted ? 1 : 0);
    if (c.accepted) {
        EXPECT_EQ(remapList.source(0), c.source);
        EXPECT_EQ(remapList.target(0), c.target);
    }
}

// Each row becomes its own test, named by its index in the table, so inserting a row renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(Specs, SpecTable, ::testing::ValuesIn(kSpecCases));

// A side of "a:" + zeros + ",0:*" with `length` characters in all.
std::string sideOfLength(std::size_t length) {
    // The fixed parts, 'a:' and ',0:*', take 6 characters, so a length of 47 gives 41 zeros. A
    // length below 6 would wrap around to a huge count.
    return "a:" + std::string(length - 6, '0') + ",0:*";
}

using SpecLimits = remaptest::RemapListTest;

TEST_F(SpecLimits, SidesOfUpTo47CharactersFit) {
    const std::string longest = sideOfLength(47);
    // The limit applies to each side by itself: this specification has 47 + 1 + 47 = 95 characters
    // and is still accepted.
    const std::string spec = longest + "=" + longest;
    EXPECT_EQ(printedBy([&] { EXPECT_TRUE(addSpec(spec)); }), "");
    // The 41 zeros read as the number 0, so the corner is 0,0 and '*' gives the full size.
    EXPECT_EQ(remapList.source(0), area(0, 1, 0, 1, 0));
}

TEST_F(SpecLimits, LongerSideIsRefusedBeforeAnythingIsParsed) {
    const std::string tooLong = sideOfLength(48);
    struct Case {
        std::string spec;
        std::string out;
    };
    // The first row is too long in its source, the other two in their target. In the last one 45
    // characters plus the 3 of 'rot' make 48.
    const Case cases[] = {
        {tooLong + "=b:*:*", "Error: '" + tooLong + "' is too long (at most 47 characters)\n"},
        // The source's warning is not reached: both sides are measured first.
        {"ab:*:*=" + tooLong, "Error: '" + tooLong + "' is too long (at most 47 characters)\n"},
        // The suffix counts.
        {"a:*:*=" + sideOfLength(45) + "rot",
         "Error: '" + sideOfLength(45) + "rot' is too long (at most 47 characters)\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printedBy([&] { EXPECT_FALSE(addSpec(c.spec)); }), c.out) << c.spec;
    }
    EXPECT_EQ(remapList.count(), 0);
}

TEST_F(SpecLimits, HundredSpecificationsAndNoMore) {
    // Each entry gets a different left edge so that the order can be checked afterwards. The edges
    // stay below 256, so none is refused for its size.
    for (int i = 0; i < kMaxRemapSpecs; ++i) {
        ASSERT_TRUE(addSpec("a:" + std::to_string(i) + ",0:*=b:*:*")) << i;
    }
    // This specification is well formed, so only the full list can be the cause of its refusal.
    EXPECT_EQ(printedBy([] { EXPECT_FALSE(addSpec("c:*:*=d:*:*")); }),
              "Error: Spec 'c:*:*=d:*:*' is one too many (at most 100 specifications)\n");
    ASSERT_EQ(remapList.count(), kMaxRemapSpecs);
    // Kept in order.
    EXPECT_EQ(remapList.source(0).left, 0.0f);
    // The last entry still has its own edge, 99/256, so the refused addition did not overwrite it.
    EXPECT_EQ(remapList.source(99).left, px(99));
}

TEST_F(SpecLimits, FailedSpecificationLeavesTheListAsItWas) {
    ASSERT_TRUE(addSpec("c:0,0:128x128=d:*:*rot"));
    // Fails in the target, after the source has been parsed, so a pair stored too early would show
    // up here. The printed text is captured only to keep it out of the test output.
    printedBy([] { EXPECT_FALSE(addSpec("a:*:*=k:*:*")); });
    printedBy([] { EXPECT_FALSE(addSpec("a:*:*rot=b:*:*")); });
    ASSERT_TRUE(addSpec("e:*:*=f:*:*"));
    ASSERT_EQ(remapList.count(), 2);
    EXPECT_EQ(remapList.target(0), area(0.5, 1, 0, 0.5, 3, true));
    // Index 1 directly follows the first accepted pair: the two failures between them left neither
    // an entry nor a gap.
    EXPECT_EQ(remapList.source(1), whole(4));
    EXPECT_EQ(remapList.target(1), whole(5));
}

// A '*' stands for both numbers and is reported as -1, a value that digits cannot produce because
// a minus sign is refused. Numbers too large for 32 bits stop at 2147483647 instead of wrapping.
TEST(NumberPair, ReadsSaturatingAndStars) {
    struct Case {
        const char* group;
        char separator;
        std::int32_t first, second;
        std::string out;
    };
    const Case cases[] = {
        {"12,34", ',', 12, 34, ""},
        {"0x0", 'x', 0, 0, ""},
        {"007x10", 'x', 7, 10, ""},
        {"*", ',', -1, -1, ""},
        {"*junk", 'x', -1, -1, "ignore trail in 'group'\n"},
        {"2147483647,2147483648", ',', 2147483647, 2147483647, ""},
        {"99999999999999999999x1", 'x', 2147483647, 1, ""},
    };
    for (const Case& c : cases) {
        // No row expects 5, so an output that was never written fails the comparison.
        std::int32_t first = 5, second = 5;
        EXPECT_EQ(printedBy([&] {
                      EXPECT_TRUE(TextureArea::parseNumberPair(c.group, c.separator, first, second,
                                                               "group"));
                  }),
                  c.out)
            << c.group;
        EXPECT_EQ(first, c.first) << c.group;
        EXPECT_EQ(second, c.second) << c.group;
    }
}

TEST(NumberPair, FirstNumberIsCheckedBeforeTheSecond) {
    std::int32_t first = 0, second = 0;
    // Both halves are wrong here, yet only the empty first one is reported: parsing stops at the
    // first bad number.
    EXPECT_EQ(printedBy([&] {
                  EXPECT_FALSE(TextureArea::parseNumberPair(",y", ',', first, second, "g"));
              }),
              "Number is empty\n");
    EXPECT_EQ(printedBy([&] {
                  EXPECT_FALSE(TextureArea::parseNumberPair("x,", ',', first, second, "g"));
              }),
              "Number 'x' has non-digit\n");
    // The separator is looked for before the numbers are read, so '1,2' is reported as lacking 'x'
    // and not as holding a non-digit.
    EXPECT_EQ(printedBy([&] {
                  EXPECT_FALSE(TextureArea::parseNumberPair("1,2", 'x', first, second, "g"));
              }),
              "group has no sep 'g'!\n");
}

TEST(TextureAreaShape, NewAreaAndWholeSheetAreTheWholeSheetOfAnySheet) {
    // A default-constructed area has to be usable as it stands, covering everything, and not be an
    // empty rectangle.
    EXPECT_EQ(TextureArea{}, whole(kAnySheet));
    EXPECT_EQ(wholeSheetArea, whole(kAnySheet));
}

TEST(TextureAreaShape, RotateTurnsTheRectangleClockwise) {
    // The written rectangle u 0.25-0.5, v 0-0.75 turned by (u, v) -> (1 - v, u).
    TextureArea a = area(0.25, 0.5, 0, 0.75, 2);
    a.rotate();
    // Since 1 - v reverses direction, the new left edge comes from the old bottom, 1 - 0.75 =
    // 0.25, and the new right from the old top, 1 - 0 = 1. The old u range becomes the v range
    // unchanged, and the rotated flag is set.
    EXPECT_EQ(a, area(0.25, 1, 0.25, 0.5, 2, true));
}

TEST(TextureAreaShape, SizeLimitIsTakenInDoubleFromTheStoredEdges) {
    // The float nearest 0.0001 lies below it, so an area of that width is too
    // small; the next float up is large enough.
    const float nearest = 0.0001f;
    // Checks the premise of this test: in double the stored edge is below the limit, while
    // rounding the limit to float would make the two equal and hide the difference.
    ASSERT_LT(double{nearest}, kMinAreaSize);
    // Both arguments are floats, which selects the float overload and so the next representable
    // edge.
    const float above = std::nextafter(nearest, 1.0f);
    ASSERT_GT(double{above}, kMinAreaSize);
    // The other edge is 0, so the subtraction is exact and the width tested is the stored float
    // itself.
    EXPECT_FALSE(area(0, nearest, 0, 1, 0).isLargeEnough());
    EXPECT_FALSE(area(0, 1, 0, nearest, 0).isLargeEnough());
    EXPECT_TRUE(area(0, above, 0, above, 0).isLargeEnough());
    EXPECT_FALSE(area(0.5, 0.5, 0, 1, 0).isLargeEnough());
}

TEST(TextureAreaShape, ContainsWithHalfAPixelToleranceBoundsIncluded) {
    const TextureArea c = area(0.5, 1, 0.25, 0.5, 2);
    // Half of 1/256. The edges plus or minus this value are exact floats, so the nextafter rows
    // lie a single float step outside the accepted range.
    const float tol = 1.0f / 512;
    struct Case {
        std::int16_t sheet;
        TexCoord uv;
        bool inside;
    };
    // Each of the four bounds is tried on the limit and one step beyond it. NaN compares false
    // with everything, so a check written as 'not outside' would let it through; these rows
    // require it to be refused.
    const Case cases[] = {
        {2, {0.75f, 0.3f}, true},
        {3, {0.75f, 0.3f}, false},
        {-1, {0.75f, 0.3f}, false},
        {2, {0.5f - tol, 0.25f - tol}, true},
        {2, {1.0f + tol, 0.5f + tol}, true},
        {2, {std::nextafter(0.5f - tol, 0.0f), 0.3f}, false},
        {2, {std::nextafter(1.0f + tol, 2.0f), 0.3f}, false},
        {2, {0.75f, std::nextafter(0.25f - tol, 0.0f)}, false},
        {2, {0.75f, std::nextafter(0.5f + tol, 1.0f)}, false},
        {2, {NAN, 0.3f}, false},
        {2, {0.75f, NAN}, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(c.contains(k.sheet, k.uv), k.inside) << k.sheet << " " << k.uv.u << " " << k.uv.v;
    }
    // The '*' sheet takes every sheet number, untextured ones included.
    const TextureArea any = whole(kAnySheet);
    for (int sheet : {0, 9, 25, -1, -2, -10})
        EXPECT_TRUE(any.contains(static_cast<std::int16_t>(sheet), {0, 1})) << sheet;
    // Matching every sheet does not skip the coordinate check.
    EXPECT_FALSE(any.contains(0, {NAN, 0}));
}

}  // namespace
