// Program-level tests of hostile command lines, for every program: empty
// names and arguments, names of thousands of characters through nested
// folders and names beyond what the system takes, names holding '%', blanks,
// quotes and bytes outside ASCII (always printed literally), numbers far
// beyond 32 bits, and "nan" and "inf" wherever a number is read. One row per
// case; every row checks status, both output streams and every file
// afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "mesh_bytes.h"
#include "program_case.h"
#include "scratch.h"
#include "slogan_texts.h"
#include "tool_runner.h"
#include "track_bytes.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// A relative name of exactly `length` characters ending in `leaf`, through
// nested folders whose names are 200 characters each (within the length a
// single directory entry may have).
std::string deepName(std::size_t length, const std::string& leaf) {
    // The length must be at least that of the leaf, or the unsigned subtraction further down
    // wraps. For 4000 and "car.prm" the loop adds 19 folders of 201 characters, 3819 in all. That
    // leaves 4000 - 3819 - 7 = 174, filled by 173 times 'z' and a slash, and the leaf completes
    // the 4000.
    std::string name;
    // A level costs 201 characters, its slash included, and is added only if the leaf still fits
    // behind it. Each level takes the next letter: 4000 characters end at 's' and 5000 at 'x', so
    // neither reaches the 'z' of the last folder.
    for (char letter = 'a'; name.size() + 201 + leaf.size() <= length; ++letter) {
        name += std::string(200, letter) + "/";
    }
    // The folder level that takes up the remainder.
    const std::size_t rest = length - name.size() - leaf.size();
    // The loop stops once fewer than 201 characters are left over, so this folder's name has at
    // most 199 and keeps within the limit for one entry. With no remainder the leaf follows the
    // last full level directly.
    if (rest > 0) name += std::string(rest - 1, 'z') + "/";
    return name + leaf;
}

// Replaces the last '.'-extension of `name`.
std::string withExtension(const std::string& name, const std::string& extension) {
    // The + 1 keeps the dot: for "car.prm" rfind gives 3, substr keeps "car." and the new
    // extension follows. In a name without a dot, npos + 1 is 0 and the result is the bare
    // extension, so callers pass names that have one.
    return name.substr(0, name.rfind('.') + 1) + extension;
}

// kPrm and kIp hold the same single polygon in the two file forms. That lets the zoexpand rows
// expect kIp from kPrm, and the zocompact rows kPrm from kIp.
const std::string kPrm = prmBytes({PolygonSpec{}}, 3);
const std::string kIp = ipBytes({PolygonSpec{}}, 3);

// 4000 characters stay below the 4096 bytes Linux allows for a path, and no folder in it exceeds
// 200, so these names have to work and not merely fail politely.
const std::string kDeepPrm = deepName(4000, "car.prm");
const std::string kDeepIp = deepName(4000, "car.i-p");
// "new.prm" and "car.i-p" both have 7 characters, so deepName builds the same folders for both. A
// leaf of another length would change the run of 'z' and put the file in a different folder.
const std::string kDeepOtherPrm = deepName(4000, "new.prm");  // beside kDeepIp
// The longer leaf of 9 characters shortens the last folder to 171 times 'z', so the whole name
// still has exactly 4000 characters.
const std::string kDeepFin = deepName(4000, "track.fin");
const std::string kDeepFan = deepName(4000, "track.fan");
// Beyond the length of a whole path the system accepts.
const std::string kOverlongPrm = deepName(5000, "car.prm");
// Serves both as an input that cannot be opened and as an output that cannot be created. Its
// folders have at most 200 characters each, so only the length of the whole path is at fault.
const std::string kOverlongIp = deepName(5000, "car.i-p");
// One name longer than a directory entry may be.
const std::string kWidePrm = std::string(300, 'w') + ".prm";
// With its extension the name has 304 characters, above the usual limit of 255 for one entry,
// while the path as a whole is short. This separates the limit on an entry from the limit on a
// path.
const std::string kWideIp = std::string(300, 'w') + ".i-p";
// The longest name a directory entry may have.
const std::string kLongestPrm = std::string(251, 'l') + ".prm";
// 251 letters and the 4 characters of either extension make 255. Because both extensions are
// equally long, the output name derived from the longest input sits exactly at the limit too.
const std::string kLongestIp = std::string(251, 'l') + ".i-p";
// Characters a format or a shell could take for its own, all of which a
// file name may hold on every system.
const std::string kOddPrm = "100%s %n%d 'q' $HOME;&`x` \xC3\xA9.prm";
// The related names are derived from one original, as the programs derive an output name from the
// input. The original has a single dot, before its extension, so the text ahead of it carries over
// whole.
const std::string kOddIp = withExtension(kOddPrm, "i-p");
const std::string kOddTxt = withExtension(kOddPrm, "txt");
const std::string kOddFin = withExtension(kOddPrm, "fin");
const std::string kOddPan = withExtension(kOddPrm, "pan");
// Characters only some systems take in a name: a double quote, a control
// character, a byte that is no UTF-8.
const std::string kUnportablePrm = "100%s \"dq\" \xC3\xA9\xFF\x01.prm";
// Rows using these names carry kNotAWindowsName as their last field, unlike the rows with kOddPrm,
// which are expected to hold on Windows as well.
const std::string kUnportableIp = withExtension(kUnportablePrm, "i-p");
const std::string kUnportableTxt = withExtension(kUnportablePrm, "txt");

// Why a row cannot hold for the Windows programs (run under a prefix).
const char kPathLimit[] = "Windows takes at most 260 characters in a path";
// Used as the last field of rows such as ExpandTooWideInput, which expect the exact wording "File
// name too long".
const char kTooLongReport[] =
    "the Windows C runtime reports a name the system cannot take as a missing file, not as too "
    "long";
const char kNotAWindowsName[] =
    "a Windows name holds no '\"' and no control character, and the UTF-8 code page passes no byte "
    "that is "
    "no UTF-8";

// The mesh of the rows that change one: a textured quad on sheet F (5) and a
// solid triangle.
std::vector<PolygonSpec> meshPolygons() {
    // The order matters, because the expected results below address the quad as p[0] and the
    // triangle as p[1]. Bit 0 of the flags makes a polygon a quad with four corners in use.
    PolygonSpec quad;
    quad.flags = 0x0001;
    quad.texture = 5;
    // Both polygons start at 9, a surface type none of the zoground rows asks for, so a program
    // that leaves one of them alone is noticed.
    quad.surfaceType = 9;
    PolygonSpec triangle;
    triangle.texture = -1;
    triangle.surfaceType = 9;
    return {quad, triangle};
}

