// Program-level tests of zoshift.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/mount.h>
#include <unistd.h>

#include "scratch.h"
#include "tool_runner.h"
#include "track_bytes.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "Usage: zoshift <filename> <dx> <dy> <dz>\n\n"
    "Translates (moves) the contents of Instance/AI Node/Pos Node files.\n"
    "<dx>,<dy>,<dz> are translation coordinates (floating point numbers).\n";

std::string finFile() {
    return finBytes({{"tree", {1, 2, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 'q'},
                     {"startpos", {-10, 0.5f, 100}, {0, 0, 0, 0, 0, 0, 1, 0, 0}}});
}
const std::vector<std::size_t> kFinPoints = {kFinRecordsAt + 24, kFinRecordsAt + 72 + 24};

std::string panFile() {
    return nodeHeaderBytes(2, "headerrest") + posNodeBytes({1, 2, 3}, 1) +
           posNodeBytes({-4, 0, 8}, 2);
}
const std::vector<std::size_t> kPanPoints = {kNodesAt, kNodesAt + 48};

std::string fanFile() {
    return nodeHeaderBytes(2, "0123456789") + aiNodeBytes({1, 2, 3}, {4, 5, 6}, 1) +
           aiNodeBytes({-1, -2, -3}, {0.25f, 0, 64}, 2);
}
const std::vector<std::size_t> kFanPoints = {kNodesAt + 40, kNodesAt + 56, kNodesAt + 76 + 40,
                                             kNodesAt + 76 + 56};

struct Case {
    const char* name;
    std::vector<std::string> args;  // the file comes first
    std::string before;             // the file's content, if it exists
    int status;
    std::string out;
    std::string err;
    std::string after;  // the file's content afterwards
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ShiftTable : public ::testing::TestWithParam<Case> {};

TEST_P(ShiftTable, Runs) {
    const Case& c = GetParam();
    ScratchDir dir;
    if (!c.before.empty()) writeBytes(dir.path() / c.args.at(0), c.before);
    const RunResult r = runTool("zoshift", c.args, dir.path());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    if (!c.before.empty()) {
        EXPECT_EQ(readBytes(dir.path() / c.args.at(0)), c.after);
        EXPECT_EQ(listFolder(dir.path()), c.args.at(0) + "\n");  // no temporary left
    } else {
        EXPECT_EQ(listFolder(dir.path()), "");
    }
}

std::string overCounted() {
    std::string bytes;
    putU32(bytes, 0xFFFFFFFFu);
    return bytes + placementBytes({"tree", {1, 2, 3}});
}

// The offset applied is (dx, -dz, dy): dx to X, dy to Z, dz reversed to Y.
const Case kCases[] = {
    {"PlacementsMove",
     {"track.fin", "1", "2", "3"},
     finFile(),
     0,
     "File 'track.fin' modified.\n",
     "",
     movePoints(finFile(), kFinPoints, {1, -3, 2})},
    {"PosNodesMoveInAnyCase",
     {"nodes.PAN", "0", "0", "10"},
     panFile(),
     0,
     "File 'nodes.PAN' modified.\n",
     "",
     movePoints(panFile(), kPanPoints, {0, -10, 0})},
    {"AiNodesMoveBothPoints",
     {"a.fan", "1.5abc", "-2", "0.25"},
     fanFile(),
     0,
     "File 'a.fan' modified.\n",
     "",
     movePoints(fanFile(), kFanPoints, {1.5f, -0.25f, -2})},
    {"NumbersFollowTheLeadingNumberRule",
     {"t.fin", " +4e1", "-.5", "1e-1x"},
     finFile(),
     0,
     "File 't.fin' modified.\n",
     "",
     movePoints(finFile(), kFinPoints, {40, -0.1f, -0.5f})},
    {"HexadecimalNumbersAndBareExponents",
     {"t.fin", "0x1p3", "0x.8", "1e+"},
     finFile(),
     0,
     "File 't.fin' modified.\n",
     "",
     movePoints(finFile(), kFinPoints, {8, -1, 0.5f})},
    {"HexPrefixWithoutDigitsUnreadable",
     {"a.fan", "1", " -0x", "3"},
     fanFile(),
     1,
     "Error: invalid translation vector.\n",
     "",
     fanFile()},
    {"WordCutShortUnreadable",
     {"a.pan", "1", "2", "infinit"},
     panFile(),
     1,
     "Error: invalid translation vector.\n",
     "",
     panFile()},
    {"ExtensionCheckedBeforeNumbers",
     {"a.txt", "x", "y", "z"},
     "text",
     1,
     "Error: File must be a FIN / FAN / PAN file\n",
     "",
     "text"},
    {"FirstNumberUnreadable",
     {"a.fan", "abc", "2", "3"},
     fanFile(),
     1,
     "Error: invalid translation vector.\n",
     "",
     fanFile()},
    {"LastNumberEmpty",
     {"a.fan", "1", "2", ""},
     fanFile(),
     1,
     "Error: invalid translation vector.\n",
     "",
     fanFile()},
    {"ThreeArguments", {"a.fin", "1", "2"}, finFile(), 1, kUsage, "", finFile()},
    {"FiveArguments", {"a.fin", "1", "2", "3", "4"}, finFile(), 1, kUsage, "", finFile()},
    {"MissingFile",
     {"none.fin", "1", "2", "3"},
     "",
     1,
     "",
     "Cant read file 'none.fin': No such file or directory\n",
     ""},
    {"TruncatedFileUntouched",
     {"cut.pan", "1", "2", "3"},
     panFile().substr(0, 50),
     1,
     "File 'cut.pan' is truncated or corrupt.\n",
     "",
     panFile().substr(0, 50)},
    {"CountBeyondTheFileUntouched",
     {"over.fin", "1", "2", "3"},
     overCounted(),
     1,
     "File 'over.fin' is truncated or corrupt.\n",
     "",
     overCounted()},
};

INSTANTIATE_TEST_SUITE_P(Shift, ShiftTable, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Shift, NoArgumentsShowsUsage) {
    const RunResult r = runTool("zoshift", {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kUsage);
}

// The file lies on a filesystem with room for it but not for its new copy:
// the save fails and the file stays as it was, with no temporary beside it.
TEST(Shift, FullDiskLeavesTheFileIntact) {
    if (toolsRunUnderPrefix()) GTEST_SKIP() << "needs a Linux tmpfs; not under a command prefix";
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    ScratchDir dir;
    const fs::path mountPoint = dir.path() / "small";
    fs::create_directory(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    struct Unmount {
        fs::path path;
        ~Unmount() { ::umount(path.c_str()); }
    } unmount{mountPoint};

    std::vector<PlacementSpec> records(600);  // about 43 kB
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i].position = {static_cast<float>(i), 0, 0};
    const std::string original = finBytes(records);
    const fs::path target = mountPoint / "big.fin";
    writeBytes(target, original);

    const RunResult r = runTool("zoshift", {target.string(), "1", "2", "3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Cant write file '" + target.string() + "': No space left on device\n");
    EXPECT_EQ(readBytes(target), original);
    EXPECT_EQ(listFolder(mountPoint), "big.fin\n");
}

}  // namespace
