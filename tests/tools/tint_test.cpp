// Program-level tests of zotint.
#include <gtest/gtest.h>

#include "mesh_bytes.h"
#include "program_case.h"

using namespace testsupport;

namespace {

PolygonSpec polygon(std::int16_t texture, std::uint16_t flags, std::vector<std::uint32_t> colors) {
    PolygonSpec p;
    p.texture = texture;
    p.flags = flags;
    for (int k = 0; k < 4; ++k) p.color[k] = colors[k];
    p.extraValue = 0xABCD0000u + static_cast<std::uint32_t>(flags);
    p.surfaceType = -2;
    return p;
}

// The corner colours are chosen for shading: red bytes 255, 128, 0 (with
// bright green and blue) and 200, each under another alpha byte. Only the
// first two polygons are solid; the others must come back as they were.
std::vector<PolygonSpec> mesh() {
    return {
        polygon(-1, 0x0001 | 0x0004 | 0x0400, {0x80FF0000, 0x3C801020, 0xFF00FFFF, 0x01C81234}),
        polygon(-1, 0x0002 | 0x0100, {0x00FF0000, 0x77800000, 0xFE00FFFF, 0x00FFFFFF}),  // triangle
        polygon(0, 0x0001, {0x80FF0000, 0x80800000, 0x80000000, 0x80C80000}),
        polygon(-2, 0x0000, {0x10FF0000, 0x10800000, 0x10000000, 0x10C80000}),
        polygon(5, 0x0001 | 0x0002, {0x20FF0000, 0x20800000, 0x20000000, 0x20C80000}),
        polygon(-3, 0x0001, {0x30FF0000, 0x30800000, 0x30000000, 0x30C80000}),
    };
}

// `mesh()` with the solid polygons' corners given the red, green and blue of
// `rgb`, one per corner, under their own alpha bytes; the triangle's fourth
// colour stays.
std::vector<PolygonSpec> tinted(const std::uint32_t (&rgb)[4]) {
    std::vector<PolygonSpec> m = mesh();
    for (int k = 0; k < 4; ++k) m[0].color[k] = (m[0].color[k] & 0xFF000000u) | rgb[k];
    for (int k = 0; k < 3; ++k) m[1].color[k] = (m[1].color[k] & 0xFF000000u) | rgb[k];
    return m;
}

// A colour case: shade, red, green and blue, and the corner colours of the
// solid polygons afterwards. Each runs on both forms, the .prm one under an
// upper-case name.
struct Colours {
    const char* name;
    std::vector<std::string> args;
    std::uint32_t rgb[4];
};

const Colours kColours[] = {
    // Exact mode takes every value from 0 to 255 as it is and caps larger
    // ones, whatever the corner's current colour.
    {"ExactLowValues", {"n", "0", "1", "255"}, {0x0001FF, 0x0001FF, 0x0001FF, 0x0001FF}},
    {"ExactCapsAbove255", {"N", "127", "254", "300"}, {0x7FFEFF, 0x7FFEFF, 0x7FFEFF, 0x7FFEFF}},
    {"ExactHugeAndTrailingText",
     {"no", "99999999999", "256", "12abc"},
     {0xFFFF0C, 0xFFFF0C, 0xFFFF0C, 0xFFFF0C}},
    // Shaded mode scales by the current red byte: 255 gives 100 -> 173,
    // 147 -> 254, 148 -> 255; 128 gives 255 -> 221; 0 gives black.
    {"ShadedByCurrentRed", {"y", "100", "147", "148"}, {0xADFEFF, 0x567F80, 0x000000, 0x87C7C9}},
    {"ShadedSmallAndFull", {"Yes", "10", "255", "0"}, {0x11FF00, 0x08DD00, 0x000000, 0x0DFF00}},
    {"ShadedCapsHugeValues",
     {"Y", "99999999999", "0", "1"},
     {0xFF0001, 0xFF0000, 0x000000, 0xFF0001}},
};

std::vector<ProgramCase> colourRuns() {
    std::vector<ProgramCase> rows;
    for (const Colours& c : kColours) {
        for (const bool prm : {false, true}) {
            const std::string file = prm ? "MODEL.PRM" : "m.i-p";
            const auto bytes = [prm](const std::vector<PolygonSpec>& m) {
                return prm ? prmBytes(m, 3) : ipBytes(m, 3);
            };
            std::vector<std::string> args = {file};
            args.insert(args.end(), c.args.begin(), c.args.end());
            rows.push_back({std::string(c.name) + (prm ? "Prm" : "Intermediate"),
                            "zotint",
                            args,
                            {{file, bytes(mesh())}},
                            0,
                            "File '" + file + "' modified.\n",
                            "",
                            {{file, bytes(tinted(c.rgb))}}});
        }
    }
    std::vector<PolygonSpec> unsolid = mesh();
    unsolid.erase(unsolid.begin(), unsolid.begin() + 2);
    // Rewritten although nothing changed: bytes behind the vertices are gone.
    rows.push_back({"MeshWithoutSolidPolygonsIsWrittenBackUnchanged",
                    "zotint",
                    {"t.prm", "nO", "1", "2", "3"},
                    {{"t.prm", prmBytes(unsolid, 1) + "tail"}},
                    0,
                    "File 't.prm' modified.\n",
                    "",
                    {{"t.prm", prmBytes(unsolid, 1)}}});
    return rows;
}

class TintColours : public ProgramTable {};

TEST_P(TintColours, RecoloursOnlySolidCorners) { expectCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Tint, TintColours, ::testing::ValuesIn(colourRuns()), caseName);

const std::string kFull = prmBytes(mesh(), 2);
const Files kFiles = {
    {"m.prm", kFull}, {"m.fin", kFull}, {"short.i-p", ipBytes(mesh(), 2).substr(0, 50)}};

ProgramCase refused(const char* name, std::vector<std::string> args, const std::string& out,
                    const std::string& err) {
    return refusedCase(name, "zotint", std::move(args), kFiles, out, err);
}

const std::string kUsage =
    "Usage: zotint  <filename> <shade> <red> <green> <blue>\n\n"
    "Sets the base color for instances\n\n"
    "<shade> is either 'y' or 'n'. When set to 'y', the color will be\n"
    "        shaded according to the current color (use bright colors then!)\n"
    "        If 'n', the exact color values will be used.\n\n"
    "<red>, <green> and <blue> are numbers between 0 and 255. You may also\n"
    "        use higher values when encountering problems with shading.\n";
const std::string kNotInstance = "Error: File must be an instance file\n";
const std::string kBadShade = "Error: second argument must be 'y' or 'n'.\n";
const std::string kNegative = "Error: Color values must be positive!\n";

const ProgramCase kRefused[] = {
    refused("NoArguments", {}, kUsage, ""),
    refused("FourArguments", {"m.prm", "y", "1", "2"}, kUsage, ""),
    refused("SixArguments", {"m.prm", "y", "1", "2", "3", "4"}, kUsage, ""),
    refused("NotAMeshName", {"m.fin", "y", "1", "2", "3"}, kNotInstance, ""),
    refused("NameCheckedBeforeShade", {"m.fin", "x", "1", "2", "3"}, kNotInstance, ""),
    refused("ShadeNeitherYesNorNo", {"m.prm", "x", "1", "2", "3"}, kBadShade, ""),
    refused("ShadeEmpty", {"m.prm", "", "1", "2", "3"}, kBadShade, ""),
    refused("ShadeCheckedBeforeColours", {"m.prm", " y", "a", "2", "3"}, kBadShade, ""),
    refused("RedNotANumber", {"m.prm", "y", "abc", "2", "3"},
            "Error: argument #3 (red must be a number.\n", ""),
    refused("GreenNotANumber", {"m.prm", "n", "1", "abc", "3"},
            "Error: argument #4 (green must be a number.\n", ""),
    refused("BlueNotANumber", {"m.prm", "n", "1", "2", ""},
            "Error: argument #5 (blue must be a number.\n", ""),
    refused("NegativeRedBeforeBadGreenAndBlue", {"m.prm", "y", "-1", "x", "-3"}, kNegative, ""),
    refused("NegativeBlue", {"m.prm", "y", "0", "0", "-99999999999"}, kNegative, ""),
    refused("ArgumentsCheckedBeforeTheFileIsRead", {"none.prm", "y", "1", "x", "3"},
            "Error: argument #4 (green must be a number.\n", ""),
    refused("MissingFile", {"none.i-p", "y", "1", "2", "3"}, "",
            "Cant read file: No such file or directory\n"),
    refused("TruncatedFile", {"short.i-p", "y", "1", "2", "3"},
            "File 'short.i-p' is truncated or corrupt.\n", ""),
};

class TintRefused : public ProgramTable {};

TEST_P(TintRefused, LeavesTheFileUntouched) { expectCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Tint, TintRefused, ::testing::ValuesIn(kRefused), caseName);

}  // namespace
