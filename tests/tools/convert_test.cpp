// Program-level tests of zoexpand and zocompact.
#include <gtest/gtest.h>

#include "mesh_bytes.h"
#include "program_case.h"
#include "scratch.h"
#include "tool_runner.h"

using namespace testsupport;
namespace {

// Runs zoexpand and zocompact as real processes in scratch folders and compares exit status, both
// output channels and the files left behind with bytes built here. One polygon list feeds the
// input and the expected output, so a table row is a complete before-and-after picture of a run.
// The rows go through a parameterised test, and a separate test chains the two programs to show
// that nothing in a .prm is lost on the way through .i-p.
const char kExpandUsage[] =
    "Usage: zoexpand   input.prm   output.i-p\n\n"
    "  Converts the instance file 'input.prm'\n"
    "    to the intermediate file 'output.i-p'\n\n"
    "Output file name can be omitted, in which case it will be\n"
    "derived from the input.\n";
const char kCompactUsage[] =
    "Usage: zocompact   input.i-p   output.prm\n\n"
    "  Converts the instance file 'input.i-p'\n"
    "    to the intermediate file 'output.prm'\n\n"
    "Output file name can be omitted, in which case it will be\n"
    "derived from the input.\n";

// Both file forms are built from this list, so a change here moves input and expected output
// together. The added flag bit and the distinctive fourth colour make a converter that drops or
// zeroes them produce different bytes.
std::vector<PolygonSpec> specs() {
    std::vector<PolygonSpec> p = quadAndSolidTriangle(2);
    p[0].flags |= 0x0004;
    p[1].color[3] = 0x12345678;
    return p;
}

// Same polygons, now with the two values that only the .i-p form keeps. zocompact must give
// exactly kPrm from them, which shows that they are dropped without disturbing the neighbouring
// fields; 0xFFFFFFFF and -2 would show up clearly if they leaked.
std::vector<PolygonSpec> specsWithExtras() {
    auto s = specs();
    s[0].extraValue = 77;
    s[0].surfaceType = 5;
    s[1].extraValue = 0xFFFFFFFF;
    s[1].surfaceType = -2;
    return s;
}

// Namespace-scope objects in one source file are initialised from top to bottom, so these strings
// must stay above kCases, which copies them into its rows.
const std::string kPrm = prmBytes(specs(), 4);
const std::string kIp = ipBytes(specs(), 4);  // zoexpand's output: zero extras
const std::string kIpExtras = ipBytes(specsWithExtras(), 4);

// Takes its argument by value, so the shared constant stays intact. Only the first byte changes
// and the length stays the same; the string must not be empty.
std::string withImproperHeader(std::string ip) {
    ip[0] = 'X';
    return ip;
}

// Each row gives the test name, program, arguments, files before, exit status, standard output,
// standard error and files after. Refusals list the same files on both sides: in
// ExpandTruncatedInput one missing byte must leave the old "keep" in out.i-p. In
// ExpandInputCheckedBeforeOutput both names are wrong, yet only the input is reported. A 15-byte
// .i-p is refused, while a wrong first byte merely brings a warning. Operating system errors go to
// standard error, the programs' own complaints to standard output.
const ProgramCase kCases[] = {
    {"ExpandDerivesOutputName",
     "zoexpand",
     {"car.prm"},
     {{"car.prm", kPrm}},
     0,
     "Intermediate file 'car.i-p' successfully created.\n",
     "",
     {{"car.i-p", kIp}, {"car.prm", kPrm}}},
    {"ExpandUpperCaseDerivesLowerExtension",
     "zoexpand",
     {"CAR.PRM"},
     {{"CAR.PRM", kPrm}},
     0,
     "Intermediate file 'CAR.i-p' successfully created.\n",
     "",
     {{"CAR.PRM", kPrm}, {"CAR.i-p", kIp}}},
    {"ExpandAcceptsUpperCaseOutput",
     "zoexpand",
     {"car.prm", "out.I-P"},
     {{"car.prm", kPrm}},
     0,
     "Intermediate file 'out.I-P' successfully created.\n",
     "",
     {{"car.prm", kPrm}, {"out.I-P", kIp}}},
    {"ExpandReplacesExistingOutput",
     "zoexpand",
     {"car.prm", "o.i-p"},
     {{"car.prm", kPrm}, {"o.i-p", "old"}},
     0,
     "Intermediate file 'o.i-p' successfully created.\n",
     "",
     {{"car.prm", kPrm}, {"o.i-p", kIp}}},
    {"ExpandDropsTrailingBytes",
     "zoexpand",
     {"car.prm"},
     {{"car.prm", kPrm + "junk"}},
     0,
     "Intermediate file 'car.i-p' successfully created.\n",
     "",
     {{"car.i-p", kIp}, {"car.prm", kPrm + "junk"}}},
    {"ExpandWrongOutput",
     "zoexpand",
     {"car.prm", "out.prm"},
     {{"car.prm", kPrm}},
     1,
     "Error: Output file must be a .i-p file\n",
     "",
     {{"car.prm", kPrm}}},
    {"ExpandWrongInput",
     "zoexpand",
     {"car.i-p"},
     {{"car.i-p", kIp}},
     1,
     "Error: Input file must be a .prm file\n",
     "",
     {{"car.i-p", kIp}}},
    {"ExpandInputCheckedBeforeOutput",
     "zoexpand",
     {"car.txt", "out.prm"},
     {},
     1,
     "Error: Input file must be a .prm file\n",
     "",
     {}},
    {"ExpandNoArguments", "zoexpand", {}, {}, 1, kExpandUsage, "", {}},
    {"ExpandThreeArguments", "zoexpand", {"a.prm", "b.i-p", "c"}, {}, 1, kExpandUsage, "", {}},
    {"ExpandMissingInput",
     "zoexpand",
     {"none.prm"},
     {},
     1,
     "",
     "Cant read file: No such file or directory\n",
     {}},
    {"ExpandTruncatedInput",
     "zoexpand",
     {"car.prm", "out.i-p"},
     {{"car.prm", kPrm.substr(0, kPrm.size() - 1)}, {"out.i-p", "keep"}},
     1,
     "File 'car.prm' is truncated or corrupt.\n",
     "",
     {{"car.prm", kPrm.substr(0, kPrm.size() - 1)}, {"out.i-p", "keep"}}},
    {"ExpandOutputFolderMissing",
     "zoexpand",
     {"car.prm", "no/out.i-p"},
     {{"car.prm", kPrm}},
     1,
     "",
     "Cant write file 'no/out.i-p': No such file or directory\n",
     {{"car.prm", kPrm}}},
    {"CompactDerivesOutputName",
     "zocompact",
     {"car.i-p"},
     {{"car.i-p", kIpExtras}},
     0,
     "Instance file 'car.prm' successfully created.\n",
     "",
     {{"car.i-p", kIpExtras}, {"car.prm", kPrm}}},
    {"CompactDerivesInsideDottedFolder",
     "zocompact",
     {"track.d/car.i-p"},
     {{"track.d/car.i-p", kIp}},
     0,
     "Instance file 'track.d/car.prm' successfully created.\n",
     "",
     {{"track.d/car.i-p", kIp}, {"track.d/car.prm", kPrm}}},
    {"CompactWrongInput",
     "zocompact",
     {"car.prm"},
     {{"car.prm", kPrm}},
     1,
     "Error: Input file must be a .i-p file\n",
     "",
     {{"car.prm", kPrm}}},
    {"CompactWrongOutput",
     "zocompact",
     {"car.i-p", "x.i-p"},
     {{"car.i-p", kIp}},
     1,
     "Error: Output file must be a .prm file\n",
     "",
     {{"car.i-p", kIp}}},
    {"CompactNoArguments", "zocompact", {}, {}, 1, kCompactUsage, "", {}},
    {"CompactShortHeader",
     "zocompact",
     {"car.i-p"},
     {{"car.i-p", std::string(15, '\0')}},
     1,
     "File 'car.i-p' is truncated or corrupt.\n",
     "",
     {{"car.i-p", std::string(15, '\0')}}},
    {"CompactImproperHeaderWarnsAndConverts",
     "zocompact",
     {"w.i-p"},
     {{"w.i-p", withImproperHeader(kIp)}},
     0,
     "Warning: Intermediate file 'w.i-p' has improper header. May be a corrupt file.\n"
     "Instance file 'w.prm' successfully created.\n",
     "",
     {{"w.i-p", withImproperHeader(kIp)}, {"w.prm", kPrm}}},
    {"ExpandNameWithPercentAndSpacesPrintedLiterally",
     "zoexpand",
     {"100% a s.prm"},
     {{"100% a s.prm", kPrm}},
     0,
     "Intermediate file '100% a s.i-p' successfully created.\n",
     "",
     {{"100% a s.prm", kPrm}, {"100% a s.i-p", kIp}}},
};

// googletest ties a TEST_P to its values through the fixture class, so this empty class is what
// binds kCases to the test below.
class ConvertTable : public ProgramTable {};

TEST_P(ConvertTable, Runs) { expectCase(GetParam()); }

// caseName supplies the last part of each test's name, which googletest requires to be unique
// within the suite and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Converters, ConvertTable, ::testing::ValuesIn(kCases), caseName);

// Compares whole files, so it would catch a loss that both conversions share. The names are
// relative because each program runs inside the scratch folder.
TEST(Converters, RoundTripGivesBackThePrm) {
    ScratchDir dir;
    writeBytes(dir.path() / "car.prm", kPrm);
    // ASSERT rather than EXPECT, since the second run needs the mid.i-p that this one writes.
    ASSERT_EQ(runTool("zoexpand", {"car.prm", "mid.i-p"}, dir.path()).status, 0);
    ASSERT_EQ(runTool("zocompact", {"mid.i-p", "back.prm"}, dir.path()).status, 0);
    EXPECT_EQ(readBytes(dir.path() / "back.prm"), kPrm);
}

}  // namespace
