// Program-level tests of zoshift.
#include <gtest/gtest.h>

#include "program_case.h"
#include "track_bytes.h"

using namespace testsupport;
namespace {

// Expected word for word when the number of arguments is not four. The ThreeArguments and
// FiveArguments rows also check that the file stays as it was.
const char kUsage[] =
    "Usage: zoshift <filename> <dx> <dy> <dz>\n\n"
    "Translates (moves) the contents of Instance/AI Node/Pos Node files.\n"
    "<dx>,<dy>,<dz> are translation coordinates (floating point numbers).\n";

// The rotation of the first record holds nine different values, so a shift written to the wrong
// place would show in the comparison.
std::string finFile() {
    return finBytes({{"tree", {1, 2, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 'q'},
                     {"startpos", {-10, 0.5f, 100}, {0, 0, 0, 0, 0, 0, 1, 0, 0}}});
}
// Where each record's position starts: 24 bytes into a record of 72. The arguments 1 2 3 add (1,
// -3, 2) there, so the tree at (1, 2, 3) ends at (2, -1, 5).
const std::vector<std::size_t> kFinPoints = {kFinRecordsAt + 24, kFinRecordsAt + 72 + 24};

std::string panFile() {
    return nodeHeaderBytes(2, "headerrest") + posNodeBytes({1, 2, 3}, 1) +
           posNodeBytes({-4, 0, 8}, 2);
}
// A pos node takes 48 bytes and begins with its point.
const std::vector<std::size_t> kPanPoints = {kNodesAt, kNodesAt + 48};

std::string fanFile() {
    return nodeHeaderBytes(2, "0123456789") + aiNodeBytes({1, 2, 3}, {4, 5, 6}, 1) +
           aiNodeBytes({-1, -2, -3}, {0.25f, 0, 64}, 2);
}
// An AI node takes 76 bytes and has two points, at 40 and 56, and both must move. In the second
// node they lie at 116 and 132 from the first node's start.
const std::vector<std::size_t> kFanPoints = {kNodesAt + 40, kNodesAt + 56, kNodesAt + 76 + 40,
                                             kNodesAt + 76 + 56};

// The count claims 4294967295 records but one follows. Multiplied by 72 in 32 bits it would wrap
// around, so the size check needs wider arithmetic or a division.
std::string overCounted() {
    std::string bytes;
    putU32(bytes, 0xFFFFFFFFu);
    return bytes + placementBytes({"tree", {1, 2, 3}});
}

// A run on `before`, which must hold `after` afterwards.
ProgramCase shifts(const char* name, std::vector<std::string> args, const std::string& before,
                   int status, const std::string& out, const std::string& after) {
    // Copied before args is moved from: the braces are evaluated from left to right, so args is
    // already given away when the file lists are built.
    const std::string file = args.at(0);
    return {name, "zoshift", std::move(args), {{file, before}}, status, out, "", {{file, after}}};
}

std::string modified(const std::string& name) { return "File '" + name + "' modified.\n"; }

// Expected when an argument has no number at its start. Text after a number is ignored, so
// "1.5abc" is 1.5, while "abc", "" and "infinit" are refused and the file keeps its bytes.
const std::string kBadVector = "Error: invalid translation vector.\n";

// The offset applied is (dx, -dz, dy): dx to X, dy to Z, dz reversed to Y.
const ProgramCase kCases[] = {
    shifts("PlacementsMove", {"track.fin", "1", "2", "3"}, finFile(), 0, modified("track.fin"),
           movePoints(finFile(), kFinPoints, {1, -3, 2})),
    shifts("PosNodesMoveInAnyCase", {"nodes.PAN", "0", "0", "10"}, panFile(), 0,
           modified("nodes.PAN"), movePoints(panFile(), kPanPoints, {0, -10, 0})),
    shifts("AiNodesMoveBothPoints", {"a.fan", "1.5abc", "-2", "0.25"}, fanFile(), 0,
           modified("a.fan"), movePoints(fanFile(), kFanPoints, {1.5f, -0.25f, -2})),
    shifts("NumbersFollowTheLeadingNumberRule", {"t.fin", " +4e1", "-.5", "1e-1x"}, finFile(), 0,
           modified("t.fin"), movePoints(finFile(), kFinPoints, {40, -0.1f, -0.5f})),
    shifts("HexadecimalNumbersAndBareExponents", {"t.fin", "0x1p3", "0x.8", "1e+"}, finFile(), 0,
           modified("t.fin"), movePoints(finFile(), kFinPoints, {8, -1, 0.5f})),
    shifts("HexPrefixWithoutDigitsUnreadable", {"a.fan", "1", " -0x", "3"}, fanFile(), 1,
           kBadVector, fanFile()),
    shifts("WordCutShortUnreadable", {"a.pan", "1", "2", "infinit"}, panFile(), 1, kBadVector,
           panFile()),
    shifts("ExtensionCheckedBeforeNumbers", {"a.txt", "x", "y", "z"}, "text", 1,
           "Error: File must be a FIN / FAN / PAN file\n", "text"),
    shifts("FirstNumberUnreadable", {"a.fan", "abc", "2", "3"}, fanFile(), 1, kBadVector,
           fanFile()),
    shifts("LastNumberEmpty", {"a.fan", "1", "2", ""}, fanFile(), 1, kBadVector, fanFile()),
    shifts("ThreeArguments", {"a.fin", "1", "2"}, finFile(), 1, kUsage, finFile()),
    shifts("FiveArguments", {"a.fin", "1", "2", "3", "4"}, finFile(), 1, kUsage, finFile()),
    {"NoArguments", "zoshift", {}, {}, 1, kUsage, "", {}},
    {"MissingFile",
     "zoshift",
     {"none.fin", "1", "2", "3"},
     {},
     1,
     "",
     "Cant read file 'none.fin': No such file or directory\n",
     {}},
    shifts("TruncatedFileUntouched", {"cut.pan", "1", "2", "3"}, panFile().substr(0, 50), 1,
           "File 'cut.pan' is truncated or corrupt.\n", panFile().substr(0, 50)),
    shifts("CountBeyondTheFileUntouched", {"over.fin", "1", "2", "3"}, overCounted(), 1,
           "File 'over.fin' is truncated or corrupt.\n", overCounted()),
};

class ShiftTable : public ProgramTable {};

TEST_P(ShiftTable, Runs) { expectCase(GetParam()); }

// The cases run in the order of the table, each under the name in its first column.
INSTANTIATE_TEST_SUITE_P(Shift, ShiftTable, ::testing::ValuesIn(kCases), caseName);

}  // namespace
