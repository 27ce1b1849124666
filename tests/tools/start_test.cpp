// Program-level tests of zostart.
#include <gtest/gtest.h>

#include "program_case.h"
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

// A run on one file, which zostart must leave as it is.
ProgramCase listing(const char* name, const std::string& file, const std::string& bytes, int status,
                    const std::string& out) {
    return {name, "zostart", {file}, {{file, bytes}}, status, out, "", {{file, bytes}}};
}

// Every row of the listing table is one record of a single file, with
// trailing bytes after them.
ProgramCase everyRecordInFileOrder() {
    std::vector<PlacementSpec> records;
    std::string expected;
    for (const auto& row : listingTable()) {
        records.push_back(row.record);
        expected += row.lines;
    }
    return listing("ListsEveryRecordInFileOrder", "track.fin", finBytes(records) + "trailing bytes",
                   0, expected);
}

std::string overCounted() {
    std::string bytes;
    putU32(bytes, 0xFFFFFFFFu);
    return bytes + placementBytes(placed("tree", {1, 2, 3}));
}

// Names holding bytes a terminal takes as commands: retitle its window, clear
// it, ring, and bytes outside ASCII.
const std::vector<PlacementSpec> kControlNames = {
    placed("\x1b]0;owned\x07", {1, 2, 3}),
    placed("\x1b[2J", {0, 0, 0}),
    placed("a\\b\t\r\n", {0, 0, 0}),
    placed("\x01\x7f\x9b\xe9", {0, 0, 0}),
    placed("abc", {0, 0, 0}),
};

const ProgramCase kListings[] = {
    everyRecordInFileOrder(),
    // Read by a script from a pipe or a file, the names are their bytes.
    listing("ControlCharactersAsStoredWhenNotATerminal", "c.fin", finBytes(kControlNames), 0,
            "\x1b]0;owned\x07.prm at X 1, Y 2, Z 3\n"
            "    \x1b[2J.prm at X 0, Y 0, Z 0\n"
            "  a\\b\t\r\n.prm at X 0, Y 0, Z 0\n"
            "    \x01\x7f\x9b\xe9.prm at X 0, Y 0, Z 0\n"
            "     abc.prm at X 0, Y 0, Z 0\n"),
    listing("StartInstanceAloneGivesFiveLines", "s.fin",
            finBytes({placed("startpos", {0, 0, 0}, 1, 0)}), 0,
            "-----------------\n"
            "Startpos instance:\n"
            "STARTPOS        0 0 0\n"
            "STARTROT        0.25\n"
            "-----------------\n"),
    listing("EmptyFileListsNothing", "TRACK.FIN", std::string(4, '\0'), 0, ""),
    listing("CountBeyondTheFileListsWhatIsThere", "over.fin", overCounted(), 1,
            "    tree.prm at X 1, Y 2, Z 3\nFile 'over.fin' is truncated or corrupt.\n"),
};

class StartListings : public ProgramTable {};

TEST_P(StartListings, Runs) { expectCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Start, StartListings, ::testing::ValuesIn(kListings), caseName);

// Shown on a terminal, the same names have every byte outside printable ASCII
// escaped, and the backslash; the columns line up as the escaped names give.
TEST(StartOnATerminal, ShowsControlCharactersEscaped) {
    if (toolsRunUnderPrefix()) GTEST_SKIP() << "the Windows programs see no pseudo-terminal";
    const ScratchDir dir;
    const std::string bytes = finBytes(kControlNames);
    writeBytes(dir.file("c.fin"), bytes);
    RunOptions options;
    options.cwd = dir.path();
    options.terminal = true;
    const RunResult run = runTool("zostart", {"c.fin"}, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "\\033]0;owned\\a.prm at X 1, Y 2, Z 3\n"
              " \\033[2J.prm at X 0, Y 0, Z 0\n"
              "a\\\\b\\t\\r\\n.prm at X 0, Y 0, Z 0\n"
              "\\001\\177\\233\\351.prm at X 0, Y 0, Z 0\n"
              "     abc.prm at X 0, Y 0, Z 0\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readBytes(dir.file("c.fin")), bytes);
}

// Only a.b.fin exists; the other names are refused before any open.
const Files kFiles = {{"a.b.fin", std::string(4, '\0')}};
const std::string kNoFinName = "Error: Argument must be a .fin file's name.\n";

const ProgramCase kArguments[] = {
    {"NoArguments", "zostart", {}, kFiles, 1, kUsage, "", kFiles},
    {"TwoArguments", "zostart", {"a.b.fin", "b.fin"}, kFiles, 1, kUsage, "", kFiles},
    {"DottedName", "zostart", {"a.b.fin"}, kFiles, 0, "", "", kFiles},
    {"ExtensionAfterFin", "zostart", {"track.fin.bak"}, kFiles, 1, kNoFinName, "", kFiles},
    {"NoExtension", "zostart", {"track"}, kFiles, 1, kNoFinName, "", kFiles},
    {"MissingFile",
     "zostart",
     {"none.fin"},
     kFiles,
     1,
     "",
     "Cannot open fin file: No such file or directory\n",
     kFiles},
};

class StartArguments : public ProgramTable {};

TEST_P(StartArguments, Runs) { expectCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Start, StartArguments, ::testing::ValuesIn(kArguments), caseName);

// The complete records are listed, then the file is reported as cut short.
TEST(Start, EveryTruncatedLengthListsCompleteRecordsThenFails) {
    const std::vector<PlacementSpec> records = {placed("tree", {1, 2, 3}),
                                                placed("startpos", {4, 5, 6}, 1, 0)};
    const std::string lines[] = {"    tree.prm at X 1, Y 2, Z 3\n", startBlock("4 5 6", "0.25")};
    const std::string full = finBytes(records);
    for (std::size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        std::string expected;
        for (std::size_t i = 0; length >= 4 && i < (length - 4) / 72; ++i) expected += lines[i];
        expected += "File 'cut.fin' is truncated or corrupt.\n";
        expectCase(listing("Truncated", "cut.fin", full.substr(0, length), 1, expected));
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
    expectCase(listing("DirectionsBeyondOrdinaryFloats", "far.fin",
                       finBytes({placed("startpos", {1, 2, 3}, nanX, z),
                                 placed("startpos", {4, 5, 6}, longX, longZ)}),
                       0, startBlock("1 2 3", "") + startBlock("4 5 6", "0.66")));
}

}  // namespace
