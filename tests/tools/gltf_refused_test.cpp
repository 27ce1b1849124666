// Program-level tests of zoexport's and zoimport's usage and refusals: status
// 1, the message, nothing written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gltf_files.h"
#include "program_case.h"

using namespace gltffiles;

namespace {

// Builds small input files in memory, many with a single detail wrong, and hands them to zoexport
// or zoimport as rows of one parameterized table. Each row carries the program, its arguments, the
// files to lay out first and the text expected on standard output and on standard error.
// refusedCase packs these into a ProgramCase, and one test body passes every row on to expectCase.
// The helpers before the table mostly edit a readable glTF text by searching for exact fragments,
// so they depend on the wording and spacing of what gltfWith returns. Rows share only constants,
// so their order carries no meaning.
const char kExportUsage[] =
    "Usage: zoexport   model.prm|model.i-p   out.gltf|out.glb   [sheet-images]\n\n"
    "  Exports the instance file 'model' as the glTF 2.0 model 'out'\n"
    "    (.glb: one binary file; .gltf: text, data and pictures beside it).\n\n"
    "sheet-images names the texture sheets' pictures, %c standing for\n"
    "the sheet's letter (car%c.bmp: cara.bmp, carb.bmp, ...; %C: carA.bmp).\n";
// Like the export usage, this is expected on standard output, with standard error empty; the rows
// for a missing input file expect the opposite. It answers a wrong number of arguments: zoimport
// is run with one, where it takes two.
const char kImportUsage[] =
    "Usage: zoimport   in.gltf|in.glb   model.prm|model.i-p\n\n"
    "  Imports the glTF 2.0 model 'in' as the instance file 'model.prm'\n"
    "    or the intermediate file 'model.i-p'.\n";

// One triangle whose vertex `bad` has the float `value` at byte `at`.
std::string triangleWith(std::size_t at, float value) {
    // Three records of 24 bytes: six floats, the position and then the normal. Only the middle one
    // is altered below, so the other two stay finite.
    std::vector<std::string> v = {vertex(0, 0, 0, 0, 0, 1), vertex(1, 0, 0, 0, 0, 1),
                                  vertex(0, 1, 0, 0, 0, 1)};
    // `at` is a byte offset into the record, not a float index: 4 is the position's y and 20 the
    // normal's z. It must be at most 20, or the four bytes would run past the record's 24.
    std::memcpy(v[1].data() + at, &value, 4);
    PolygonSpec p;
    p.texture = -1;
    PolygonSpec q = p;
    // Both polygon records are alike, so what is wrong with one is wrong with the other; the rows
    // expect the message to name polygon 0, the first.
    return meshBytes({p, q}, v, false);
}

// Adds nothing to ProgramTable; a class of its own gives this table its own suite name, to which
// the test body and the instantiation below are tied.
class GltfRefused : public ProgramTable {};

// The body is the same for every row, so a new refusal needs only a new row in the table and no
// new test.
TEST_P(GltfRefused, WritesNothing) { expectCase(GetParam()); }

// Shared by a row whose buffer holds a NaN and one whose numbers only become infinite through a
// node's scale. The name 'b.gltf' is fixed in the text, so rows using it must call their input
// that.
const std::string kNotFiniteFile = "Error: File 'b.gltf' holds a number that is not finite.\n";
// Used by the two rows whose offsets wrap around; it too fixes the input's name as 'b.gltf'.
const std::string kTruncatedFile =
    "Error: File 'b.gltf' is truncated: an accessor reaches beyond its buffer.\n";

// `row`, skipped for the Windows programs with `why`.
ProgramCase onLinuxOnly(ProgramCase row, const char* why = "names of Linux's own") {
    // The row is a copy taken by value, so a call can be wrapped straight around refusedCase
    // inside the table, and rows without the wrapper keep the field as refusedCase left it.
    row.notOnWindows = why;
    return row;
}

// `json` as the one chunk of a binary container.
std::string glbOf(std::string json) {
    // Rounds the length up to a multiple of 4, as glTF asks of a chunk: 57 becomes 60, and 60
    // stays 60. Spaces are harmless after JSON text. This must come before the lengths are
    // written, since both count the padding.
    json.resize((json.size() + 3) & ~std::size_t{3}, ' ');
    std::string glb = "glTF";
    // The container's version, which follows the magic word.
    putU32(glb, 2);
    // The length of the whole file: 12 bytes of file header and 8 of chunk header, then the padded
    // JSON. With 60 bytes of JSON it is 80.
    putU32(glb, static_cast<std::uint32_t>(20 + json.size()));
    // The chunk's own length counts its data only, without the 8 bytes of its length and type.
    putU32(glb, static_cast<std::uint32_t>(json.size()));
    glb += "JSON";
    return glb + json;
}

// gltfWith's one-triangle file, accessor `index` given the members `members`.
std::string withAccessor(int index, const std::string& members) {
    // The primitive takes its positions from accessor 1, which has three elements and so makes
    // exactly one triangle; accessor 0 has four.
    std::string g = gltfWith(R"({"attributes": {"POSITION": 1}})");
    // This fragment opens accessors only: the entries of bufferViews begin with "buffer" instead.
    // The first match is therefore accessor 0.
    std::size_t at = g.find(R"({"bufferView": 0)");
    // Each search starts one past the last match, or it would find the same accessor again. The
    // text has two accessors, so `index` must be 0 or 1.
    for (int i = 0; i < index; ++i) at = g.find(R"({"bufferView": 0)", at + 1);
    // Inserted right after the opening brace, ahead of the existing members; the comma added here
    // keeps the object valid, so `members` must not end in one.
    return g.insert(at + 1, members + ", ");
}

// The arguments of refusedCase are the row's name, the program, its arguments, the files, then the
// expected standard output and standard error. The row's name must be unique within the table,
// because caseName makes the test's name from the row.
INSTANTIATE_TEST_SUITE_P(
    Cases, GltfRefused,
    ::testing::Values(
        refusedCase("ExportNoArguments", "zoexport", {}, Files{}, kExportUsage, ""),
        refusedCase("ExportFourArguments", "zoexport", {"m.prm", "m.glb", "s%c.bmp", "x"}, Files{{"m.prm", kTriangle}}, kExportUsage, ""),
        refusedCase("ImportOneArgument", "zoimport", {"m.glb"}, Files{}, kImportUsage, ""),
        refusedCase("ExportWrongInput", "zoexport", {"m.fin", "m.glb"}, Files{{"m.fin", kTriangle}}, "Error: Input file must be a .prm or .i-p file\n", ""),
        refusedCase("ExportWrongOutput", "zoexport", {"m.prm", "m.obj"}, Files{{"m.prm", kTriangle}}, "Error: Output file must be a .gltf or .glb file\n", ""),
        refusedCase("ExportMissingInput", "zoexport", {"m.prm", "m.glb"}, Files{}, "", "Cant read file: No such file or directory\n"),
        refusedCase("ExportTruncatedInput", "zoexport", {"m.i-p", "m.glb"}, Files{{"m.i-p", std::string(18, '\0')}}, "File 'm.i-p' is truncated or corrupt.\n", ""),
        refusedCase("ExportNanPosition", "zoexport", {"m.prm", "m.glb"}, Files{{"m.prm", triangleWith(4, NAN)}}, "Error: Polygon 0 of 'm.prm' has a position, normal or texture "
                                    "coordinate that is not finite.\n", ""),
        refusedCase("ExportInfiniteNormal", "zoexport", {"m.prm", "m.gltf"}, Files{{"m.prm", triangleWith(20, INFINITY)}}, "Error: Polygon 0 of 'm.prm' has a position, normal or texture "
                                    "coordinate that is not finite.\n", ""),
        refusedCase("ExportVertexBeyondModel", "zoexport", {"m.prm", "m.glb"}, Files{
                            {"m.prm", [] {
                                 // A spoiled copy of the default polygon. It goes second, after a
                                 // good one, so the expected message has to name polygon 1 and not
                                 // simply the first.
                                 PolygonSpec bad;
                                 // The model has four vertices, numbered 0 to 3, so 4 is the
                                 // smallest index out of range.
                                 bad.vertexIndex[2] = 4;
                                 // A lambda called on the spot, because an entry of the file list
                                 // has to be a single expression; other rows below do the same.
                                 return meshBytes({PolygonSpec{}, bad},
                                                  {vertex(0, 0, 0, 0, 0, 1), vertex(1, 0, 0, 0, 0, 1),
                                                   vertex(0, 1, 0, 0, 0, 1), vertex(1, 1, 0, 0, 0, 1)},
                                                  false);
                             }()}}, "Error: Polygon 1 of 'm.prm' uses vertex 4; the model has 4.\n", ""),
        refusedCase("ImportWrongInput", "zoimport", {"b.obj", "m.prm"}, Files{{"b.obj", "x"}}, "Error: Input file must be a .gltf or .glb file\n", ""),
        refusedCase("ImportWrongOutput", "zoimport", {"b.glb", "m.pan"}, Files{{"b.glb", "x"}}, "Error: Output file must be a .prm or .i-p file\n", ""),
        refusedCase("ImportMissing", "zoimport", {"b.glb", "m.prm"}, Files{}, "", "Cant read file 'b.glb': No such file or directory\n"),
        refusedCase("ImportNoJson", "zoimport", {"b.gltf", "m.prm"}, Files{{"b.gltf", "{"}}, "Error: File 'b.gltf' is no glTF model it can read: JSON string "
                                    "too short.\n", ""),
        refusedCase("ImportTruncatedGlb", "zoimport", {"b.glb", "m.prm"}, Files{{"b.glb", "glTF\x02"}}, "Error: File 'b.glb' is no glTF model it can read: Too short "
                                    "data size for glTF Binary.\n", ""),
        // Its BIN chunk's 8 bytes, counted from the chunk's length field
        // and not after its header, end within the file; its data does not.
        refusedCase("ImportBinChunkBeyondGlb", "zoimport", {"b.glb", "m.prm"}, Files{{"b.glb", std::string("glTF\x02\0\0\0X\0\0\0" "8\0\0\0JSON", 20) +
                                    R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":8}]})" + std::string("\x08\0\0\0" "BIN\0\0\0\0\0", 12)}},
                                    "Error: File 'b.glb' is no glTF model it can read: BIN Chunk data length exceeds the GLB size.\n", ""),
        refusedCase("ImportNoMesh", "zoimport", {"b.gltf", "m.prm"}, Files{
                            {"b.gltf", R"({"asset": {"version": "2.0"}, "nodes": [{}]})"}}, "Error: File 'b.gltf' holds no mesh.\n", ""),
        refusedCase("ImportLines", "zoimport", {"b.gltf", "m.prm"}, Files{
                            {"b.gltf", gltfWith(R"({"attributes": {"POSITION": 0}, "mode": 1})")},
                            {"b.bin", fourPositions(0)}}, "Error: File 'b.gltf' holds primitives that are not triangles "
                                    "(mode 1).\n", ""),
        refusedCase("ImportPartialTriangle", "zoimport", {"b.gltf", "m.prm"}, Files{
                            {"b.gltf", gltfWith(R"({"attributes": {"POSITION": 0}})")},
                            {"b.bin", fourPositions(0)}}, "Error: File 'b.gltf' has a triangle list with a partial "
                                    "triangle.\n", ""),
        refusedCase("ImportNanPosition", "zoimport", {"b.gltf", "m.prm"}, Files{
                            {"b.gltf", gltfWith(R"({"attributes": {"POSITION": 1}})")},
                            {"b.bin", [] {
                                 std::string bin;
                                 // The NaN is the y of vertex 1, which lies within the three
                                 // vertices that accessor 1 reads. The fourth position is not used
                                 // by the triangle but keeps the file at the 48 bytes that the
                                 // glTF declares.
                                 putFloats(bin, {0, 0, 0, 1, NAN, 0, 0, 1, 0, 1, 1, 0});
                                 return bin;
                             }()}}, kNotFiniteFile, ""),
        refusedCase("ImportInfiniteAfterScale", "zoimport", {"b.gltf", "m.prm"}, Files{
                            {"b.gltf", [] {
                                 // Every number in the buffer stays finite here, so the row shows
                                 // that positions are checked after the node's transform too.
                                 std::string g = gltfWith(R"({"attributes": {"POSITION": 1}})");
                                 // The 11 is the length of the replaced text {"mesh": 0}, which
                                 // occurs only in the node list. The scale 1e39 is finite as a
                                 // double but beyond the largest float, about 3.4e38, so a
                                 // coordinate of 1 becomes infinite once stored as a float.
                                 g.replace(g.find(R"({"mesh": 0})"), 11,
                                           R"({"mesh": 0, "scale": [1e39, 1e39, 1e39]})");
                                 return g;
                             }()},
                            {"b.bin", fourPositions(0)}}, kNotFiniteFile, ""),
        refusedCase("ImportBufferOverHttp", "zoimport", {"b.gltf", "m.prm"}, Files{
                            {"b.gltf", withBufferUri(gltfWith(R"({"attributes": {"POSITION": 1}})"), "http://example.com/b.bin")}}, "Error: File 'b.gltf' names the buffer 'http://example.com/b.bin', which is no "
                                    "file it can read.\n", ""),
        refusedCase("ImportBufferOfAnotherHost", "zoimport", {"b.gltf", "m.prm"}, Files{
                            {"b.gltf", withBufferUri(gltfWith(R"({"attributes": {"POSITION": 1}})"), "file://elsewhere/b.bin")},
                            {"b.bin", fourPositions(0)}}, "Error: File 'b.gltf' names the buffer 'file://elsewhere/b.bin', which is no "
                                    "file it can read.\n", ""),
        // Beside the .gltf, not in the folder the program runs in.
        refusedCase("ImportBufferMissing", "zoimport", {"sub/b.gltf", "m.prm"}, Files{
                            {"sub/b.gltf", gltfWith(R"({"attributes": {"POSITION": 1}})")},
                            {"b.bin", fourPositions(0)}}, "Error: File 'sub/b.gltf' names the buffer 'sub/b.bin', which cannot be read: No such file or directory.\n", ""),
        refusedCase("ImportBufferFileShort", "zoimport", {"b.gltf", "m.prm"}, Files{
                            {"b.gltf", gltfWith(R"({"attributes": {"POSITION": 1}})")},
                            {"b.bin", fourPositions(0).substr(0, 40)}}, "Error: File 'b.gltf' is no glTF model it can read: File size mismatch : b.bin, "
                                    "requestedBytes 48, but got 40.\n", ""),
        refusedCase("ImportBufferTooShort", "zoimport", {"b.gltf", "m.prm"}, Files{
                            {"b.gltf", [] {
                                 std::string g = gltfWith(R"({"attributes": {"POSITION": 1}})");
                                 // The 10 is the length of "count": 3, found only in accessor 1.
                                 // Five positions of 12 bytes need 60 bytes, but the view holds
                                 // 48; the file itself has the declared size, so only the accessor
                                 // is wrong.
                                 g.replace(g.find(R"("count": 3)"), 10, R"("count": 5)");
                                 return g;
                             }()},
                            {"b.bin", fourPositions(0)}}, "Error: File 'b.gltf' is truncated: an accessor reaches beyond "
                                    "its buffer.\n", ""),
        // Offsets whose sum with the accessor's extent passes 2^64.
        refusedCase("ImportAccessorOffsetWraps", "zoimport", {"b.gltf", "m.prm"}, Files{
                            {"b.gltf", withAccessor(1, R"("byteOffset": 18446744073709551608)")},
                            {"b.bin", fourPositions(0)}}, kTruncatedFile, ""),
        refusedCase("ImportViewAndAccessorOffsetsWrap", "zoimport", {"b.gltf", "m.prm"}, Files{
                            {"b.gltf", [] {
                                 // The offset is 2^64 - 16. The accessor's extent is 3 positions
                                 // of 12 bytes, 36 in all.
                                 std::string g = withAccessor(1, R"("byteOffset": 18446744073709551600)");
                                 // Must match gltfWith's text to the character, since the result
                                 // of the search goes straight into replace.
                                 const std::string view = R"([{"buffer": 0, "byteLength": 48}])";
                                 // With the view's offset of 4 the end is 4 + (2^64 - 16) + 36,
                                 // which wraps to 24 in 64 bits and would look as if it fitted.
                                 // The view shrinks to 44 bytes so that it still ends at the
                                 // buffer's 48 and is itself valid.
                                 g.replace(g.find(view), view.size(),
                                           R"([{"buffer": 0, "byteOffset": 4, "byteLength": 44}])");
                                 return g;
                             }()},
                            {"b.bin", fourPositions(0)}}, kTruncatedFile, ""),
        // Elements without data take no room in the file: only a model's
        // corners bound them, before anything is allocated for them.
        refusedCase("ImportDatalessAccessorOfBillions", "zoimport", {"b.gltf", "m.prm"}, Files{
                            {"b.gltf", datalessPlacements(1, 3000000000)}},
                    "Error: File 'b.gltf' holds an accessor of 3000000000 elements without data; a "
                    "model uses at most 393210.\n", ""),
        // One level deeper than the reader follows, and far deeper in both
        // containers.
        refusedCase("ImportNestedPastTheLimit", "zoimport", {"b.gltf", "m.prm"}, Files{
                            {"b.gltf", withExtras(gltfWith(R"({"attributes": {"POSITION": 1}})"), nested(64))},
                            {"b.bin", fourPositions(0)}}, "Error: File 'b.gltf' nests arrays and objects more than 64 deep.\n", ""),
        refusedCase("ImportNestedTwentyThousandDeep", "zoimport", {"b.gltf", "m.prm"}, Files{
                            {"b.gltf", withExtras(R"({"asset": {"version": "2.0"}})", nested(20000))}}, "Error: File 'b.gltf' nests arrays and objects more than 64 deep.\n", ""),
        refusedCase("ImportGlbNestedTwentyThousandDeep", "zoimport", {"b.glb", "m.prm"}, Files{
                            {"b.glb", glbOf(withExtras(R"({"asset": {"version": "2.0"}})", nested(20000)))}}, "Error: File 'b.glb' nests arrays and objects more than 64 deep.\n", ""),
        // A million empty nodes in 3 MB would take 700 MB of the reader.
        refusedCase("ImportMillionEmptyNodes", "zoimport", {"b.gltf", "m.prm"}, Files{
                            {"b.gltf", [] {
                                 // The text already holds the first node, so the loop starts at 1
                                 // and adds 999,999 more. The 1000007 in the message equals the
                                 // million nodes plus seven: the root, the asset object, its
                                 // version string, the nodes array and three member names.
                                 std::string g = R"({"asset": {"version": "2.0"}, "nodes": [{})";
                                 for (int i = 1; i < 1000000; ++i) g += ",{}";
                                 return g + "]}";
                             }()}}, "Error: File 'b.gltf' holds too many JSON values for its size (1000007).\n", ""),
        // 700 nodes placing a mesh of 200 primitives: 140,000 placements,
        // from a file of 14 kB (each placement once took 150 bytes).
        refusedCase("ImportPlacementsPastAModel", "zoimport", {"b.gltf", "m.prm"}, Files{
                            {"b.gltf", [] {
                                 // One node is written up front and the loop adds the other 699,
                                 // each with a leading comma; the primitives below are built the
                                 // same way, to 200.
                                 std::string nodes = R"({"mesh": 0})";
                                 for (int i = 1; i < 700; ++i) nodes += R"(, {"mesh": 0})";
                                 std::string primitives = R"({"attributes": {"POSITION": 0}})";
                                 for (int i = 1; i < 200; ++i)
                                     primitives += R"(, {"attributes": {"POSITION": 0}})";
                                 // The one accessor has no elements, so no placement yields a
                                 // corner and neither the polygons nor the vertices can pass their
                                 // limit. What remains to refuse is the number of placements: 700
                                 // x 200 = 140,000 against 131,070, which is twice 65,535.
                                 return R"({"asset": {"version": "2.0"}, "nodes": [)" + nodes +
                                        R"(], "meshes": [{"primitives": [)" + primitives +
                                        R"(]}], "accessors": [{"componentType": 5126, "count": 0, "type": "VEC3"}]})";
                             }()}}, "Error: File 'b.gltf' places primitives more than 131070 times; a model holds at most 65535 polygons.\n", ""),
        // Names of a Windows path: on Linux a one-letter scheme, a name with
        // a backslash beside the .gltf and a folder "C:" of the root, none of
        // them in the current folder, which holds a file of each name.
        onLinuxOnly(refusedCase("ImportBufferOfDriveLetter", "zoimport", {"sub/b.gltf", "m.prm"}, Files{
                            {"sub/b.gltf", withBufferUri(gltfWith(R"({"attributes": {"POSITION": 1}})"), "x:/b.bin")},
                            {"x:/b.bin", fourPositions(0)}}, "Error: File 'sub/b.gltf' names the buffer 'x:/b.bin', which is no file it can read.\n", "")),
        onLinuxOnly(refusedCase("ImportBufferOfBackslash", "zoimport", {"sub/b.gltf", "m.prm"}, Files{
                            {"sub/b.gltf", withBufferUri(gltfWith(R"({"attributes": {"POSITION": 1}})"), "\\\\b.bin")},
                            {"\\b.bin", fourPositions(0)}}, "Error: File 'sub/b.gltf' names the buffer 'sub/\\b.bin', which cannot be read: No such file or directory.\n", "")),
        onLinuxOnly(refusedCase("ImportBufferOfFileUriWithDrive", "zoimport", {"sub/b.gltf", "m.prm"}, Files{
                            {"sub/b.gltf", withBufferUri(gltfWith(R"({"attributes": {"POSITION": 1}})"), "file:///C:/b.bin")},
                            {"C:/b.bin", fourPositions(0)}}, "Error: File 'sub/b.gltf' names the buffer '/C:/b.bin', which cannot be read: No such file or directory.\n", "")),
        onLinuxOnly(refusedCase("ImportBufferOfDevice", "zoimport", {"b.gltf", "m.prm"}, Files{
                            {"b.gltf", withBufferUri(gltfWith(R"({"attributes": {"POSITION": 1}})"), "/dev/zero")}}, "Error: File 'b.gltf' names the buffer '/dev/zero', which is a device, not a regular file.\n", ""))),
    caseName);

}  // namespace
