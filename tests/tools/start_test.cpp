// Program-level tests of zostart.
#include <gtest/gtest.h>

#include "scratch.h"
#include "tool_runner.h"
#include "track_bytes.h"

using namespace testsupport;

namespace {

const char kUsage[] =
    "Usage: zostart <filename>\n\n"
    "Dumps out contents of .fin files.\n\n"
    "Looks for usage of the startpos.prm instance, and prints the values\n"
    "for a track's start position. (See readme.txt for details)\n";

const char kRule[] = "-----------------\n";

// A record whose pointing direction (the rotation's third row) is (a, up, b).
PlacementSpec placed(const std::string& name, Point position, float a = 0, float b = 1,
                     float up = 0) {
    PlacementSpec r{name, position, {}};
    r.rotation = {11, 12, 13, 21, 22, 23, a, up, b};
    return r;
}

std::string startBlock(const std::string& position, const std::string& rotation) {
    std::string out = std::string(kRule) + "Startpos instance:\nSTARTPOS        " + position + "\n";
    out += rotation.empty() ? "(rotation unknown: Instance points up- or downwards!)\n"
                            : "STARTROT        " + rotation + "\n";
    return out + kRule;
}

struct Row {
    PlacementSpec record;
    std::string lines;
};

// Every row is one record of a single file; the whole listing is compared.
const std::vector<Row>& listingTable() {
    static const std::vector<Row> rows = {
        {placed("tree", {1, 2, 3}), "    tree.prm at X 1, Y 2, Z 3\n"},
        {placed("startpos2", {0.5f, 1e6f, 0.1f}), "startpos2.prm at X 0.5, Y 1e+06, Z 0.1\n"},
        {placed("start", {-1.25f, 0, 123456789.0f}),
         "   start.prm at X -1.25, Y 0, Z 1.23457e+08\n"},
        {placed("eightchr", {0, -0.0f, 7}), "eightchr.prm at X 0, Y -0, Z 7\n"},
        {placed(std::string(24, 'L'), {1, 1, 1}), std::string(24, 'L') + ".prm at X 1, Y 1, Z 1\n"},
        {[] {
             auto r = placed("oak", {9, 8, 7});
             r.namePadding = 'Z';
             return r;
         }(),
         "     oak.prm at X 9, Y 8, Z 7\n"},
        // The start instance, whatever the letter case; the vertical entry of
        // the direction is never read.
        {placed("StartPos", {1, 2, 3}, 0, 1, 100), startBlock("1 2 3", "0.00")},
        {placed("STARTPOS", {-4.5f, 0, 1e-5f}, 1, 0), startBlock("-4.5 0 1e-05", "0.25")},
        {placed("startpos", {0, 0, 0}, 0, -1), startBlock("0 0 0", "0.50")},
        {placed("startpos", {0, 0, 0}, -1, 0), startBlock("0 0 0", "0.75")},
        {placed("startpos", {0, 0, 0}, 3, 4), startBlock("0 0 0", "0.10")},
        {placed("startpos", {0, 0, 0}, -3, -4), startBlock("0 0 0", "0.60")},
        {placed("startpos", {0, 0, 0}, -0.01f, 1), startBlock("0 0 0", "1.00")},
        {placed("startpos", {0, 0, 0}, 0.05f, 0.05f, 1), startBlock("0 0 0", "")},
        {placed("startpos", {0, 0, 0}, 0, 0.09f, -1), startBlock("0 0 0", "")},
        {placed("startpos", {0, 0, 0}, 0, 0, 1), startBlock("0 0 0", "")},
        {placed("startpos", {0, 0, 0}, 0, 0.1f), startBlock("0 0 0", "0.00")},
    };
    return rows;
}

RunResult startOn(const std::string& name, const std::string& bytes) {
    ScratchDir dir;
    writeBytes(dir.path() / name, bytes);
    RunResult r = runTool("zostart", {name}, dir.path());
    EXPECT_EQ(readBytes(dir.path() / name), bytes) << "zostart must not change the file";
    return r;
}

TEST(Start, ListsEveryRecordInFileOrder) {
    std::vector<PlacementSpec> records;
    std::string expected;
    for (const auto& row : listingTable()) {
        records.push_back(row.record);
        expected += row.lines;
    }
    const RunResult r = startOn("track.fin", finBytes(records) + "trailing bytes");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected);
}

