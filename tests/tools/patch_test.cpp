// Program-level tests of zopatch.
#include <gtest/gtest.h>

#include "mesh_bytes.h"
#include "mesh_tool.h"

using namespace testsupport;

namespace {

// Twenty polygons, quads and triangles in turn, each with its own flags,
// colours, corners, coordinates and extra values, so that a write to the
// wrong field or polygon shows in the bytes. Polygon n (from 1) has sheet
// 20 + n unless `textures` says otherwise.
std::vector<PolygonSpec> box(const std::vector<std::int16_t>& textures) {
    std::vector<PolygonSpec> polygons;
    for (std::size_t i = 0; i < textures.size(); ++i) {
        PolygonSpec p;
        const auto n = static_cast<std::uint16_t>(i);
        p.flags = static_cast<std::uint16_t>((i % 2 == 0 ? 0x0001 : 0) | 0x0100 * (i % 3) | 0x8000);
        p.texture = textures[i];
        for (int k = 0; k < 4; ++k) {
            p.vertexIndex[k] = static_cast<std::uint16_t>(n * 4 + k);
            p.color[k] = 0x01020304u * (n + 1) + static_cast<std::uint32_t>(k);
        }
        for (int k = 0; k < 8; ++k)
            p.uv[k] = 0.01f * static_cast<float>(i) + 0.1f * static_cast<float>(k);
        p.extraValue = 0xE0000000u + n;
        p.surfaceType = static_cast<std::int32_t>(i) - 3;
        polygons.push_back(p);
    }
    return polygons;
}

std::vector<std::int16_t> loadedSheets() {
    std::vector<std::int16_t> t;
    for (std::int16_t n = 1; n <= 20; ++n) t.push_back(static_cast<std::int16_t>(20 + n));
    return t;
}

const std::string kSuccess = "File 'box.prm' modified.\n";

TEST(Patch, NumbersRangeThroughTenSheets) {
    const FileRun run =
        runOnFile("zopatch", "box.prm", prmBytes(box(loadedSheets()), 9), {"box.prm", "3", "14"});
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.out, kSuccess);
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(
        run.bytes,
        prmBytes(box({21, 22, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 35, 36, 37, 38, 39, 40}), 9));
}

// Solid, invisible and other negative values stay, and the polygons after
// them are numbered by position, not by how many were changed. The
// intermediate form comes back intermediate with its extra values.
TEST(Patch, UntexturedPolygonsKeepTheirValueAndTheirPlace) {
    std::vector<std::int16_t> loaded = loadedSheets();
    loaded[4] = -1;
    loaded[7] = -2;
    loaded[10] = -7;
    const FileRun run =
        runOnFile("zopatch", "box.i-p", ipBytes(box(loaded), 3), {"box.i-p", "3", "14"});
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.out, "File 'box.i-p' modified.\n");
    EXPECT_EQ(
        run.bytes,
        ipBytes(box({21, 22, 0, 1, -1, 3, 4, -2, 6, 7, -7, 9, 0, 1, 35, 36, 37, 38, 39, 40}), 3));
}

struct RangeCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    std::vector<std::int16_t> sheets;  // every polygon's texture after the run
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class PatchRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(PatchRanges, NumbersOnlyTheRange) {
    const RangeCase& c = GetParam();
    const std::string file = c.args[0];
    const FileRun run = runOnFile("zopatch", file, prmBytes(box(loadedSheets()), 2), c.args);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.out, c.out);
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(run.bytes, prmBytes(box(c.sheets), 2));
}

const RangeCase kRanges[] = {
    {"SinglePolygon", {"box.prm", "5", "5"}, kSuccess, {21, 22, 23, 24, 0,  26, 27, 28, 29, 30,
                                                        31, 32, 33, 34, 35, 36, 37, 38, 39, 40}},
    {"LastBeyondTheMeshStopsAtItsEnd", {"box.prm", "3", "1000"}, kSuccess, {21, 22, 0, 1, 2, 3, 4,
                                                                            5,  6,  7, 8, 9, 0, 1,
                                                                            2,  3,  4, 5, 6, 7}},
    {"WholeMesh", {"box.prm", "1", "20"}, kSuccess, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
                                                     0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"LastPolygonOnly", {"box.prm", "20", "99999999999"}, kSuccess, {21, 22, 23, 24, 25, 26, 27,
                                                                     28, 29, 30, 31, 32, 33, 34,
                                                                     35, 36, 37, 38, 39, 0}},
    {"LeadingBlanksSignAndTrailingText",
     {"box.prm", "  +12", "13abc"},
     kSuccess,
     {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 0, 1, 34, 35, 36, 37, 38, 39, 40}},
    {"UpperCaseExtension",
     {"BOX.PRM", "1", "1"},
     "File 'BOX.PRM' modified.\n",
     {0, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40}},
};