// The mesh's polygons after `change`.
template <class Change>
std::vector<PolygonSpec> changed(Change change) {
    // Each call starts from a fresh mesh, so one expected result never carries over the change
    // made for another. The change edits the vector in place and its return value is not used.
    std::vector<PolygonSpec> polygons = meshPolygons();
    change(polygons);
    return polygons;
}
// This and ip() below fix the second argument at 3, so files before and after a run differ only
// through their polygons.
std::string prm(const std::vector<PolygonSpec>& polygons) { return prmBytes(polygons, 3); }
std::string ip(const std::vector<PolygonSpec>& polygons) { return ipBytes(polygons, 3); }

// The starting files of the rows that modify a mesh. Refused rows also list them as the files
// afterwards, which proves that nothing was written.
const std::string kMeshPrm = prm(meshPolygons());
const std::string kMeshIp = ip(meshPolygons());
// The quad moved to sheet B (1) by zoskin, or numbered sheet 0 by zopatch.
const std::string kSkinnedPrm = prm(changed([](auto& p) { p[0].texture = 1; }));
// The rows patch from 1 to 2 or beyond, which covers both polygons, yet only the textured quad
// changes: the triangle has texture -1 and must keep it. The first number patched becomes sheet 0.
const std::string kPatchedPrm = prm(changed([](auto& p) { p[0].texture = 0; }));
// The solid triangle's three corners given red, green and blue in `rgb`.
std::string tintedPrm(std::uint32_t rgb) {
    // Only p[1] changes, because the quad is textured and zotint is expected to leave it as it
    // was.
    return prm(changed([rgb](auto& p) {
        // The mask keeps the top byte of each colour and replaces the lower three. Red is the
        // highest of these, so the arguments 1 2 3 give 0x010203. The arguments 99999999999,
        // 4294967296 and 0 are cut to 255, 255 and 0, which gives 0xFFFF00. The fourth colour
        // stays, as a triangle has no fourth corner.
        for (int k = 0; k < 3; ++k) p[1].color[k] = (p[1].color[k] & 0xFF000000u) | rgb;
    }));
}
// Every polygon transparent at `level`.
std::string fadedIp(std::uint32_t level) {
    // Unlike a tint, a fade reaches textured and solid polygons alike.
    return ip(changed([level](auto& p) {
        for (auto& polygon : p) {
            // Marks the polygon as transparent and keeps its other flags, so the quad goes from
            // 0x0001 to 0x0005 and is still a quad in the test that follows.
            polygon.flags |= 0x0004;
            const int corners = (polygon.flags & 0x0001) ? 4 : 3;
            // The level replaces the top byte and the three colour bytes stay, so 128 becomes 0x80
            // in front of the old colour. A level must fit in 8 bits, since higher bits would be
            // shifted out. The triangle's unused fourth colour is left alone.
            for (int k = 0; k < corners; ++k)
                polygon.color[k] = (polygon.color[k] & 0x00FFFFFFu) | (level << 24);
        }
    }));
}
// Every polygon of surface type `surface`.
std::string groundedIp(std::int32_t surface) {
    // The parameter spans the whole signed 32-bit range because the rows expect huge numbers to be
    // stored as the largest or smallest such value. For example, 4294967298 is stored as
    // 2147483647 and not as 2.
    return ip(changed([surface](auto& p) {
        for (auto& polygon : p) polygon.surfaceType = surface;
    }));
}
// What zoshow must leave behind: the first three corners of every polygon in three different
// colours and a quad's fourth corner in white, with the top byte of each colour untouched.
const std::string kShownPrm = prm(changed([](auto& p) {
    // Listed in corner order, so corner 0 is the reddish one, corner 1 the greenish and corner 2
    // the bluish. A program that mixed up the corners would fail the comparison.
    const std::uint32_t markers[3] = {0xFF4040, 0x40FF40, 0x4040FF};
    for (auto& polygon : p) {
        for (int k = 0; k < 3; ++k)
            polygon.color[k] = (polygon.color[k] & 0xFF000000u) | markers[k];
    }
    // Setting the lower 24 bits gives white and leaves the top byte alone. It applies to p[0]
    // only, as the triangle's fourth colour belongs to no corner and must keep its value.
    p[0].color[3] |= 0xFFFFFF;
}));

// Track files, with the offsets of every point a move changes.
const std::string kFin =
    finBytes({{"tree", {1, 2, 3}}, {"startpos", {-4, 0.5f, 8}, {0, 0, 0, 0, 0, 0, 1, 0, 0}}});
// Records are 72 bytes apart and the position lies 24 bytes into each, so these are the positions
// of "tree" and "startpos". The start position has to move along with the placed models.
const std::vector<std::size_t> kFinPoints = {kFinRecordsAt + 24, kFinRecordsAt + 72 + 24};
const std::string kPan =
    nodeHeaderBytes(2, "headerrest") + posNodeBytes({1, 2, 3}, 1) + posNodeBytes({-4, 0, 8}, 2);
// A position node takes 48 bytes and begins with its point, so the second point follows 48 bytes
// after the first.
const std::vector<std::size_t> kPanPoints = {kNodesAt, kNodesAt + 48};
const std::string kFan = nodeHeaderBytes(1, "0123456789") + aiNodeBytes({1, 2, 3}, {4, 5, 6}, 1);
// The one node holds two points, 40 and 56 bytes from its start, and both have to move. In all
// three kinds of track file the arguments 1 2 3 are expected to add 1, -3 and 2: the first stays
// x, the second becomes z, and the third counts upwards while y in the file points down.
const std::vector<std::size_t> kFanPoints = {kNodesAt + 40, kNodesAt + 56};
// A placement whose model name is all conversions.
const std::string kPercentFin = finBytes({{"%n%s%d", {1, 2, 3}}});

