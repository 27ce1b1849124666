// Program-level tests of zoground.
#include <gtest/gtest.h>

#include <limits>

#include "mesh_bytes.h"
#include "mesh_tool.h"

using namespace testsupport;

namespace {

// Triangles and quads of every kind of texture, each with its own extra value
// and surface type.
std::vector<PolygonSpec> mesh() {
    const std::int16_t textures[] = {-1, -1, -2, -2, 0, 9, 25, -4};
    std::vector<PolygonSpec> m;
    for (int i = 0; i < 8; ++i) {
        PolygonSpec p;
        p.texture = textures[i];
        p.flags = static_cast<std::uint16_t>((i % 2) | 0x0104);
        p.color[3] = 0x01010101u * static_cast<std::uint32_t>(i);
        p.extraValue = 0xC0DE0000u + static_cast<std::uint32_t>(i);
        p.surfaceType = i * 5 - 10;
        m.push_back(p);
    }
    return m;
}

std::vector<PolygonSpec> grounded(std::int32_t surface) {
    std::vector<PolygonSpec> m = mesh();
    for (PolygonSpec& p : m) p.surfaceType = surface;
    return m;
}

struct SurfaceCase {
    const char* name;
    std::string file;
    std::string surface;
    std::int32_t written;
};

void PrintTo(const SurfaceCase& c, std::ostream* os) { *os << c.name; }

class GroundSurfaces : public ::testing::TestWithParam<SurfaceCase> {};

TEST_P(GroundSurfaces, SetsOnlyTheSurfaceType) {
    const SurfaceCase& c = GetParam();
    const FileRun run = runOnFile("zoground", c.file, ipBytes(mesh(), 3), {c.file, c.surface});
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.out, "File '" + c.file + "' modified.\n");
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(run.bytes, ipBytes(grounded(c.written), 3));
}

// Any number is stored as given; an argument without one means 0.
const SurfaceCase kSurfaces[] = {
    {"NonSolid", "m.i-p", "-2", -2},
    {"BeyondTheKnownTypes", "m.i-p", "100", 100},
    {"Zero", "m.i-p", "0", 0},
    {"NotANumberMeansZero", "m.i-p", "abc", 0},
    {"EmptyMeansZero", "m.i-p", "", 0},
    {"TrailingTextIgnored", "m.i-p", "7x", 7},
    {"HugeSaturates", "m.i-p", "99999999999", std::numeric_limits<std::int32_t>::max()},
    {"HugeNegativeSaturates", "m.i-p", "-99999999999", std::numeric_limits<std::int32_t>::min()},
    {"UpperCaseExtension", "MODEL.I-P", "3", 3},
};

INSTANTIATE_TEST_SUITE_P(Ground, GroundSurfaces, ::testing::ValuesIn(kSurfaces),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Ground, ImproperHeaderWarnsAndIsWrittenAsZeros) {
    std::string bytes = ipBytes(mesh(), 3);
    bytes[5] = 'X';
    const FileRun run = runOnFile("zoground", "m.i-p", bytes, {"m.i-p", "12"});
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.out,
              "Warning: Intermediate file 'm.i-p' has improper header. May be a corrupt file.\n"
              "File 'm.i-p' modified.\n");
    EXPECT_EQ(run.bytes, ipBytes(grounded(12), 3));
}

class GroundRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(GroundRefused, LeavesTheFileUntouched) {
    const std::string full = ipBytes(mesh(), 2);
    expectRefused("zoground", GetParam(),
                  {{"m.i-p", full},
                   {"m.prm", prmBytes(mesh(), 2)},
                   {"m.txt", full},
                   {"short.i-p", full.substr(0, 19)}});
}

const std::string kUsage =
    "Usage: zoground  <filename>  <surface-type>\n\n"
    "Sets the surface type for intermediate instance files\n\n";
const std::string kNotIntermediate = "Error: File must be a .i-p file\n";

const RefusedCase kRefused[] = {
    {"NoArguments", {}, kUsage, ""},
    {"OneArgument", {"m.i-p"}, kUsage, ""},
    {"ThreeArguments", {"m.i-p", "1", "2"}, kUsage, ""},
    {"PrmFile", {"m.prm", "1"}, kNotIntermediate, ""},
    {"OtherExtension", {"m.txt", "1"}, kNotIntermediate, ""},
    {"MissingFile", {"none.i-p", "1"}, "", "Cant read file: No such file or directory\n"},
    {"TruncatedFile", {"short.i-p", "1"}, "File 'short.i-p' is truncated or corrupt.\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Ground, GroundRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
