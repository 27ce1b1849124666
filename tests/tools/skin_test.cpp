// Program-level tests of zoskin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh_bytes.h"
#include "program_case.h"

using namespace testsupport;

namespace {

// Both usage cases compare this with the whole of the program's output, with exit status 1. The
// example command in it and kUsageSpecs must change together, or the test no longer runs what the
// text promises.
const char kUsage[] =
    "Usage: zoskin  filename  [spec]  [spec]  ...\n\n"
    "filename may be a .prm or .i-p file.\n\n"
    "[spec] is a texture-mapping specification.\n"
    "       It's format is described in ReadMe.txt\n\n"
    "Example:\n"
    "  zoskin thing.i-p a:*:*=b:*:* c:0,0:128x128=c:128,128:128x128 d:*:*=e:*:*rot\n\n"
    "- modifies the intermediate file 'thing.i-p'\n"
    "- remaps texture sheet A to B\n"
    "- remaps the 128x128-pixel subtexture at the top-left corner of sheet C\n"
    "  to the lower-right corner of the same sheet.\n"
    "- remaps texture sheet D to E (rotated left)\n";

const std::vector<std::string> kUsageSpecs = {"a:*:*=b:*:*", "c:0,0:128x128=c:128,128:128x128",
                                              "d:*:*=e:*:*rot"};

// Builds one polygon from a flat list of u,v pairs. The copy loop has no bounds check, so `uv` may
// not hold more floats than PolygonSpec's own array; the rows below give eight, which is four
// corners, even for triangles.
PolygonSpec polygon(std::int16_t texture, std::uint16_t flags, std::vector<float> uv,
                    std::uint32_t extra, std::int32_t surface) {
    PolygonSpec p;
    p.texture = texture;
    p.flags = flags;
    for (std::size_t i = 0; i < uv.size(); ++i) p.uv[i] = uv[i];
    p.extraValue = extra;
    p.surfaceType = surface;
    return p;
}

// A sheet-A triangle (with a fourth pair that is no coordinate), a quad in the
// top-left quarter of C, a triangle on D, a solid polygon and a tiled one on A.
std::vector<PolygonSpec> meshBefore() {
    // The order matters: meshAfterUsageExample() and meshOnSheetJ() change polygons by index.
    // Sheet letters count from 0, so 0 is A, 2 is C and 3 is D, while -1 marks the solid one. The
    // tiled polygon has coordinates up to 2, beyond the area that `a:*:*` covers, and is expected
    // to stay on A in every run.
    return {
        polygon(0, 0x0000, {0.1f, 0.2f, 0.5f, 0.5f, 0.9f, 0.1f, 7.0f, -3.0f}, 11, 5),
        polygon(2, 0x0001 | 0x0004, {0, 0, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f}, 0xFFFFFFFF, -2),
        polygon(3, 0x0002, {0.2f, 0.1f, 0, 0, 1, 1, 0, 0}, 0, 39),
        polygon(-1, 0x0000, {0.1f, 0.2f, 0.5f, 0.5f, 0.9f, 0.1f, 0, 0}, 3, 1),
        polygon(0, 0x0001, {0, 0, 2, 0, 2, 2, 0, 2}, 4, 7),
    };
}

// meshBefore() after the usage text's three specifications.
std::vector<PolygonSpec> meshAfterUsageExample() {
    auto m = meshBefore();
    // A whole sheet mapped to a whole sheet changes the texture number alone; the coordinates
    // stay, as does the triangle's unused fourth pair.
    m[0].texture = 1;
    // 128 pixels are half a sheet, so moving the top-left quarter to the lower right adds 0.5 to
    // both coordinates: (0, 0) becomes (0.5, 0.5) and (0.5, 0.5) becomes (1, 1).
    m[1] = polygon(2, 0x0001 | 0x0004, {0.5f, 0.5f, 1, 0.5f, 1, 1, 0.5f, 1}, 0xFFFFFFFF, -2);
    // `rot` turns (u, v) into (v, 1 - u): (0.2, 0.1) gives (0.1, 0.8), (0, 0) gives (0, 1) and (1,
    // 1) gives (1, 0). The fourth pair is no corner of a triangle and stays 0, 0.
    m[2] = polygon(4, 0x0002, {0.1f, 1.0f - 0.2f, 0, 1, 1, 0, 0, 0}, 0, 39);
    return m;
}

// `specs` is taken by value, so putting the file name in front leaves a shared list such as
// kUsageSpecs unchanged.
std::vector<std::string> withFile(const std::string& name, std::vector<std::string> specs) {
    specs.insert(specs.begin(), name);
    return specs;
}

std::string skinned(const std::string& name) {
    return "Instance file '" + name + "' successfully modified.\n";
}

// The usage example's specifications on a .prm file, whatever its name's case.
ProgramCase prmStaysPrm(const char* name, const std::string& file) {
    // The fields are the case name, program, arguments, files before, exit status, standard
    // output, standard error and files after.
    return {name,
            "zoskin",
            withFile(file, kUsageSpecs),
            {{file, prmBytes(meshBefore(), 3)}},
            0,
            skinned(file),
            "",
            {{file, prmBytes(meshAfterUsageExample(), 3)}}};
}

std::string withNonZeroHeader(std::string ip) {
    ip[5] = 1;
    return ip;
}

// 99 pairs that hand sheet A's polygons on from sheet to sheet, then one to J.
std::vector<std::string> handedOn() {
    std::vector<std::string> specs;
    // Even steps go from A to B and odd ones back, so the last, i = 98, leaves the polygons on B,
    // where the closing pair picks them up. Applied in any other way than one after another, the
    // specifications would not end on J.
    for (int i = 0; i < 99; ++i) specs.push_back(i % 2 == 0 ? "a:*:*=b:*:*" : "b:*:*=a:*:*");
    specs.push_back("b:*:*=j:*:*");
    return specs;
}

std::vector<PolygonSpec> meshOnSheetJ() {
    auto m = meshBefore();
    // J is the tenth letter, hence 9. Only the first polygon moves, with its coordinates intact,
    // since every pair maps a full sheet to a full sheet.
    m[0].texture = 9;
    return m;
}

// Built during static initialization, in order of definition within this file, so kUsageSpecs has
// to stay above it.
const ProgramCase kRuns[] = {
    {"UsageForNoArguments",
     "zoskin",
     {},
     {{"thing.i-p", ipBytes(meshBefore(), 3)}},
     1,
     kUsage,
     "",
     {{"thing.i-p", ipBytes(meshBefore(), 3)}}},
    {"UsageForOneArgument",
     "zoskin",
     {"thing.i-p"},
     {{"thing.i-p", ipBytes(meshBefore(), 3)}},
     1,
     kUsage,
     "",
     {{"thing.i-p", ipBytes(meshBefore(), 3)}}},
    // The file is changed in place, nothing else written.
    {"UsageExampleOnAnIntermediateFileKeepsItsExtraValues",
     "zoskin",
     withFile("thing.i-p", kUsageSpecs),
     {{"thing.i-p", ipBytes(meshBefore(), 3)}},
     0,
     skinned("thing.i-p"),
     "",
     {{"thing.i-p", ipBytes(meshAfterUsageExample(), 3)}}},
    prmStaysPrm("PrmFileStaysPrm", "thing.prm"),
    prmStaysPrm("UpperCasePrmFileStaysPrm", "THING.PRM"),
    prmStaysPrm("PrmFileAfterAnIntermediateExtensionStaysPrm", "car.i-p.prm"),
    // A non-zero header is written back as zeros: proof that the file was
    // rewritten although no polygon matched.
    {"FileWithoutMatchesIsStillSaved",
     "zoskin",
     {"m.i-p", "j:*:*=a:*:*"},
     {{"m.i-p", withNonZeroHeader(ipBytes(meshBefore(), 2))}},
     0,
     "Warning: Intermediate file 'm.i-p' has improper header. May be a corrupt file.\n" +
         skinned("m.i-p"),
     "",
     {{"m.i-p", ipBytes(meshBefore(), 2)}}},
    {"HundredSpecificationsApplyInOrder",
     "zoskin",
     withFile("m.prm", handedOn()),
     {{"m.prm", prmBytes(meshBefore(), 1)}},
     0,
     skinned("m.prm"),
     "",
     {{"m.prm", prmBytes(meshOnSheetJ(), 1)}}},
};

// A class of its own keeps the two tables apart: with a shared one, every TEST_P would run on the
// rows of both.
class SkinRuns : public ProgramTable {};

TEST_P(SkinRuns, Runs) { expectCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Skin, SkinRuns, ::testing::ValuesIn(kRuns), caseName);

// Every refusal leaves the files, and the folder, exactly as they were.
const std::string kGood = prmBytes(meshBefore(), 3);
// The same valid bytes stand under each wrong extension, so only the name can cause those
// refusals. short.prm is cut to 70 bytes to fail while loading, and the names starting with
// "missing" are left out on purpose.
const Files kFiles = {{"thing.prm", kGood},
                      {"thing.txt", kGood},
                      {"thing", kGood},
                      {"thing.prm.bak", kGood},
                      {"short.prm", kGood.substr(0, 70)}};

ProgramCase refused(const char* name, std::vector<std::string> args, const std::string& out,
                    const std::string& err) {
    return refusedCase(name, "zoskin", std::move(args), kFiles, out, err);
}

// `count` leaves out the file name; 101 is the first number above the limit that handedOn() fills
// exactly.
std::vector<std::string> manySpecs(int count) {
    std::vector<std::string> args{"thing.prm"};
    for (int i = 0; i < count; ++i) args.push_back("a:*:*=b:*:*");
    return args;
}

// 2 + 42 + 4 characters, one more than allowed. The zeros still read as the number 0, so length is
// the only thing wrong.
const std::string kLongSide = "a:" + std::string(42, '0') + ",0:*";  // 48 characters

// The rows also fix the order of checks: extension, then specifications from left to right up to
// the first error, then the file. In NumberWithNonDigit the text is split at the first comma,
// which leaves '2,3' as the second number.
const ProgramCase kRefused[] = {
    refused("TextExtension", {"thing.txt", "a:*:*=b:*:*"},
            "Error: Name of a .prm or .i-p file expected, not 'thing.txt'\n", ""),
    refused("NoExtension", {"thing", "a:*:*=b:*:*"},
            "Error: Name of a .prm or .i-p file expected, not 'thing'\n", ""),
    refused("ExtensionAfterPrm", {"thing.prm.bak", "a:*:*=b:*:*"},
            "Error: Name of a .prm or .i-p file expected, not 'thing.prm.bak'\n", ""),
    refused("ExtensionBeforeSpecs", {"thing.txt", "nonsense"},
            "Error: Name of a .prm or .i-p file expected, not 'thing.txt'\n", ""),
    refused("SecondSpecMalformatted", {"thing.prm", "a:*:*=b:*:*", "c:0,0"},
            "Error: Spec 'c:0,0' is malformatted, since it contains no '='\n", ""),
    refused("LaterSpecsNotLookedAt", {"thing.prm", "c:0,0", "ab:*:*=b:*:*"},
            "Error: Spec 'c:0,0' is malformatted, since it contains no '='\n", ""),
    refused("WarningThenError", {"thing.prm", "ab:*:*=b:*:*", "a:*,1:*=k:*:*"},
            "ignore tex-lett-trail!\nignore trail in 'top-left corner'\ntex letter!\n", ""),
    refused("RotOnSource", {"thing.prm", "a:*:*rot=b:*:*"},
            "Error: Spec 'a:*:*rot=b:*:*' specifies 'rot' for the source, not the target\n", ""),
    refused("TooSmall", {"thing.prm", "a:*:*=b:0,256:*rot"},
            "Error: 'b:0,256:*rot' has a too small size\n", ""),
    refused("NumberWithNonDigit", {"thing.prm", "a:1,2,3:*=b:*:*"}, "Number '2,3' has non-digit\n",
            ""),
    refused("SideTooLong", {"thing.prm", "a:*:*=" + kLongSide},
            "Error: '" + kLongSide + "' is too long (at most 47 characters)\n", ""),
    refused("OneSpecificationTooMany", manySpecs(101),
            "Error: Spec 'a:*:*=b:*:*' is one too many (at most 100 specifications)\n", ""),
    // Specifications are all checked before the file is opened.
    refused("SpecErrorBeforeMissingFile", {"missing.prm", "a:*:*=b:*:*", "x"},
            "Error: Spec 'x' is malformatted, since it contains no '='\n", ""),
    refused("MissingFile", {"missing.i-p", "a:*:*=b:*:*"}, "",
            "Cant read file: No such file or directory\n"),
    refused("TruncatedFile", {"short.prm", "a:*:*=b:*:*"},
            "File 'short.prm' is truncated or corrupt.\n", ""),
};

class SkinRefused : public ProgramTable {};

TEST_P(SkinRefused, LeavesTheFileUntouched) { expectCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Skin, SkinRefused, ::testing::ValuesIn(kRefused), caseName);

}  // namespace