// What zostart prints for kFin. Model names are right-aligned to 8 characters, hence four blanks
// before "tree" and two before the six characters of "%n%s%d" in the row with that name. The start
// position comes last, in a block of its own; kPercentFin has none, so its listing ends after the
// model line.
const std::string kListing =
    "    tree.prm at X 1, Y 2, Z 3\n"
    "-----------------\n"
    "Startpos instance:\n"
    "STARTPOS        -4 0.5 8\n"
    "STARTROT        0.25\n"
    "-----------------\n";

const std::string kReport =
    "Number of polygons:         1\n"
    "Number of vertices:         3\n"
    "Texture references:         1xA\n"
    "Solid colored polygons:     0\n"
    "Transparent polygons:       0\n"
    "Env-mapping disabled polys: 0\n"
    "Double-sided polygons:      0\n"
    "Invisible polygons:         N/A\n"
    "Surface types:              N/A\n"
    "Non-solid polygons:         N/A\n";

// zocount prints this on standard output and ends with status 1. The name is inserted as it
// stands, so an empty one shows as two adjacent quotes.
std::string noInstance(const std::string& name) {
    return "Error: File '" + name + "' is no instance. (Neither *.prm nor *.i-p)\n";
}
// The argument is the output's name, not the input's. When zoexpand gets no output name, this also
// checks the name it derived.
std::string expanded(const std::string& name) {
    return "Intermediate file '" + name + "' successfully created.\n";
}
// Shared by zocompact and by the zoimport rows that write a .prm file, which report success in the
// same words.
std::string compacted(const std::string& name) {
    return "Instance file '" + name + "' successfully created.\n";
}
// Shared by zopatch, zotint, zofade, zoground, zoshow and zoshift, which rewrite the file they
// were given. zoskin does so too but words its success differently, as skinned() below has it.
std::string modified(const std::string& name) { return "File '" + name + "' modified.\n"; }
std::string skinned(const std::string& name) {
    return "Instance file '" + name + "' successfully modified.\n";
}

// zoimport's input: a glTF model of one triangle whose positions are an
// accessor without data, all zero; and the model it becomes (the normal of
// a triangle of no area is glTF's up, the game's -y).
const std::string kGltf = R"({"asset": {"version": "2.0"}, "nodes": [{"mesh": 0}],)"
                          R"( "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],)"
                          R"( "accessors": [{"componentType": 5126, "count": 3, "type": "VEC3"}]})";
// Built by hand, field by field, because the rows compare the converted file byte for byte, down
// to the signs of its zeros.
std::string importedPrm() {
    PolygonSpec p;
    p.texture = -1;
    // The three corners share one position and one normal, so they are stored as a single vertex
    // and every index is 0.
    for (auto& index : p.vertexIndex) index = 0;
    // Corners without a colour of their own become opaque white. The loop also covers the fourth
    // entry, which has no corner in a triangle and is set back to 0 right after it.
    for (auto& color : p.color) color = 0xFFFFFFFF;
    p.color[3] = 0;
    for (auto& f : p.uv) f = 0;
    std::string out;
    // The two counts at the start of the file, both 1: a single polygon, and a single vertex for
    // its three equal corners.
    putU16(out, 1);
    putU16(out, 1);
    out += polygonBytes(p);
    // A position followed by a normal. Turning glTF's axes into the game's negates y and z, so the
    // zero position becomes 0, -0, -0 and the upward normal 0, 1, 0 becomes 0, -1, -0. The signs
    // matter because -0.0f differs from 0.0f in its stored bytes, which is what the rows compare.
    for (const float f : {0.0f, -0.0f, -0.0f, 0.0f, -1.0f, -0.0f}) putF32(out, f);
    return out;
}
// Expected from both kGltf and kGltfBesideOddBin: 36 zero bytes in a buffer describe the same
// triangle as an accessor without data.
const std::string kImportedPrm = importedPrm();
const std::string kOddGltf = "100%s %n%d 'q' $HOME;&`x` \xC3\xA9.gltf";
// zoimport puts the file name into its read errors, so all 5000 characters have to come back in
// the message, not just the reason.
const std::string kOverlongGltf = deepName(5000, "car.gltf");
// The same triangle with its positions in a buffer of that odd name beside
// it, named by a percent-encoded URI.
const std::string kOddBin = "100%s %n%d 'q' $HOME;&`x` \xC3\xA9.bin";
// Each %XX must be decoded exactly once: "%25n" stands for "%n", and "%C3%A9" for the two bytes of
// one UTF-8 letter. The result has to equal kOddBin, or the buffer is not found. The length of 36
// is three vertices of three 4-byte floats.
const std::string kGltfBesideOddBin =
    R"({"asset": {"version": "2.0"}, "nodes": [{"mesh": 0}],)"
    R"( "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],)"
    R"( "buffers": [{"uri": "100%25s%20%25n%25d%20%27q%27%20%24HOME%3B%26%60x%60%20%C3%A9.bin",)"
    R"( "byteLength": 36}], "bufferViews": [{"buffer": 0, "byteLength": 36}],)"
    R"( "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}]})";
// The names are checked before any file is read: the rows with an empty input supply no files and
// still expect this message rather than a missing file.
const std::string kWrongExportInput = "Error: Input file must be a .prm or .i-p file\n";
const std::string kWrongExportOutput = "Error: Output file must be a .gltf or .glb file\n";
// Import reverses the two roles of export, so the same extensions appear with input and output
// swapped.
const std::string kWrongImportInput = "Error: Input file must be a .gltf or .glb file\n";
const std::string kWrongImportOutput = "Error: Output file must be a .prm or .i-p file\n";

// Printed on standard error and without the file's name. zoimport and zoshift do name the file,
// and zostart words the failure differently, so their rows spell out the text themselves.
const std::string kMissing = "Cant read file: No such file or directory\n";
// Covers both ways a name can be too long, the whole path and a single entry. When an output
// fails, the message begins with "Cant write file" and includes the name, so those rows build
// their own.
const std::string kTooLong = "Cant read file: File name too long\n";
// Like the other messages about arguments, this belongs to standard output, whereas failures of
// the system to open a file go to standard error.
const std::string kNoInstanceFile = "Error: File must be an instance file\n";
const std::string kNoTrackFile = "Error: File must be a FIN / FAN / PAN file\n";
// Stands for an argument that is no number as well as for one that is not finite. "1e39" counts
// among the latter because it exceeds the largest float, about 3.4e38, while 99999999999999999999
// is accepted as 1e20.
const std::string kBadVector = "Error: invalid translation vector.\n";
// Also the answer to a bare number such as 18446744073709551616, which is taken as a file name
// with the wrong extension.
const std::string kNoFinName = "Error: Argument must be a .fin file's name.\n";