TEST(Start, StartInstanceAloneGivesFiveLines) {
    const RunResult r = startOn("s.fin", finBytes({placed("startpos", {0, 0, 0}, 1, 0)}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "-----------------\n"
              "Startpos instance:\n"
              "STARTPOS        0 0 0\n"
              "STARTROT        0.25\n"
              "-----------------\n");
}

TEST(Start, EmptyFileListsNothing) {
    const RunResult r = startOn("TRACK.FIN", std::string(4, '\0'));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
}

TEST(Start, ArgumentsAndNames) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{}, 1, kUsage, ""},
        {{"a.fin", "b.fin"}, 1, kUsage, ""},
        {{"a.b.fin"}, 0, "", ""},
        {{"track.fin.bak"}, 1, "Error: Argument must be a .fin file's name.\n", ""},
        {{"track"}, 1, "Error: Argument must be a .fin file's name.\n", ""},
        {{"none.fin"}, 1, "", "Cannot open fin file: No such file or directory\n"},
    };
    ScratchDir dir;
    // Only a.b.fin exists; the other names are refused before any open.
    writeBytes(dir.path() / "a.b.fin", std::string(4, '\0'));
    for (const auto& c : cases) {
        const RunResult r = runTool("zostart", c.args, dir.path());
        const std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.status, c.status) << label;
        EXPECT_EQ(r.out, c.out) << label;
        EXPECT_EQ(r.err, c.err) << label;
    }
}

// The complete records are listed, then the file is reported as cut short.
TEST(Start, EveryTruncatedLengthListsCompleteRecordsThenFails) {
    const std::vector<PlacementSpec> records = {placed("tree", {1, 2, 3}),
                                                placed("startpos", {4, 5, 6}, 1, 0)};
    const std::string lines[] = {"    tree.prm at X 1, Y 2, Z 3\n", startBlock("4 5 6", "0.25")};
    const std::string full = finBytes(records);
    ScratchDir dir;
    for (std::size_t length = 0; length < full.size(); ++length) {
        writeBytes(dir.path() / "cut.fin", full.substr(0, length));
        const RunResult r = runTool("zostart", {"cut.fin"}, dir.path());
        std::string expected;
        for (std::size_t i = 0; length >= 4 && i < (length - 4) / 72; ++i) expected += lines[i];
        expected += "File 'cut.fin' is truncated or corrupt.\n";
        EXPECT_EQ(r.status, 1) << "length " << length;
        EXPECT_EQ(r.out, expected) << "length " << length;
        EXPECT_EQ(r.err, "") << "length " << length;
    }
}

// Directions kept from fuzzing: one with a NaN part, one too long for its
// length to be a float. Neither may print a heading that is not one.
TEST(Start, DirectionsBeyondOrdinaryFloats) {
    const auto direction = [](const std::string& name) {
        const std::string bytes = readBytes(std::string(ZO_FIXTURES) + "/start_rotation/" + name);
        return std::pair{getF32(bytes, 0), getF32(bytes, 4)};
    };
    const auto [nanX, z] = direction("nan-x.bin");
    const auto [longX, longZ] = direction("beyond-float-range.bin");
    const RunResult r = startOn("far.fin", finBytes({placed("startpos", {1, 2, 3}, nanX, z),
                                                     placed("startpos", {4, 5, 6}, longX, longZ)}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, startBlock("1 2 3", "") + startBlock("4 5 6", "0.66"));
    EXPECT_EQ(r.err, "");
}

TEST(Start, CountBeyondTheFileListsWhatIsThere) {
    std::string bytes;
    putU32(bytes, 0xFFFFFFFFu);
    bytes += placementBytes(placed("tree", {1, 2, 3}));
    const RunResult r = startOn("over.fin", bytes);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "    tree.prm at X 1, Y 2, Z 3\nFile 'over.fin' is truncated or corrupt.\n");
}

}  // namespace
