// Program-level tests of zoshow.
#include <gtest/gtest.h>

#include "mesh_bytes.h"
#include "mesh_tool.h"

using namespace testsupport;

namespace {

PolygonSpec polygon(std::int16_t texture, std::uint16_t flags, std::uint32_t alpha) {
    PolygonSpec p;
    p.texture = texture;
    p.flags = flags;
    p.color[0] = alpha | 0x123456;
    p.color[1] = 0x80000000 | 0xFFFFFF;
    p.color[2] = 0x00ABCDEF;
    p.color[3] = 0x7F010203;
    p.extraValue = 0xFACE0000u | flags;
    p.surfaceType = texture;
    return p;
}

// Triangles and quads of every kind of texture under various alpha bytes.
std::vector<PolygonSpec> mesh() {
    return {
        polygon(-1, 0x0001 | 0x0004, 0x80000000), polygon(-1, 0x0000, 0x00000000),
        polygon(-2, 0x0001, 0xFF000000),          polygon(-2, 0x0100, 0x01000000),
        polygon(0, 0x0001 | 0x8000, 0x40000000),  polygon(7, 0xFFFE, 0xC0000000),
        polygon(25, 0x0401, 0x10000000),          polygon(-9, 0x0002, 0x20000000),
    };
}

// The markers under each corner's own alpha byte; a triangle's fourth colour
// stays, a quad's turns white.
std::vector<PolygonSpec> marked() {
    std::vector<PolygonSpec> m = mesh();
    for (PolygonSpec& p : m) {
        p.color[0] = (p.color[0] & 0xFF000000u) | 0xFF4040;
        p.color[1] = 0x8040FF40;
        p.color[2] = 0x004040FF;
        if (p.flags & 0x0001) p.color[3] = 0x7FFFFFFF;
    }
    return m;
}

TEST(Show, PaintsEveryPolygonInBothForms) {
    const FileRun ip = runOnFile("zoshow", "m.i-p", ipBytes(mesh(), 5), {"m.i-p"});
    EXPECT_EQ(ip.result.status, 0);
    EXPECT_EQ(ip.result.out, "File 'm.i-p' modified.\n");
    EXPECT_EQ(ip.result.err, "");
    EXPECT_EQ(ip.bytes, ipBytes(marked(), 5));

    const FileRun prm = runOnFile("zoshow", "M.Prm", prmBytes(mesh(), 5), {"M.Prm"});
    EXPECT_EQ(prm.result.status, 0);
    EXPECT_EQ(prm.result.out, "File 'M.Prm' modified.\n");
    EXPECT_EQ(prm.bytes, prmBytes(marked(), 5));
    // Corner 0 of the first polygon had alpha 0x80 and another colour.
    EXPECT_EQ(getU32(prm.bytes, kPrmPolygonsAt + 12), 0x80FF4040u);
}

TEST(Show, SecondRunChangesNothing) {
    const FileRun once = runOnFile("zoshow", "m.prm", prmBytes(mesh(), 1), {"m.prm"});
    const FileRun twice = runOnFile("zoshow", "m.prm", once.bytes, {"m.prm"});
    EXPECT_EQ(twice.result.status, 0);
    EXPECT_EQ(twice.bytes, once.bytes);
}

class ShowRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ShowRefused, LeavesTheFileUntouched) {
    const std::string full = prmBytes(mesh(), 2);
    expectRefused("zoshow", GetParam(),
                  {{"m.prm", full}, {"m.", full}, {"short.prm", full.substr(0, 3)}});
}

const std::string kUsage =
    "Usage: zoshow  <filename>\n\n"
    "Makes the Polygons in an instance files visible\n";

const RefusedCase kRefused[] = {
    {"NoArguments", {}, kUsage, ""},
    {"TwoArguments", {"m.prm", "m.prm"}, kUsage, ""},
    {"EmptyExtension", {"m."}, "Error: File must be an instance file\n", ""},
    {"MissingFile", {"none.prm"}, "", "Cant read file: No such file or directory\n"},
    {"TruncatedFile", {"short.prm"}, "File 'short.prm' is truncated or corrupt.\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Show, ShowRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