// A track of no placements.
const std::string kSceneFin = std::string(4, '\0');

// The fields are name, program, arguments, files before, exit status, standard output, standard
// error, files after and, for some rows, why the row cannot hold on Windows. The files afterwards
// must include the untouched inputs. caseName supplies the test names, which googletest requires
// to be unique and free of blanks and punctuation. Numbers beyond 32 bits are chosen so that
// wrapping would show: 4294967297 must be reported as 2147483647, where wrapping would give 1 and
// a successful patch. The constants used here have to be defined above the table, since they are
// built in order of definition.
const ProgramCase kCases[] = {
    // zoexpand, zocompact, zocount: empty names.
    {"ExpandEmptyInput",
     "zoexpand",
     {""},
     {},
     1,
     "Error: Input file must be a .prm file\n",
     "",
     {}},
    {"ExpandEmptyOutput",
     "zoexpand",
     {"car.prm", ""},
     {{"car.prm", kPrm}},
     1,
     "Error: Output file must be a .i-p file\n",
     "",
     {{"car.prm", kPrm}}},
    {"ExportEmptyInput", "zoexport", {"", "out.glb"}, {}, 1, kWrongExportInput, "", {}},
    {"ExportEmptyOutput",
     "zoexport",
     {"car.prm", ""},
     {{"car.prm", kPrm}},
     1,
     kWrongExportOutput,
     "",
     {{"car.prm", kPrm}}},
    {"ImportEmptyInput", "zoimport", {"", "out.prm"}, {}, 1, kWrongImportInput, "", {}},
    {"ImportEmptyOutput",
     "zoimport",
     {"car.gltf", ""},
     {{"car.gltf", kGltf}},
     1,
     kWrongImportOutput,
     "",
     {{"car.gltf", kGltf}}},
    {"ExportOddNameMissing", "zoexport", {kOddPrm, "out.glb"}, {}, 1, "", kMissing, {}},
    {"ImportOddNames",
     "zoimport",
     {kOddGltf, kOddPrm},
     {{kOddGltf, kGltf}},
     0,
     compacted(kOddPrm),
     "",
     {{kOddGltf, kGltf}, {kOddPrm, kImportedPrm}}},
    {"ImportOddNamesOfBuffer",
     "zoimport",
     {kOddGltf, "out.prm"},
     {{kOddGltf, kGltfBesideOddBin}, {kOddBin, std::string(36, '\0')}},
     0,
     compacted("out.prm"),
     "",
     {{kOddGltf, kGltfBesideOddBin}, {kOddBin, std::string(36, '\0')}, {"out.prm", kImportedPrm}}},
    {"ImportOddNameMissing",
     "zoimport",
     {kOddGltf, "out.i-p"},
     {},
     1,
     "",
     "Cant read file '" + kOddGltf + "': No such file or directory\n",
     {}},
    {"CompactEmptyInput",
     "zocompact",
     {"", "out.prm"},
     {},
     1,
     "Error: Input file must be a .i-p file\n",
     "",
     {}},
    {"CompactEmptyOutput",
     "zocompact",
     {"car.i-p", ""},
     {{"car.i-p", kIp}},
     1,
     "Error: Output file must be a .prm file\n",
     "",
     {{"car.i-p", kIp}}},
    {"CountEmptyName", "zocount", {""}, {}, 1, noInstance(""), "", {}},
    {"ExpandNameThatIsOnlyAnExtension",
     "zoexpand",
     {".prm"},
     {{".prm", kPrm}},
     0,
     expanded(".i-p"),
     "",
     {{".prm", kPrm}, {".i-p", kIp}}},

    // Long names through nested folders.
    {"ExpandDeepNameDerivesOutput",
     "zoexpand",
     {kDeepPrm},
     {{kDeepPrm, kPrm}},
     0,
     expanded(withExtension(kDeepPrm, "i-p")),
     "",
     {{kDeepPrm, kPrm}, {withExtension(kDeepPrm, "i-p"), kIp}},
     kPathLimit},
    {"CompactDeepNames",
     "zocompact",
     {kDeepIp, kDeepOtherPrm},
     {{kDeepIp, kIp}},
     0,
     compacted(kDeepOtherPrm),
     "",
     {{kDeepIp, kIp}, {kDeepOtherPrm, kPrm}},
     kPathLimit},
    {"CountDeepName",
     "zocount",
     {kDeepPrm},
     {{kDeepPrm, kPrm}},
     0,
     kReport,
     "",
     {{kDeepPrm, kPrm}}},
    {"ExpandOverlongInput", "zoexpand", {kOverlongPrm}, {}, 1, "", kTooLong, {}, kTooLongReport},
    {"ExportOverlongInput",
     "zoexport",
     {kOverlongPrm, "out.glb"},
     {},
     1,
     "",
     kTooLong,
     {},
     kTooLongReport},
    {"ImportOverlongInput",
     "zoimport",
     {kOverlongGltf, "out.prm"},
     {},
     1,
     "",
     "Cant read file '" + kOverlongGltf + "': File name too long\n",
     {},
     kTooLongReport},
    {"CompactOverlongInput", "zocompact", {kOverlongIp}, {}, 1, "", kTooLong, {}, kTooLongReport},
    {"CountOverlongName", "zocount", {kOverlongPrm}, {}, 1, "", kTooLong, {}, kTooLongReport},
    {"ExpandOverlongOutput",
     "zoexpand",
     {"car.prm", kOverlongIp},
     {{"car.prm", kPrm}},
     1,
     "",
     "Cant write file '" + kOverlongIp + "': File name too long\n",
     {{"car.prm", kPrm}}},
    {"ExpandTooWideInput", "zoexpand", {kWidePrm}, {}, 1, "", kTooLong, {}, kTooLongReport},
    {"ExpandTooWideOutput",
     "zoexpand",
     {"car.prm", kWideIp},
     {{"car.prm", kPrm}},
     1,
     "",
     "Cant write file '" + kWideIp + "': File name too long\n",
     {{"car.prm", kPrm}},
     kTooLongReport},
    {"ExpandLongestEntryNameDerivesOutput",
     "zoexpand",
     {kLongestPrm},
     {{kLongestPrm, kPrm}},
     0,
     expanded(kLongestIp),
     "",
     {{kLongestPrm, kPrm}, {kLongestIp, kIp}}},

    // Characters that formats and shells treat specially, printed literally.
    {"ExpandOddName",
     "zoexpand",
     {kOddPrm},
     {{kOddPrm, kPrm}},
     0,
     expanded(kOddIp),
     "",
     {{kOddPrm, kPrm}, {kOddIp, kIp}}},
    {"CompactOddName",
     "zocompact",
     {kOddIp},
     {{kOddIp, kIp}},
     0,
     compacted(kOddPrm),
     "",
     {{kOddIp, kIp}, {kOddPrm, kPrm}}},
    {"CountOddName", "zocount", {kOddPrm}, {{kOddPrm, kPrm}}, 0, kReport, "", {{kOddPrm, kPrm}}},
    {"CountOddNameWithoutMeshExtension",
     "zocount",
     {kOddTxt},
     {{kOddTxt, kPrm}},
     1,
     noInstance(kOddTxt),
     "",
     {{kOddTxt, kPrm}}},
    {"ExpandOddNameMissing", "zoexpand", {kOddPrm}, {}, 1, "", kMissing, {}},
    {"ExpandOddWrongOutput",
     "zoexpand",
     {kOddPrm, kOddTxt},
     {{kOddPrm, kPrm}},
     1,
     "Error: Output file must be a .i-p file\n",
     "",
     {{kOddPrm, kPrm}}},
    {"ExpandUnportableName",
     "zoexpand",
     {kUnportablePrm},
     {{kUnportablePrm, kPrm}},
     0,
     expanded(kUnportableIp),
     "",
     {{kUnportablePrm, kPrm}, {kUnportableIp, kIp}},
     kNotAWindowsName},
    {"CountUnportableNameWithoutMeshExtension",
     "zocount",
     {kUnportableTxt},
     {{kUnportableTxt, kPrm}},
     1,
     noInstance(kUnportableTxt),
     "",
     {{kUnportableTxt, kPrm}},
     kNotAWindowsName},
    {"ExpandUnportableNameMissing",
     "zoexpand",
     {kUnportablePrm},
     {},
     1,
     "",
     kMissing,
     {},
     kNotAWindowsName},

    // Numbers far beyond 32 bits, where a name is expected.
    {"CountHugeNumber",
     "zocount",
     {"18446744073709551616"},
     {},
     1,
     noInstance("18446744073709551616"),
     "",
     {}},
    {"ExpandHugeNegativeNumber",
     "zoexpand",
     {"-99999999999999999999999"},
     {},
     1,
     "Error: Input file must be a .prm file\n",
     "",
     {}},
    {"CompactHugeNumberNames",
     "zocompact",
     {"4294967296.i-p", "-4294967297.prm"},
     {{"4294967296.i-p", kIp}},
     0,
     compacted("-4294967297.prm"),
     "",
     {{"4294967296.i-p", kIp}, {"-4294967297.prm", kPrm}}},

    // zoskin. A specification is printed back as given, '%' and all.
    {"SkinEmptyName",
     "zoskin",
     {"", "f:*:*=b:*:*"},
     {},
     1,
     "Error: Name of a .prm or .i-p file expected, not ''\n",
     "",
     {}},
    {"SkinEmptySpecification",
     "zoskin",
     {"m.prm", ""},
     {{"m.prm", kMeshPrm}},
     1,
     "Error: Spec '' is malformatted, since it contains no '='\n",
     "",
     {{"m.prm", kMeshPrm}}},
    {"SkinSpecificationOfConversions",
     "zoskin",
     {"m.prm", "%s%n%d"},
     {{"m.prm", kMeshPrm}},
     1,
     "Error: Spec '%s%n%d' is malformatted, since it contains no '='\n",
     "",
     {{"m.prm", kMeshPrm}}},
    {"SkinOddNameRefused",
     "zoskin",
     {kOddTxt, "f:*:*=b:*:*"},
     {{kOddTxt, kMeshPrm}},
     1,
     "Error: Name of a .prm or .i-p file expected, not '" + kOddTxt + "'\n",
     "",
     {{kOddTxt, kMeshPrm}}},
    {"SkinOddName",
     "zoskin",
     {kOddPrm, "f:*:*=b:*:*"},
     {{kOddPrm, kMeshPrm}},
     0,
     skinned(kOddPrm),
     "",
     {{kOddPrm, kSkinnedPrm}}},
    {"SkinDeepName",
     "zoskin",
     {kDeepPrm, "f:*:*=b:*:*"},
     {{kDeepPrm, kMeshPrm}},
     0,
     skinned(kDeepPrm),
     "",
     {{kDeepPrm, kSkinnedPrm}},
     kPathLimit},
    // A corner far off the sheet is cut back to its edge, which leaves no
    // width; a size far beyond it is cut to the whole sheet. Neither wraps.
    {"SkinCornerBeyond32Bits",
     "zoskin",
     {"m.prm", "f:99999999999,0:*=b:*:*"},
     {{"m.prm", kMeshPrm}},
     1,
     "Error: 'f:99999999999,0:*' has a too small size\n",
     "",
     {{"m.prm", kMeshPrm}}},
    {"SkinSizeBeyond32Bits",
     "zoskin",
     {"m.prm", "f:0,0:4294967296x4294967296=b:*:*"},
     {{"m.prm", kMeshPrm}},
     0,
     skinned("m.prm"),
     "",
     {{"m.prm", kSkinnedPrm}}},

    // zoscene and zoplace: empty names, and an option's value of another kind.
    {"SceneEmptyTrack",
     "zoscene",
     {"", "o.glb"},
     {},
     1,
     "Error: Track file must be a .fin file\n",
     "",
     {}},
    {"SceneEmptyOutput",
     "zoscene",
     {"t.fin", ""},
     {{"t.fin", kSceneFin}},
     1,
     "Error: Output file must be a .glb, .gltf or .svg file\n",
     "",
     {{"t.fin", kSceneFin}}},
    {"SceneOddPosNodesName",
     "zoscene",
     {"t.fin", "o.glb", "--pos-nodes", kOddFin},
     {{"t.fin", kSceneFin}},
     1,
     "Error: File '" + kOddFin + "' is not Pos Node file (.pan).\n",
     "",
     {{"t.fin", kSceneFin}}},
    {"PlaceEmptyScene",
     "zoplace",
     {"", "t.fin"},
     {},
     1,
     "Error: Scene file must be a .gltf or .glb file\n",
     "",
     {}},
    {"PlaceEmptyTrack",
     "zoplace",
     {"s.glb", ""},
     {},
     1,
     "Error: Track file must be a .fin file\n",
     "",
     {}},

    // zolayout: its names, its specifications (zoskin's messages) and the picture's path.
    {"LayoutEmptyName",
     "zolayout",
     {"", "o.svg"},
     {},
     1,
     "Error: Name of a .prm or .i-p file expected, not ''\n",
     "",
     {}},
    {"LayoutEmptyPictureName",
     "zolayout",
     {"m.prm", ""},
     {{"m.prm", kMeshPrm}},
     1,
     "Error: Name of an .svg file expected, not ''\n",
     "",
     {{"m.prm", kMeshPrm}}},
    {"LayoutOddPictureNameRefused",
     "zolayout",
     {kOddPrm, kOddTxt},
     {{kOddPrm, kMeshPrm}},
     1,
     "Error: Name of an .svg file expected, not '" + kOddTxt + "'\n",
     "",
     {{kOddPrm, kMeshPrm}}},
    {"LayoutEmptySpecification",
     "zolayout",
     {"m.prm", "o.svg", ""},
     {{"m.prm", kMeshPrm}},
     1,
     "Error: Spec '' is malformatted, since it contains no '='\n",
     "",
     {{"m.prm", kMeshPrm}}},
    {"LayoutSpecificationOfConversions",
     "zolayout",
     {"m.prm", "o.svg", "%s%n%d"},
     {{"m.prm", kMeshPrm}},
     1,
     "Error: Spec '%s%n%d' is malformatted, since it contains no '='\n",
     "",
     {{"m.prm", kMeshPrm}}},
    {"LayoutCornerBeyond32Bits",
     "zolayout",
     {"m.prm", "o.svg", "f:99999999999,0:*=b:*:*"},
     {{"m.prm", kMeshPrm}},
     1,
     "Error: 'f:99999999999,0:*' has a too small size\n",
     "",
     {{"m.prm", kMeshPrm}}},
    {"LayoutOverlongModel",
     "zolayout",
     {kOverlongPrm, "o.svg"},
     {},
     1,
     "",
     kTooLong,
     {},
     kTooLongReport},
    {"LayoutOverlongPicture",
     "zolayout",
     {"m.prm", withExtension(kOverlongPrm, "svg")},
     {{"m.prm", kMeshPrm}},
     1,
     "",
     "Cant write file '" + withExtension(kOverlongPrm, "svg") + "': File name too long\n",
     {{"m.prm", kMeshPrm}}},
    {"LayoutTooWidePicture",
     "zolayout",
     {"m.prm", withExtension(kWidePrm, "svg")},
     {{"m.prm", kMeshPrm}},
     1,
     "",
     "Cant write file '" + withExtension(kWidePrm, "svg") + "': File name too long\n",
     {{"m.prm", kMeshPrm}},
     kTooLongReport},

    // zopatch.
    {"PatchEmptyName", "zopatch", {"", "1", "2"}, {}, 1, kNoInstanceFile, "", {}},
    {"PatchEmptyFirst",
     "zopatch",
     {"m.prm", "", "2"},
     {{"m.prm", kMeshPrm}},
     1,
     "Error: <first> must be a number.\n",
     "",
     {{"m.prm", kMeshPrm}}},
    {"PatchInfinityIsNoNumber",
     "zopatch",
     {"m.prm", "inf", "2"},
     {{"m.prm", kMeshPrm}},
     1,
     "Error: <first> must be a number.\n",
     "",
     {{"m.prm", kMeshPrm}}},
    {"PatchNanIsNoNumber",
     "zopatch",
     {"m.prm", "1", "nan"},
     {{"m.prm", kMeshPrm}},
     1,
     "Error: <last> must be a number.\n",
     "",
     {{"m.prm", kMeshPrm}}},
    {"PatchLastBeyond32BitsIsCut",
     "zopatch",
     {"m.prm", "1", "99999999999999999999"},
     {{"m.prm", kMeshPrm}},
     0,
     modified("m.prm"),
     "",
     {{"m.prm", kPatchedPrm}}},
    // 2^32 + 1 would be 1 if it wrapped.
    {"PatchFirstBeyond32Bits",
     "zopatch",
     {"m.prm", "4294967297", "4294967297"},
     {{"m.prm", kMeshPrm}},
     1,
     "Error: 'm.prm' has only 2 polygons. How should I start with #2147483647?\n",
     "",
     {{"m.prm", kMeshPrm}}},
    {"PatchLastFarBelowZero",
     "zopatch",
     {"m.prm", "1", "-99999999999"},
     {{"m.prm", kMeshPrm}},
     1,
     "Error: <last> must be at least 1\n",
     "",
     {{"m.prm", kMeshPrm}}},
    {"PatchOddName",
     "zopatch",
     {kOddPrm, "1", "2"},
     {{kOddPrm, kMeshPrm}},
     0,
     modified(kOddPrm),
     "",
     {{kOddPrm, kPatchedPrm}}},
    {"PatchOddNameInAMessageWithNumbers",
     "zopatch",
     {kOddPrm, "3", "4"},
     {{kOddPrm, kMeshPrm}},
     1,
     "Error: '" + kOddPrm + "' has only 2 polygons. How should I start with #3?\n",
     "",
     {{kOddPrm, kMeshPrm}}},
    {"PatchDeepName",
     "zopatch",
     {kDeepPrm, "1", "2"},
     {{kDeepPrm, kMeshPrm}},
     0,
     modified(kDeepPrm),
     "",
     {{kDeepPrm, kPatchedPrm}},
     kPathLimit},

    // zotint.
    {"TintEmptyName", "zotint", {"", "n", "1", "2", "3"}, {}, 1, kNoInstanceFile, "", {}},
    {"TintEmptyShade",
     "zotint",
     {"m.prm", "", "1", "2", "3"},
     {{"m.prm", kMeshPrm}},
     1,
     "Error: second argument must be 'y' or 'n'.\n",
     "",
     {{"m.prm", kMeshPrm}}},
    {"TintEmptyRed",
     "zotint",
     {"m.prm", "n", "", "2", "3"},
     {{"m.prm", kMeshPrm}},
     1,
     "Error: argument #3 (red must be a number.\n",
     "",
     {{"m.prm", kMeshPrm}}},
    {"TintNanIsNoNumber",
     "zotint",
     {"m.prm", "n", "1", "nan", "3"},
     {{"m.prm", kMeshPrm}},
     1,
     "Error: argument #4 (green must be a number.\n",
     "",
     {{"m.prm", kMeshPrm}}},
    {"TintInfinityIsNoNumber",
     "zotint",
     {"m.prm", "y", "1", "2", "inf"},
     {{"m.prm", kMeshPrm}},
     1,
     "Error: argument #5 (blue must be a number.\n",
     "",
     {{"m.prm", kMeshPrm}}},
    // 2^32 would be 0 if it wrapped.
    {"TintValuesBeyond32BitsAreFull",
     "zotint",
     {"m.prm", "n", "99999999999", "4294967296", "0"},
     {{"m.prm", kMeshPrm}},
     0,
     modified("m.prm"),
     "",
     {{"m.prm", tintedPrm(0xFFFF00)}}},
    {"TintValueFarBelowZero",
     "zotint",
     {"m.prm", "n", "-99999999999", "0", "0"},
     {{"m.prm", kMeshPrm}},
     1,
     "Error: Color values must be positive!\n",
     "",
     {{"m.prm", kMeshPrm}}},
    {"TintOddName",
     "zotint",
     {kOddPrm, "N", "1", "2", "3"},
     {{kOddPrm, kMeshPrm}},
     0,
     modified(kOddPrm),
     "",
     {{kOddPrm, tintedPrm(0x010203)}}},
    {"TintDeepName",
     "zotint",
     {kDeepPrm, "n", "1", "2", "3"},
     {{kDeepPrm, kMeshPrm}},
     0,
     modified(kDeepPrm),
     "",
     {{kDeepPrm, tintedPrm(0x010203)}},
     kPathLimit},

    // zofade: the file is read before the level.
    {"FadeEmptyName", "zofade", {"", "50"}, {}, 1, kNoInstanceFile, "", {}},
    {"FadeEmptyLevel",
     "zofade",
     {"m.i-p", ""},
     {{"m.i-p", kMeshIp}},
     1,
     "Error: Transparency must be a number.\n",
     "",
     {{"m.i-p", kMeshIp}}},
    {"FadeInfinityIsNoNumber",
     "zofade",
     {"m.i-p", "inf"},
     {{"m.i-p", kMeshIp}},
     1,
     "Error: Transparency must be a number.\n",
     "",
     {{"m.i-p", kMeshIp}}},
    // 2^32 and -(2^32 - 1) would be 0 and 1 if they wrapped.
    {"FadeLevelBeyond32Bits",
     "zofade",
     {"m.i-p", "4294967296"},
     {{"m.i-p", kMeshIp}},
     1,
     "Error: Transparency must be between 0 and 255.\n",
     "",
     {{"m.i-p", kMeshIp}}},
    {"FadeLevelFarBelowZero",
     "zofade",
     {"m.i-p", "-4294967295"},
     {{"m.i-p", kMeshIp}},
     1,
     "Error: Transparency must be between 0 and 255.\n",
     "",
     {{"m.i-p", kMeshIp}}},
    {"FadeOddName",
     "zofade",
     {kOddIp, "128"},
     {{kOddIp, kMeshIp}},
     0,
     modified(kOddIp),
     "",
     {{kOddIp, fadedIp(128)}}},
    {"FadeDeepName",
     "zofade",
     {kDeepIp, "128"},
     {{kDeepIp, kMeshIp}},
     0,
     modified(kDeepIp),
     "",
     {{kDeepIp, fadedIp(128)}},
     kPathLimit},

    // zoground: an argument that is no number is surface type 0.
    {"GroundEmptyName", "zoground", {"", "4"}, {}, 1, "Error: File must be a .i-p file\n", "", {}},
    {"GroundEmptySurfaceIsZero",
     "zoground",
     {"m.i-p", ""},
     {{"m.i-p", kMeshIp}},
     0,
     modified("m.i-p"),
     "",
     {{"m.i-p", groundedIp(0)}}},
    {"GroundNanIsZero",
     "zoground",
     {"m.i-p", "nan"},
     {{"m.i-p", kMeshIp}},
     0,
     modified("m.i-p"),
     "",
     {{"m.i-p", groundedIp(0)}}},
    // 2^32 + 2 would be 2 if it wrapped.
    {"GroundSurfaceBeyond32Bits",
     "zoground",
     {"m.i-p", "4294967298"},
     {{"m.i-p", kMeshIp}},
     0,
     modified("m.i-p"),
     "",
     {{"m.i-p", groundedIp(std::numeric_limits<std::int32_t>::max())}}},
    {"GroundSurfaceFarBelowZero",
     "zoground",
     {"m.i-p", "-99999999999"},
     {{"m.i-p", kMeshIp}},
     0,
     modified("m.i-p"),
     "",
     {{"m.i-p", groundedIp(std::numeric_limits<std::int32_t>::min())}}},
    {"GroundOddName",
     "zoground",
     {kOddIp, "3"},
     {{kOddIp, kMeshIp}},
     0,
     modified(kOddIp),
     "",
     {{kOddIp, groundedIp(3)}}},
    {"GroundDeepName",
     "zoground",
     {kDeepIp, "3"},
     {{kDeepIp, kMeshIp}},
     0,
     modified(kDeepIp),
     "",
     {{kDeepIp, groundedIp(3)}},
     kPathLimit},

    // zoshow.
    {"ShowEmptyName", "zoshow", {""}, {}, 1, kNoInstanceFile, "", {}},
    {"ShowOddName",
     "zoshow",
     {kOddPrm},
     {{kOddPrm, kMeshPrm}},
     0,
     modified(kOddPrm),
     "",
     {{kOddPrm, kShownPrm}}},
    {"ShowOddNameMissing", "zoshow", {kOddPrm}, {}, 1, "", kMissing, {}},
    {"ShowDeepName",
     "zoshow",
     {kDeepPrm},
     {{kDeepPrm, kMeshPrm}},
     0,
     modified(kDeepPrm),
     "",
     {{kDeepPrm, kShownPrm}},
     kPathLimit},

    // zoshift: "%f" reads far more than 32 bits as floats; an offset that is
    // not finite (nan, inf, beyond the float range) is refused, file untouched.
    {"ShiftEmptyName", "zoshift", {"", "1", "2", "3"}, {}, 1, kNoTrackFile, "", {}},
    {"ShiftEmptyNumber",
     "zoshift",
     {"t.fin", "1", "", "3"},
     {{"t.fin", kFin}},
     1,
     kBadVector,
     "",
     {{"t.fin", kFin}}},
    {"ShiftNumberBeyond32Bits",
     "zoshift",
     {"t.fin", "99999999999999999999", "0", "0"},
     {{"t.fin", kFin}},
     0,
     modified("t.fin"),
     "",
     {{"t.fin", movePoints(kFin, kFinPoints, {1e20f, 0, 0})}}},
    {"ShiftNumberBeyondFloatIsRefused",
     "zoshift",
     {"t.pan", "0", "0", "1e39"},
     {{"t.pan", kPan}},
     1,
     kBadVector,
     "",
     {{"t.pan", kPan}}},
    {"ShiftByInfinityIsRefused",
     "zoshift",
     {"t.fan", "inf", "0", "0"},
     {{"t.fan", kFan}},
     1,
     kBadVector,
     "",
     {{"t.fan", kFan}}},
    {"ShiftByMinusInfinityIsRefused",
     "zoshift",
     {"t.fin", "0", "-Infinity", "0"},
     {{"t.fin", kFin}},
     1,
     kBadVector,
     "",
     {{"t.fin", kFin}}},
    {"ShiftByNanIsRefused",
     "zoshift",
     {"t.fin", "nan", "0", "0"},
     {{"t.fin", kFin}},
     1,
     kBadVector,
     "",
     {{"t.fin", kFin}}},
    {"ShiftByNanInTheLastPlaceIsRefused",
     "zoshift",
     {"t.pan", "0", "0", "NaN"},
     {{"t.pan", kPan}},
     1,
     kBadVector,
     "",
     {{"t.pan", kPan}}},
    {"ShiftByMinusNanIsRefused",
     "zoshift",
     {"t.fan", "0", "-nan", "0"},
     {{"t.fan", kFan}},
     1,
     kBadVector,
     "",
     {{"t.fan", kFan}}},
    {"ShiftOddName",
     "zoshift",
     {kOddFin, "1", "2", "3"},
     {{kOddFin, kFin}},
     0,
     modified(kOddFin),
     "",
     {{kOddFin, movePoints(kFin, kFinPoints, {1, -3, 2})}}},
    {"ShiftOddNameMissing",
     "zoshift",
     {kOddPan, "1", "2", "3"},
     {},
     1,
     "",
     "Cant read file '" + kOddPan + "': No such file or directory\n",
     {}},
    {"ShiftOddNameOfNoTrackFile",
     "zoshift",
     {kOddTxt, "1", "2", "3"},
     {{kOddTxt, kFin}},
     1,
     kNoTrackFile,
     "",
     {{kOddTxt, kFin}}},
    {"ShiftDeepName",
     "zoshift",
     {kDeepFan, "1", "2", "3"},
     {{kDeepFan, kFan}},
     0,
     modified(kDeepFan),
     "",
     {{kDeepFan, movePoints(kFan, kFanPoints, {1, -3, 2})}},
     kPathLimit},

    // zostart.
    {"StartEmptyName", "zostart", {""}, {}, 1, kNoFinName, "", {}},
    {"StartHugeNumber", "zostart", {"18446744073709551616"}, {}, 1, kNoFinName, "", {}},
    {"StartOddName", "zostart", {kOddFin}, {{kOddFin, kFin}}, 0, kListing, "", {{kOddFin, kFin}}},
    {"StartOddNameMissing",
     "zostart",
     {kOddFin},
     {},
     1,
     "",
     "Cannot open fin file: No such file or directory\n",
     {}},
    {"StartModelNameOfConversions",
     "zostart",
     {"t.fin"},
     {{"t.fin", kPercentFin}},
     0,
     "  %n%s%d.prm at X 1, Y 2, Z 3\n",
     "",
     {{"t.fin", kPercentFin}}},
    {"StartDeepName",
     "zostart",
     {kDeepFin},
     {{kDeepFin, kFin}},
     0,
     kListing,
     "",
     {{kDeepFin, kFin}}},
};