INSTANTIATE_TEST_SUITE_P(Patch, PatchRanges, ::testing::ValuesIn(kRanges),
                         [](const auto& row) { return std::string(row.param.name); });

class PatchRefused : public ::testing::TestWithParam<RefusedCase> {};

// box.prm has 20 polygons, empty.prm none, short.prm ends early; none.prm
// does not exist.
TEST_P(PatchRefused, LeavesTheFileUntouched) {
    const std::string full = prmBytes(box(loadedSheets()), 2);
    expectRefused("zopatch", GetParam(),
                  {{"box.prm", full},
                   {"box.fin", full},
                   {"empty.prm", prmBytes({}, 0)},
                   {"short.prm", full.substr(0, full.size() - 1)}});
}

const std::string kUsage =
    "Usage: zopatch  <filename>  <first>  <last>\n\n"
    "Maps parts of instances to new texture sheets.\n\n"
    "(see readme.txt for details)\n";
const std::string kNotInstance = "Error: File must be an instance file\n";
const std::string kFirstNaN = "Error: <first> must be a number.\n";
const std::string kFirstLow = "Error: <first> must be at least 1\n";
const std::string kLastNaN = "Error: <last> must be a number.\n";
const std::string kLastLow = "Error: <last> must be at least 1\n";
const std::string kCantRead = "Cant read file: No such file or directory\n";

const RefusedCase kRefused[] = {
    {"NoArguments", {}, kUsage, ""},
    {"TwoArguments", {"box.prm", "1"}, kUsage, ""},
    {"FourArguments", {"box.prm", "1", "2", "3"}, kUsage, ""},
    {"NotAMeshName", {"box.fin", "1", "1"}, kNotInstance, ""},
    {"NameCheckedBeforeNumbers", {"box.fin", "x", "0"}, kNotInstance, ""},
    {"FirstNotANumber", {"box.prm", "x", "5"}, kFirstNaN, ""},
    {"FirstEmpty", {"box.prm", "", "5"}, kFirstNaN, ""},
    {"FirstZero", {"box.prm", "0", "5"}, kFirstLow, ""},
    {"FirstNegative", {"box.prm", "-2", "5"}, kFirstLow, ""},
    {"FirstCheckedBeforeLast", {"box.prm", "0", "x"}, kFirstLow, ""},
    {"LastNotANumber", {"box.prm", "1", "x"}, kLastNaN, ""},
    {"LastZero", {"box.prm", "1", "0"}, kLastLow, ""},
    {"LastNegative", {"box.prm", "1", "-5"}, kLastLow, ""},
    {"FirstAfterLast",
     {"box.prm", "7", "3"},
     "Error: 7 is larger than 3. Go get some sleep.\n",
     ""},
    {"SaturatedFirstAfterLast",
     {"box.prm", "99999999999", "5"},
     "Error: 2147483647 is larger than 5. Go get some sleep.\n",
     ""},
    {"NumbersCheckedBeforeTheFileIsRead",
     {"none.prm", "7", "3"},
     "Error: 7 is larger than 3. Go get some sleep.\n",
     ""},
    {"MissingFile", {"none.prm", "1", "2"}, "", kCantRead},
    {"TruncatedFile", {"short.prm", "1", "2"}, "File 'short.prm' is truncated or corrupt.\n", ""},
    {"StartBeyondTheMesh",
     {"box.prm", "21", "30"},
     "Error: 'box.prm' has only 20 polygons. How should I start with #21?\n",
     ""},
    {"EmptyMeshRefusesEveryRange",
     {"empty.prm", "1", "1"},
     "Error: 'empty.prm' has only 0 polygons. How should I start with #1?\n",
     ""},
};

INSTANTIATE_TEST_SUITE_P(Patch, PatchRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
