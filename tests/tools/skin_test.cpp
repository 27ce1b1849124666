// Program-level tests of zoskin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh_bytes.h"
#include "scratch.h"
#include "tool_runner.h"

using namespace testsupport;

namespace {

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
    m[0].texture = 1;
    m[1] = polygon(2, 0x0001 | 0x0004, {0.5f, 0.5f, 1, 0.5f, 1, 1, 0.5f, 1}, 0xFFFFFFFF, -2);
    m[2] = polygon(4, 0x0002, {0.1f, 1.0f - 0.2f, 0, 1, 1, 0, 0, 0}, 0, 39);
    return m;
}

std::vector<std::string> withFile(const std::string& name, std::vector<std::string> specs) {
    specs.insert(specs.begin(), name);
    return specs;
}

TEST(Skin, UsageForFewerThanTwoArguments) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"thing.i-p"}}) {
        ScratchDir dir;
        const std::string bytes = ipBytes(meshBefore(), 3);
        writeBytes(dir.path() / "thing.i-p", bytes);
        const RunResult r = runTool("zoskin", args, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, kUsage);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(readBytes(dir.path() / "thing.i-p"), bytes);
    }
}

TEST(Skin, UsageExampleOnAnIntermediateFileKeepsItsExtraValues) {
    ScratchDir dir;
    writeBytes(dir.path() / "thing.i-p", ipBytes(meshBefore(), 3));
    const RunResult r = runTool("zoskin", withFile("thing.i-p", kUsageSpecs), dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Instance file 'thing.i-p' successfully modified.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readBytes(dir.path() / "thing.i-p"), ipBytes(meshAfterUsageExample(), 3));
    EXPECT_EQ(listFolder(dir.path()), "thing.i-p\n")
        << "the file is changed in place, nothing else written";
}

TEST(Skin, PrmFileStaysPrmWhateverTheCase) {
    for (const char* name : {"thing.prm", "THING.PRM", "car.i-p.prm"}) {
        ScratchDir dir;
        writeBytes(dir.path() / name, prmBytes(meshBefore(), 3));
        const RunResult r = runTool("zoskin", withFile(name, kUsageSpecs), dir.path());
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out, std::string("Instance file '") + name + "' successfully modified.\n");
        EXPECT_EQ(readBytes(dir.path() / name), prmBytes(meshAfterUsageExample(), 3)) << name;
    }
}

