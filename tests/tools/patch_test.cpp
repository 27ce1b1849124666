// Program-level tests of zopatch.
#include <gtest/gtest.h>

#include "mesh_bytes.h"
#include "program_case.h"

using namespace testsupport;

namespace {

// Twenty polygons, quads and triangles in turn, each with its own flags,
// colours, corners, coordinates and extra values, so that a write to the
// wrong field or polygon shows in the bytes. Polygon n (from 1) has sheet
// 20 + n unless `textures` says otherwise.
std::vector<PolygonSpec> box(const std::vector<std::int16_t>& textures) {
    // The length of `textures` sets the number of polygons, so each list of sheets in the tables
    // below needs 20 entries to describe the same mesh.
    std::vector<PolygonSpec> polygons;
    for (std::size_t i = 0; i < textures.size(); ++i) {
        PolygonSpec p;
        const auto n = static_cast<std::uint16_t>(i);
        // The lowest bit marks even i, the middle part cycles through 0, 0x0100 and 0x0200, and
        // 0x8000 is set throughout. So i = 4 gives 0x8101 and i = 5 gives 0x8200; the pattern
        // repeats after six polygons.
        p.flags = static_cast<std::uint16_t>((i % 2 == 0 ? 0x0001 : 0) | 0x0100 * (i % 3) | 0x8000);
        p.texture = textures[i];
        for (int k = 0; k < 4; ++k) {
            p.vertexIndex[k] = static_cast<std::uint16_t>(n * 4 + k);
            p.color[k] = 0x01020304u * (n + 1) + static_cast<std::uint32_t>(k);
        }
        for (int k = 0; k < 8; ++k)
            p.uv[k] = 0.01f * static_cast<float>(i) + 0.1f * static_cast<float>(k);
        p.extraValue = 0xE0000000u + n;
        // Runs from -3 to 16, so negative values, zero and positive values all have to survive the
        // rewrite.
        p.surfaceType = static_cast<std::int32_t>(i) - 3;
        polygons.push_back(p);
    }
    return polygons;
}

// Sheets 21 to 40, clear of the 0 to 9 that the program hands out, so a polygon left alone can't
// pass for a numbered one.
std::vector<std::int16_t> loadedSheets() {
    std::vector<std::int16_t> t;
    for (std::int16_t n = 1; n <= 20; ++n) t.push_back(static_cast<std::int16_t>(20 + n));
    return t;
}

const std::string kSuccess = "File 'box.prm' modified.\n";

// A run on `file` that must leave every polygon with the texture of `sheets`.
ProgramCase numbers(const char* name, std::vector<std::string> args, const std::string& out,
                    const std::vector<std::int16_t>& sheets) {
    // Copied before `args` is moved from: a braced list is evaluated left to right, so the file
    // lists further down can no longer rely on `args`. at() throws if a row names no file.
    const std::string file = args.at(0);
    return {name,
            "zopatch",
            std::move(args),
            {{file, prmBytes(box(loadedSheets()), 2)}},
            0,
            out,
            "",
            {{file, prmBytes(box(sheets), 2)}}};
}

// Changes polygons 5, 8 and 11, all inside the range 3 to 14 of the row that uses it. Had they
// been textured, they would have become 2, 5 and 8.
std::vector<std::int16_t> withUntextured(std::vector<std::int16_t> sheets) {
    sheets[4] = -1;
    sheets[7] = -2;
    sheets[10] = -7;
    return sheets;
}

// A textured polygon p within the range gets sheet (p - first) % 10; the others keep theirs. With
// 3 to 14, polygon 12 gets 9, and 13 and 14 start again at 0 and 1. A last number past the mesh is
// no error: with 3 to 1000 the numbering ends at polygon 20, which gets 17 % 10 = 7. Numbers are
// read from the front of the argument, so "13abc" counts as 13 and "  +12" as 12.
const ProgramCase kRanges[] = {
    {"NumbersRangeThroughTenSheets",
     "zopatch",
     {"box.prm", "3", "14"},
     {{"box.prm", prmBytes(box(loadedSheets()), 9)}},
     0,
     kSuccess,
     "",
     {{"box.prm",
       prmBytes(box({21, 22, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 35, 36, 37, 38, 39, 40}), 9)}}},
    // Solid, invisible and other negative values stay, and the polygons after
    // them are numbered by position, not by how many were changed. The
    // intermediate form comes back intermediate with its extra values.
    {"UntexturedPolygonsKeepTheirValueAndTheirPlace",
     "zopatch",
     {"box.i-p", "3", "14"},
     {{"box.i-p", ipBytes(box(withUntextured(loadedSheets())), 3)}},
     0,
     "File 'box.i-p' modified.\n",
     "",
     {{"box.i-p",
       ipBytes(box({21, 22, 0, 1, -1, 3, 4, -2, 6, 7, -7, 9, 0, 1, 35, 36, 37, 38, 39, 40}), 3)}}},
    numbers("SinglePolygon", {"box.prm", "5", "5"}, kSuccess,
            {21, 22, 23, 24, 0, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40}),
    numbers("LastBeyondTheMeshStopsAtItsEnd", {"box.prm", "3", "1000"}, kSuccess,
            {21, 22, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7}),
    numbers("WholeMesh", {"box.prm", "1", "20"}, kSuccess,
            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
    numbers("LastPolygonOnly", {"box.prm", "20", "99999999999"}, kSuccess,
            {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 0}),
    numbers("LeadingBlanksSignAndTrailingText", {"box.prm", "  +12", "13abc"}, kSuccess,
            {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 0, 1, 34, 35, 36, 37, 38, 39, 40}),
    numbers("UpperCaseExtension", {"BOX.PRM", "1", "1"}, "File 'BOX.PRM' modified.\n",
            {0, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40}),
};

// Each table needs a fixture class of its own: an instantiation feeds its rows to every TEST_P of
// the fixture, so a shared class would run both tests on both tables.
class PatchRanges : public ProgramTable {};

TEST_P(PatchRanges, NumbersOnlyTheRange) { expectCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Patch, PatchRanges, ::testing::ValuesIn(kRanges), caseName);

// box.prm has 20 polygons, empty.prm none, short.prm ends early; none.prm
// does not exist.
const std::string kFull = prmBytes(box(loadedSheets()), 2);
// Every refused run gets all four files. box.fin holds the same bytes as box.prm, so only its name
// can cause the refusal, and short.prm lacks nothing but the last byte.
const Files kFiles = {{"box.prm", kFull},
                      {"box.fin", kFull},
                      {"empty.prm", prmBytes({}, 0)},
                      {"short.prm", kFull.substr(0, kFull.size() - 1)}};

ProgramCase refused(const char* name, std::vector<std::string> args, const std::string& out,
                    const std::string& err) {
    return refusedCase(name, "zopatch", std::move(args), kFiles, out, err);
}

const std::string kUsage =
    "Usage: zopatch  <filename>  <first>  <last>\n\n"
    "Maps parts of instances to new texture sheets.\n\n"
    "(see readme.txt for details)\n";
const std::string kNotInstance = "Error: File must be an instance file\n";
const std::string kFirstNaN = "Error: <first> must be a number.\n";
const std::string kFirstLow = "Error: <first> must be at least 1\n";
const std::string kLastNaN = "Error: <last> must be a number.\n";
const std::string kLastLow = "Error: <last> must be at least 1\n";
const std::string kCantRead = "Cant read file: No such file or directory\n";

// The rows pin the order of the checks: argument count, file name, <first>, <last>, their order,
// reading the file, and last the start against the mesh size. {"box.fin", "x", "0"} breaks three
// rules and gets only the message about the name. Refusals go to standard output, except for a
// file that can't be opened.
const ProgramCase kRefused[] = {
    refused("NoArguments", {}, kUsage, ""),
    refused("TwoArguments", {"box.prm", "1"}, kUsage, ""),
    refused("FourArguments", {"box.prm", "1", "2", "3"}, kUsage, ""),
    refused("NotAMeshName", {"box.fin", "1", "1"}, kNotInstance, ""),
    refused("NameCheckedBeforeNumbers", {"box.fin", "x", "0"}, kNotInstance, ""),
    refused("FirstNotANumber", {"box.prm", "x", "5"}, kFirstNaN, ""),
    refused("FirstEmpty", {"box.prm", "", "5"}, kFirstNaN, ""),
    refused("FirstZero", {"box.prm", "0", "5"}, kFirstLow, ""),
    refused("FirstNegative", {"box.prm", "-2", "5"}, kFirstLow, ""),
    refused("FirstCheckedBeforeLast", {"box.prm", "0", "x"}, kFirstLow, ""),
    refused("LastNotANumber", {"box.prm", "1", "x"}, kLastNaN, ""),
    refused("LastZero", {"box.prm", "1", "0"}, kLastLow, ""),
    refused("LastNegative", {"box.prm", "1", "-5"}, kLastLow, ""),
    refused("FirstAfterLast", {"box.prm", "7", "3"},
            "Error: 7 is larger than 3. Go get some sleep.\n", ""),
    refused("SaturatedFirstAfterLast", {"box.prm", "99999999999", "5"},
            "Error: 2147483647 is larger than 5. Go get some sleep.\n", ""),
    refused("NumbersCheckedBeforeTheFileIsRead", {"none.prm", "7", "3"},
            "Error: 7 is larger than 3. Go get some sleep.\n", ""),
    refused("MissingFile", {"none.prm", "1", "2"}, "", kCantRead),
    refused("TruncatedFile", {"short.prm", "1", "2"}, "File 'short.prm' is truncated or corrupt.\n",
            ""),
    refused("StartBeyondTheMesh", {"box.prm", "21", "30"},
            "Error: 'box.prm' has only 20 polygons. How should I start with #21?\n", ""),
    refused("EmptyMeshRefusesEveryRange", {"empty.prm", "1", "1"},
            "Error: 'empty.prm' has only 0 polygons. How should I start with #1?\n", ""),
};

class PatchRefused : public ProgramTable {};

TEST_P(PatchRefused, LeavesTheFileUntouched) { expectCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Patch, PatchRefused, ::testing::ValuesIn(kRefused), caseName);

}  // namespace
