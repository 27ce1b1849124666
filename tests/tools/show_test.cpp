// Program-level tests of zoshow.
#include <gtest/gtest.h>

#include "mesh_bytes.h"
#include "program_case.h"

using namespace testsupport;

namespace {

// alpha must use only the top byte, as the lower three are filled by the or. The other corners get
// alpha bytes of their own, 0x80, 0x00 and 0x7F, so a marker that copied one corner's alpha to
// another would be found.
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
    // Flag 0x0001 makes a quad, so the left column holds quads and the right one triangles. 0xFFFE
    // sets every flag except that one and must still be treated as a triangle.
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
    // Built from mesh() so that all but the colours stays equal. Texture, flags and the extra
    // value must come through the run unchanged.
    std::vector<PolygonSpec> m = mesh();
    for (PolygonSpec& p : m) {
        // Only this corner's alpha differs between polygons, so it is masked out of the old
        // colour. The others are fixed in polygon(), and their markers are written with the alpha
        // included.
        p.color[0] = (p.color[0] & 0xFF000000u) | 0xFF4040;
        p.color[1] = 0x8040FF40;
        p.color[2] = 0x004040FF;
        if (p.flags & 0x0001) p.color[3] = 0x7FFFFFFF;
    }
    return m;
}

// Corner 0 of the first polygon had alpha 0x80 and another colour: the marker
// keeps the alpha byte.
TEST(Show, MarkersKeepTheAlphaByte) {
    // Checks the expected bytes themselves, without a run: the first colour lies 12 bytes into a
    // polygon, and 0x80 with the marker 0xFF4040 gives 0x80FF4040.
    EXPECT_EQ(getU32(prmBytes(marked(), 5), kPrmPolygonsAt + 12), 0x80FF4040u);
}

// The last row starts from a file that is already marked. It is reported as modified all the same,
// but its bytes must not change.
const ProgramCase kPaints[] = {
    {"PaintsEveryPolygonOfAnIntermediateFile",
     "zoshow",
     {"m.i-p"},
     {{"m.i-p", ipBytes(mesh(), 5)}},
     0,
     "File 'm.i-p' modified.\n",
     "",
     {{"m.i-p", ipBytes(marked(), 5)}}},
    {"PaintsEveryPolygonOfAPrmFile",
     "zoshow",
     {"M.Prm"},
     {{"M.Prm", prmBytes(mesh(), 5)}},
     0,
     "File 'M.Prm' modified.\n",
     "",
     {{"M.Prm", prmBytes(marked(), 5)}}},
    {"SecondRunChangesNothing",
     "zoshow",
     {"m.prm"},
     {{"m.prm", prmBytes(marked(), 1)}},
     0,
     "File 'm.prm' modified.\n",
     "",
     {{"m.prm", prmBytes(marked(), 1)}}},
};

class ShowPaints : public ProgramTable {};

TEST_P(ShowPaints, Runs) { expectCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Show, ShowPaints, ::testing::ValuesIn(kPaints), caseName);

const std::string kFull = prmBytes(mesh(), 2);
// "m." holds a good mesh, so only its empty extension can be the reason to refuse it. Three bytes
// are too short even for one 32-bit number.
const Files kFiles = {{"m.prm", kFull}, {"m.", kFull}, {"short.prm", kFull.substr(0, 3)}};

const std::string kUsage =
    "Usage: zoshow  <filename>\n\n"
    "Makes the Polygons in an instance files visible\n";

// Every refusal starts with the same files, including those that its arguments do not name.
ProgramCase refused(const char* name, std::vector<std::string> args, const std::string& out,
                    const std::string& err) {
    return refusedCase(name, "zoshow", std::move(args), kFiles, out, err);
}

const ProgramCase kRefused[] = {
    refused("NoArguments", {}, kUsage, ""),
    refused("TwoArguments", {"m.prm", "m.prm"}, kUsage, ""),
    refused("EmptyExtension", {"m."}, "Error: File must be an instance file\n", ""),
    refused("MissingFile", {"none.prm"}, "", "Cant read file: No such file or directory\n"),
    refused("TruncatedFile", {"short.prm"}, "File 'short.prm' is truncated or corrupt.\n", ""),
};

class ShowRefused : public ProgramTable {};

TEST_P(ShowRefused, LeavesTheFileUntouched) { expectCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Show, ShowRefused, ::testing::ValuesIn(kRefused), caseName);

}  // namespace