TEST(Skin, FileWithoutMatchesIsStillSaved) {
    // A non-zero header is written back as zeros: proof that the file was
    // rewritten although no polygon matched.
    std::string bytes = ipBytes(meshBefore(), 2);
    bytes[5] = 1;
    ScratchDir dir;
    writeBytes(dir.path() / "m.i-p", bytes);
    const RunResult r = runTool("zoskin", {"m.i-p", "j:*:*=a:*:*"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Warning: Intermediate file 'm.i-p' has improper header. May be a corrupt file.\n"
              "Instance file 'm.i-p' successfully modified.\n");
    EXPECT_EQ(readBytes(dir.path() / "m.i-p"), ipBytes(meshBefore(), 2));
}

TEST(Skin, HundredSpecificationsApplyInOrder) {
    // 99 pairs that hand sheet A's polygons on from sheet to sheet, then one to J.
    std::vector<std::string> specs;
    for (int i = 0; i < 99; ++i) specs.push_back(i % 2 == 0 ? "a:*:*=b:*:*" : "b:*:*=a:*:*");
    specs.push_back("b:*:*=j:*:*");
    ScratchDir dir;
    writeBytes(dir.path() / "m.prm", prmBytes(meshBefore(), 1));
    const RunResult r = runTool("zoskin", withFile("m.prm", specs), dir.path());
    EXPECT_EQ(r.status, 0);
    auto expected = meshBefore();
    expected[0].texture = 9;
    EXPECT_EQ(readBytes(dir.path() / "m.prm"), prmBytes(expected, 1));
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    std::string err;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class SkinRefused : public ::testing::TestWithParam<RefusedCase> {};

// Every refusal leaves the file, and the folder, exactly as they were.
TEST_P(SkinRefused, LeavesTheFileUntouched) {
    const RefusedCase& c = GetParam();
    ScratchDir dir;
    const std::string good = prmBytes(meshBefore(), 3);
    for (const char* name : {"thing.prm", "thing.txt", "thing", "thing.prm.bak"})
        writeBytes(dir.path() / name, good);
    const std::string shortFile = good.substr(0, 70);
    writeBytes(dir.path() / "short.prm", shortFile);
    const std::string listing = listFolder(dir.path());

    const RunResult r = runTool("zoskin", c.args, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(listFolder(dir.path()), listing);
    for (const char* name : {"thing.prm", "thing.txt", "thing", "thing.prm.bak"}) {
        EXPECT_EQ(readBytes(dir.path() / name), good) << name;
    }
    EXPECT_EQ(readBytes(dir.path() / "short.prm"), shortFile);
}

std::vector<std::string> manySpecs(int count) {
    std::vector<std::string> args{"thing.prm"};
    for (int i = 0; i < count; ++i) args.push_back("a:*:*=b:*:*");
    return args;
}

const std::string kLongSide = "a:" + std::string(42, '0') + ",0:*";  // 48 characters

const RefusedCase kRefused[] = {
    {"TextExtension",
     {"thing.txt", "a:*:*=b:*:*"},
     "Error: Name of a .prm or .i-p file expected, not 'thing.txt'\n",
     ""},
    {"NoExtension",
     {"thing", "a:*:*=b:*:*"},
     "Error: Name of a .prm or .i-p file expected, not 'thing'\n",
     ""},
    {"ExtensionAfterPrm",
     {"thing.prm.bak", "a:*:*=b:*:*"},
     "Error: Name of a .prm or .i-p file expected, not 'thing.prm.bak'\n",
     ""},
    {"ExtensionBeforeSpecs",
     {"thing.txt", "nonsense"},
     "Error: Name of a .prm or .i-p file expected, not 'thing.txt'\n",
     ""},
    {"SecondSpecMalformatted",
     {"thing.prm", "a:*:*=b:*:*", "c:0,0"},
     "Error: Spec 'c:0,0' is malformatted, since it contains no '='\n",
     ""},
    {"LaterSpecsNotLookedAt",
     {"thing.prm", "c:0,0", "ab:*:*=b:*:*"},
     "Error: Spec 'c:0,0' is malformatted, since it contains no '='\n",
     ""},
    {"WarningThenError",
     {"thing.prm", "ab:*:*=b:*:*", "a:*,1:*=k:*:*"},
     "ignore tex-lett-trail!\nignore trail in 'top-left corner'\ntex letter!\n",
     ""},
    {"RotOnSource",
     {"thing.prm", "a:*:*rot=b:*:*"},
     "Error: Spec 'a:*:*rot=b:*:*' specifies 'rot' for the source, not the target\n",
     ""},
    {"TooSmall",
     {"thing.prm", "a:*:*=b:0,256:*rot"},
     "Error: 'b:0,256:*rot' has a too small size\n",
     ""},
    {"NumberWithNonDigit", {"thing.prm", "a:1,2,3:*=b:*:*"}, "Number '2,3' has non-digit\n", ""},
    {"SideTooLong",
     {"thing.prm", "a:*:*=" + kLongSide},
     "Error: '" + kLongSide + "' is too long (at most 47 characters)\n",
     ""},
    {"OneSpecificationTooMany", manySpecs(101),
     "Error: Spec 'a:*:*=b:*:*' is one too many (at most 100 specifications)\n", ""},
    // Specifications are all checked before the file is opened.
    {"SpecErrorBeforeMissingFile",
     {"missing.prm", "a:*:*=b:*:*", "x"},
     "Error: Spec 'x' is malformatted, since it contains no '='\n",
     ""},
    {"MissingFile",
     {"missing.i-p", "a:*:*=b:*:*"},
     "",
     "Cant read file: No such file or directory\n"},
    {"TruncatedFile",
     {"short.prm", "a:*:*=b:*:*"},
     "File 'short.prm' is truncated or corrupt.\n",
     ""},
};

INSTANTIATE_TEST_SUITE_P(Skin, SkinRefused, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