// Adds nothing to ProgramTable. It gives the rows of kCases a suite name of their own.
class HostileArguments : public ProgramTable {};

// One body serves all programs, because a row itself names the program and everything expected of
// it. A new case therefore needs a row and no code.
TEST_P(HostileArguments, Runs) { expectCase(GetParam()); }

// Makes one test of each row, so a failing row is reported under its own name and the others still
// run.
INSTANTIATE_TEST_SUITE_P(Arguments, HostileArguments, ::testing::ValuesIn(kCases), caseName);

// zomotto takes no arguments and ignores any it is given: hostile ones change
// nothing of what it prints, and it touches no file.
TEST(IgnoredArguments, MottoPrintsOneSloganWhateverItIsGiven) {
    // Starts out empty and is the folder the program runs in, so whatever the listing at the end
    // finds there was created by the run.
    ScratchDir dir;
    // The arguments mix the kinds used above: an empty one, a path of 4000 characters, printf
    // conversions, an odd name, a number beyond 64 bits, and words that read as special floats.
    const RunResult r =
        runTool("zomotto", {"", kDeepPrm, "%s%n%d", kOddPrm, "99999999999999999999", "nan", "-inf"},
                dir.path());
    // The checks are EXPECT and not ASSERT, so a wrong status does not hide what the output and
    // the folder have to tell.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // No fixed text can be expected, only one of the listed slogans: the result must be an index
    // below the count. On failure the output itself is printed, since the index alone would not
    // show what was wrong.
    EXPECT_LT(listedSloganOf(r.out), kListedSloganCount) << r.out;
    // An empty listing means that no argument was taken for a file to create, not even kDeepPrm or
    // kOddPrm, which are usable names.
    EXPECT_EQ(listFolder(dir.path()), "");
}

}  // namespace
