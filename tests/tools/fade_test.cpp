// Program-level tests of zofade.
#include <gtest/gtest.h>

#include "mesh_bytes.h"
#include "mesh_tool.h"

using namespace testsupport;

namespace {

PolygonSpec polygon(std::int16_t texture, std::uint16_t flags) {
    PolygonSpec p;
    p.texture = texture;
    p.flags = flags;
    p.color[0] = 0x00123456;
    p.color[1] = 0xFFABCDEF;
    p.color[2] = 0x80000000;
    p.color[3] = 0x7F00FF00;
    p.extraValue = 0x5EED0000u | flags;
    p.surfaceType = texture * 3;
    return p;
}

// Triangles and quads of every kind of texture, with the transparency bit
// already set on some, the bit it clears on others, and unrelated bits.
std::vector<PolygonSpec> mesh() {
    return {
        polygon(-1, 0x0001 | 0x0100),
        polygon(-1, 0x0000),
        polygon(-2, 0x0001 | 0x0004),
        polygon(-2, 0x0004 | 0x0100 | 0x0002),
        polygon(0, 0x0001 | 0x0400 | 0x0200 | 0x8000),
        polygon(3, 0xFFFF),
        polygon(25, 0x0001 | 0xFEFA),
        polygon(-5, 0x0000),
    };
}

// What the run must make of `mesh()`: bit 0x4 set and 0x100 cleared, the
// level in the alpha byte of each used corner, nothing else.
std::vector<PolygonSpec> faded(std::uint32_t level) {
    const std::uint16_t flags[] = {0x0005, 0x0004, 0x0005, 0x0006, 0x8605, 0xFEFF, 0xFEFF, 0x0004};
    std::vector<PolygonSpec> m = mesh();
    for (std::size_t i = 0; i < m.size(); ++i) {
        const bool quad = (m[i].flags & 0x0001) != 0;
        m[i].flags = flags[i];
        m[i].color[0] = (level << 24) | 0x123456;
        m[i].color[1] = (level << 24) | 0xABCDEF;
        m[i].color[2] = level << 24;
        m[i].color[3] = quad ? (level << 24) | 0x00FF00 : 0x7F00FF00;
    }
    return m;
}

TEST(Fade, SetsFlagAndAlphaOnEveryPolygon) {
    const FileRun ip = runOnFile("zofade", "m.i-p", ipBytes(mesh(), 4), {"m.i-p", "90"});
    EXPECT_EQ(ip.result.status, 0);
    EXPECT_EQ(ip.result.out, "File 'm.i-p' modified.\n");
    EXPECT_EQ(ip.result.err, "");
    EXPECT_EQ(ip.bytes, ipBytes(faded(90), 4));
}

struct LevelCase {
    const char* name;
    std::string file;
    std::string level;
    std::uint32_t written;
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class FadeLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(FadeLevels, WritesTheLevel) {
    const LevelCase& c = GetParam();
    const FileRun run = runOnFile("zofade", c.file, prmBytes(mesh(), 2), {c.file, c.level});
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.result.out, "File '" + c.file + "' modified.\n");
    EXPECT_EQ(run.bytes, prmBytes(faded(c.written), 2));
}

const LevelCase kLevels[] = {
    {"Zero", "m.prm", "0", 0},
    {"Full", "m.prm", "255", 255},
    {"TrailingTextIgnored", "m.prm", "12abc", 12},
    {"LeadingBlanksAndSign", "m.prm", " \t+200", 200},
    {"UpperCaseExtension", "MODEL.PRM", "1", 1},
};

INSTANTIATE_TEST_SUITE_P(Fade, FadeLevels, ::testing::ValuesIn(kLevels),
                         [](const auto& row) { return std::string(row.param.name); });

class FadeRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(FadeRefused, LeavesTheFileUntouched) {
    const std::string full = ipBytes(mesh(), 2);
    expectRefused(
        "zofade", GetParam(),
        {{"m.i-p", full}, {"m.prm.bak", full}, {"short.i-p", full.substr(0, full.size() - 1)}});
}

const std::string kUsage =
    "Usage: zofade  <filename>  <transparency>\n\n"
    "Sets the transparency for instance files\n\n"
    "<transparency> is a number between 0 and 255.\n";
const std::string kNotInstance = "Error: File must be an instance file\n";
const std::string kNaN = "Error: Transparency must be a number.\n";
const std::string kRange = "Error: Transparency must be between 0 and 255.\n";

const RefusedCase kRefused[] = {
    {"NoArguments", {}, kUsage, ""},
    {"OneArgument", {"m.i-p"}, kUsage, ""},
    {"ThreeArguments", {"m.i-p", "1", "2"}, kUsage, ""},
    {"NotAMeshName", {"m.prm.bak", "10"}, kNotInstance, ""},
    {"NameCheckedBeforeLevel", {"m.prm.bak", "x"}, kNotInstance, ""},
    {"LevelNotANumber", {"m.i-p", "abc"}, kNaN, ""},
    {"LevelEmpty", {"m.i-p", ""}, kNaN, ""},
    {"LevelAbove255", {"m.i-p", "256"}, kRange, ""},
    {"LevelNegative", {"m.i-p", "-1"}, kRange, ""},
    {"LevelMostNegative", {"m.i-p", "-99999999999"}, kRange, ""},
    {"LevelHuge", {"m.i-p", "99999999999"}, kRange, ""},
    // The file is read before the level, so its failure is the one reported.
    {"MissingFileReportedBeforeLevel",
     {"none.i-p", "abc"},
     "",
     "Cant read file: No such file or directory\n"},
    {"TruncatedFileReportedBeforeLevel",
     {"short.i-p", "300"},
     "File 'short.i-p' is truncated or corrupt.\n",
     ""},
};

INSTANTIATE_TEST_SUITE_P(Fade, FadeRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
