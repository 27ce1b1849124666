// Program-level tests of zofade.
#include <gtest/gtest.h>

#include "mesh_bytes.h"
#include "program_case.h"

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

std::string modified(const std::string& name) { return "File '" + name + "' modified.\n"; }

// A run that fades `file`, holding mesh() in the form its name gives, to `level`
// and must store `written` as the level.
ProgramCase fades(const char* name, const std::string& file, const std::string& level,
                  std::uint32_t written) {
    const bool ip = file.ends_with(".i-p");
    return {name,
            "zofade",
            {file, level},
            {{file, ip ? ipBytes(mesh(), 4) : prmBytes(mesh(), 2)}},
            0,
            modified(file),
            "",
            {{file, ip ? ipBytes(faded(written), 4) : prmBytes(faded(written), 2)}}};
}

const ProgramCase kLevels[] = {
    fades("SetsFlagAndAlphaOnEveryPolygon", "m.i-p", "90", 90),
    fades("Zero", "m.prm", "0", 0),
    fades("Full", "m.prm", "255", 255),
    fades("TrailingTextIgnored", "m.prm", "12abc", 12),
    fades("LeadingBlanksAndSign", "m.prm", " \t+200", 200),
    fades("UpperCaseExtension", "MODEL.PRM", "1", 1),
};

class FadeLevels : public ProgramTable {};

TEST_P(FadeLevels, WritesTheLevel) { expectCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Fade, FadeLevels, ::testing::ValuesIn(kLevels), caseName);

const std::string kFull = ipBytes(mesh(), 2);
const Files kFiles = {
    {"m.i-p", kFull}, {"m.prm.bak", kFull}, {"short.i-p", kFull.substr(0, kFull.size() - 1)}};

ProgramCase refused(const char* name, std::vector<std::string> args, const std::string& out,
                    const std::string& err) {
    return refusedCase(name, "zofade", std::move(args), kFiles, out, err);
}

const std::string kUsage =
    "Usage: zofade  <filename>  <transparency>\n\n"
    "Sets the transparency for instance files\n\n"
    "<transparency> is a number between 0 and 255.\n";
const std::string kNotInstance = "Error: File must be an instance file\n";
const std::string kNaN = "Error: Transparency must be a number.\n";
const std::string kRange = "Error: Transparency must be between 0 and 255.\n";

const ProgramCase kRefused[] = {
    refused("NoArguments", {}, kUsage, ""),
    refused("OneArgument", {"m.i-p"}, kUsage, ""),
    refused("ThreeArguments", {"m.i-p", "1", "2"}, kUsage, ""),
    refused("NotAMeshName", {"m.prm.bak", "10"}, kNotInstance, ""),
    refused("NameCheckedBeforeLevel", {"m.prm.bak", "x"}, kNotInstance, ""),
    refused("LevelNotANumber", {"m.i-p", "abc"}, kNaN, ""),
    refused("LevelEmpty", {"m.i-p", ""}, kNaN, ""),
    refused("LevelAbove255", {"m.i-p", "256"}, kRange, ""),
    refused("LevelNegative", {"m.i-p", "-1"}, kRange, ""),
    refused("LevelMostNegative", {"m.i-p", "-99999999999"}, kRange, ""),
    refused("LevelHuge", {"m.i-p", "99999999999"}, kRange, ""),
    // The file is read before the level, so its failure is the one reported.
    refused("MissingFileReportedBeforeLevel", {"none.i-p", "abc"}, "",
            "Cant read file: No such file or directory\n"),
    refused("TruncatedFileReportedBeforeLevel", {"short.i-p", "300"},
            "File 'short.i-p' is truncated or corrupt.\n", ""),
};

class FadeRefused : public ProgramTable {};

TEST_P(FadeRefused, LeavesTheFileUntouched) { expectCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Fade, FadeRefused, ::testing::ValuesIn(kRefused), caseName);

}  // namespace
