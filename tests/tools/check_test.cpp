// zocheck as a program: every finding code on a small file that shows it, the
// folding of many findings of one kind, the track's own checks, the JSON
// report, the statuses and the command-line faults; the samples check clean.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <regex>
#include <set>
#include <sstream>

#include "mesh_bytes.h"
#include "program_case.h"
#include "samples.h"
#include "scratch.h"
#include "track_bytes.h"

using namespace testsupport;

#ifndef ZO_MANUAL
#error "ZO_MANUAL must name the manual"
#endif

namespace {

// Builds small model and track files in memory, one per fault, and pairs each with the exit status
// and exact output zocheck must give for it. The helpers start from a clean square model or a
// clean list of placements and change one thing, encode the result to bytes, and hand it to
// checks() or one of its two shortcuts, which make a table row. cases() gathers the rows into
// kCases, which feeds both the parameterised runs and the comparison of the codes shown with those
// the manual page documents. The namespace constants are initialised from top to bottom before
// main, so kClean and kCleanPlacements must stay above kCases, whose rows read them.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
// Infinity is used beside NaN because a test for NaN alone would let it through; rows with either
// value expect the same not-finite code.
constexpr float kInf = std::numeric_limits<float>::infinity();

// An aggregate, so a row can write {{1, 0, 1}} for a position alone or {{1, 0, 1}, {0, -2, 0}} to
// set the normal too.
struct V {
    Point position;
    // Length 1 and pointing up, -y being up here, so a vertex given only a position raises neither
    // of the normal findings.
    Point normal{0, -1, 0};
};

// Gives 24 bytes: three floats of position, then three of normal. Values go in as they are, NaN,
// infinity and -0 included, which the faulty rows depend on.
std::string vertexRecord(const V& v) {
    std::string out;
    putPoint(out, v.position);
    putPoint(out, v.normal);
    return out;
}

// A model of real vertices: the unit square in the ground, facing up.
std::vector<V> square() { return {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 0, 1}}, {{0, 0, 1}}}; }

// Takes the corners in order around the outline. Indices are not checked against any vertex list,
// so a row may name a vertex that does not exist or the same one twice.
PolygonSpec quadOf(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    PolygonSpec p;
    // Bit 0 is the flag that makes the polygon a quad; without it the fourth index is not a
    // corner.
    p.flags = 0x0001;
    // Texture -1 means solid, so a quad asks for no sheet picture. In the clean model only the
    // triangle uses sheet A, which is why SheetMissing expects a finding for that sheet alone.
    p.texture = -1;
    p.vertexIndex[0] = a;
    p.vertexIndex[1] = b;
    p.vertexIndex[2] = c;
    p.vertexIndex[3] = d;
    return p;
}

// The default texture 0 is sheet A. `fourth` is the index a triangle does not use: at 0 it is
// unset, and any other value, as the 3 of MeshFourthCorner, draws the mesh-fourth-corner warning.
PolygonSpec triangleOf(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::int16_t texture = 0,
                       std::uint16_t fourth = 0) {
    // Starting from the quad fills all four indices; the flag and the texture are then
    // overwritten, since the quad's values would make this a solid quad.
    PolygonSpec p = quadOf(a, b, c, fourth);
    p.flags = 0;
    p.texture = texture;
    return p;
}

// Encodes a whole model file. With `intermediate` set it gets the .i-p form, which opens with a
// 16-byte header; otherwise the .prm form. The clean model comes to 220 bytes, 96 of them its four
// vertices at 24 bytes each.
std::string model(const std::vector<PolygonSpec>& polygons, const std::vector<V>& vertices,
                  bool intermediate = false) {
    // The records are made from the polygons alone, and the vertices are appended below, so that
    // rows control each position and normal exactly.
    MeshRecords records = recordsOf(polygons, 0);
    for (const V& v : vertices) records.vertices.push_back(vertexRecord(v));
    return meshFileBytes(records, intermediate);
}

// The clean model: a solid quad and a triangle on sheet A over the square.
std::vector<PolygonSpec> cleanPolygons() { return {quadOf(0, 1, 2, 3), triangleOf(0, 1, 2)}; }
// Must give no finding at all, not even an info, because each faulty row expects only its own
// lines. The quad uses all four vertices, so none counts as unused, even when the triangle is
// replaced.
const std::string kClean = model(cleanPolygons(), square());

// Replaces one vertex of the clean model; `i` must be 0 to 3, as the index is not checked. Vertex
// 3 is a corner of the quad only, the other three belong to both polygons.
std::string withVertex(std::size_t i, const V& v) {
    std::vector<V> vertices = square();
    vertices[i] = v;
    return model(cleanPolygons(), vertices);
}

// Replaces one polygon of the clean model; `i` must be 0 or 1. Rows replace polygon 1, the
// triangle, because polygon 0 is the one that keeps all four vertices in use: triangleOf(0, 9, 2)
// then shows the bad index 9 and no unused vertex.
std::string withPolygon(std::size_t i, const PolygonSpec& p) {
    std::vector<PolygonSpec> polygons = cleanPolygons();
    polygons[i] = p;
    return model(polygons, square());
}

// The closing line of a text report. `files` counts the files that were read or tried, so a lone
// missing file still counts as 1, and a track with one model counts as 2. Folded findings are
// counted in full, not only those listed.
std::string totals(std::size_t files, std::size_t errors, std::size_t warnings, std::size_t infos) {
    // Counts in groups of three digits, as "1,240".
    auto n = [](std::size_t k, const char* one, const char* many) {
        // The number is worked on as text, because a separator's place depends on how many digits
        // are still to come, not on how many have gone.
        const std::string digits = std::to_string(k);
        std::string out;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            // A comma goes where the digits left are a multiple of three: for 1240 that is at i =
            // 1, with 3 left, giving 1,240. The test i > 0 keeps 123 from becoming ,123.
            if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
            out += digits[i];
        }
        // Only exactly 1 takes the singular, so zero reads "0 errors".
        return out + " " + (k == 1 ? one : many);
    };
    return "Checked " + n(files, "file", "files") + ": " + n(errors, "error", "errors") + ", " +
           n(warnings, "warning", "warnings") + ", " + n(infos, "info", "infos") + ".\n";
}

// Rows of length 1 at right angles with determinant 1: no scaling, shearing, mirroring or
// flattening, so a placement with this rotation draws no track-rotation warning.
constexpr std::array<float, 9> kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

// Leaves the name padding at its default of zero bytes. The name is not checked, so rows can pass
// an empty one, one with a slash or a tab, or one of 24 characters, which leaves no room for a
// closing zero.
PlacementSpec placed(const std::string& name, Point at, std::array<float, 9> rotation = kIdentity) {
    return {name, at, rotation};
}

// A track of the clean model "m" and a start position, checked with --track.
const std::vector<PlacementSpec> kCleanPlacements = {
    placed("startpos", {0, 0, 0}), placed("m", {10, 0, 0}), placed("m", {0, 0, 10})};

// A .pan file: the 12-byte header and 48 bytes per node, so two nodes make 108 bytes. The header's
// last ten bytes are filled with digits rather than zeros, and the clean nodes in these rows must
// still pass without a finding.
std::string nodes(std::initializer_list<Point> points) {
    std::string out = nodeHeaderBytes(static_cast<std::uint16_t>(points.size()), "0123456789");
    // The seed goes up with each node, so the bytes after each position differ from node to node.
    int seed = 0;
    for (const Point& p : points) out += posNodeBytes(p, seed++);
    return out;
}

// A .fan file: the same 12-byte header, then 76 bytes per node holding two points. A fault can sit
// in either point, as in NodesAlone, where only the second is infinite.
std::string aiNodes(std::initializer_list<std::pair<Point, Point>> points) {
    std::string out = nodeHeaderBytes(static_cast<std::uint16_t>(points.size()), "0123456789");
    int seed = 0;
    for (const auto& [a, b] : points) out += aiNodeBytes(a, b, seed++);
    return out;
}

// A run of zocheck on `files` that changes none of them.
ProgramCase checks(std::string name, std::vector<std::string> args, const Files& files, int status,
                   std::string out, const char* notOnWindows = nullptr) {
    // `files` is given twice, as the folder's content before the run and as what it must still be
    // afterwards, so it is copied and not moved. `notOnWindows` holds the reason a row cannot
    // apply there; null means it has none.
    return {std::move(name), "zocheck", std::move(args), files,       status,
            std::move(out),  "",        files,           notOnWindows};
}

// A run of zocheck on the one model m.prm, of `bytes`.
ProgramCase checksModel(std::string name, std::string bytes, int status, std::string out) {
    // The fixed name m.prm is why the expected lines of these rows start with "m.prm:". The model
    // is named directly, without --track, so the total counts one file.
    return checks(std::move(name), {"m.prm"}, {{"m.prm", std::move(bytes)}}, status,
                  std::move(out));
}

// A run of zocheck on the one placement file t.fin, of `placements`.
ProgramCase checksPlacements(std::string name, const std::vector<PlacementSpec>& placements,
                             int status, std::string out) {
    // Checked without --track, so the placed models are not looked for and need no files. The list
    // still needs a startpos, or the track-start-none warning joins the expected output; only the
    // row for that warning leaves it out.
    return checks(std::move(name), {"t.fin"}, {{"t.fin", finBytes(placements)}}, status,
                  std::move(out));
}

// Adds 1240 vertices, numbers 4 to 1243, that no polygon uses. Their x runs from 2 to 1241, past
// the square's largest x of 1 and different for each, so none is also reported as a duplicate,
// which would add lines of a second kind.
std::string manyUnused() {
    std::vector<V> vertices = square();
    for (int i = 0; i < 1240; ++i) vertices.push_back({{2.0f + static_cast<float>(i), 0, 0}});
    return model(cleanPolygons(), vertices);
}

// The folded report: twenty findings of the kind are listed, then one line stands for the rest,
// 1240 - 20 = 1220. If the program's limit per kind changes, the loop's end and that number must
// change together.
std::string manyUnusedOut() {
    std::string out;
    // Numbers 4 to 23 are the first twenty unused vertices, 0 to 3 being the square's own.
    for (int i = 4; i < 24; ++i)
        out += "m.prm: vertex " + std::to_string(i) +
               ": info: no polygon uses it [mesh-unused-vertex]\n";
    return out + "m.prm: info: and 1,220 more [mesh-unused-vertex]\n" + totals(1, 0, 0, 1240);
}

// The text expected, with status 2, when the arguments do not form a valid command: none at all,
// --models without --track, files beside --track, or an option lacking its value. A repeated
// option gets its own message instead. A change to the program's options or help text has to be
// made here too.
const char* const kUsage =
    "Usage: zocheck  <file>...  [--json]  [--sheet-images <pattern>]\n"
    "       zocheck  --track <track.fin>  [--models <folder>]  [--json]\n"
    "                [--sheet-images <pattern>]\n\n"
    "  Checks models (.prm, .i-p) and track files (.fin, .pan, .fan) for what\n"
    "  would break them in the game, one line per finding:\n"
    "    <file>: <place>: <error|warning|info>: <message> [<code>]\n\n"
    "Options:\n"
    "  --track <track.fin>       checks a whole track: its placements, the models\n"
    "                            they name and the .pan and .fan files beside it\n"
    "  --models <folder>         where the track's models (<name>.prm) are;\n"
    "                            default: the .fin file's folder\n"
    "  --sheet-images <pattern>  checks the pictures of the sheets the models use,\n"
    "                            %c standing for the sheet's letter (car%c.bmp)\n"
    "  --json                    writes the findings as one JSON document\n\n"
    "Status: 0 without errors, 1 with errors, 2 for a wrong command line.\n";

// Builds every row, samples included, so the sample files are read while the table is made. The
// status follows one rule: 1 as soon as there is an error, 0 when there are only warnings and
// infos, 2 for a wrong command line. A new finding code needs a row here and an entry in the
// manual page, or the CheckCodes test fails.
std::vector<ProgramCase> cases() {
    // The clean model in its .i-p form, which passes as it stands in CleanIntermediateModel; the
    // byte changed next is then the only cause of the finding.
    std::string ipHeader = model(cleanPolygons(), square(), true);
    // Byte 5 lies within the 16 header bytes, 0 to 15, so the counts and records behind it are
    // untouched and the rest of the model still checks clean.
    ipHeader[5] = 1;
    // The track most --track rows share. It places 'm' twice, first as placement 1, hence
    // "placement 1" and "(2 placements)" in their messages. The start marker needs no model file:
    // CleanTrack supplies only m.prm and expects no finding.
    const std::string fin = finBytes(kCleanPlacements);
    return {
        checksModel("CleanModel", kClean, 0, totals(1, 0, 0, 0)),
        checks("CleanIntermediateModel", {"m.i-p"},
               {{"m.i-p", model(cleanPolygons(), square(), true)}}, 0, totals(1, 0, 0, 0)),
        checks("SampleModel", {"box.prm", "--sheet-images", "box%c.bmp"},
               {{"box.prm", sampleBytes("box.prm")},
                {"boxa.bmp", sampleBytes("boxa.bmp")},
                {"boxb.bmp", sampleBytes("boxb.bmp")}},
               0, totals(1, 0, 0, 0)),
        checks("SampleTrack", {"--track", "track.fin"},
               {{"track.fin", sampleBytes("track.fin")},
                {"track.pan", sampleBytes("track.pan")},
                {"track.fan", sampleBytes("track.fan")},
                {"box.prm", sampleBytes("box.prm")},
                {"tree.prm", sampleBytes("tree.prm")},
                {"cone.prm", sampleBytes("cone.prm")},
                {"ramp.prm", sampleBytes("ramp.prm")}},
               0, totals(7, 0, 0, 0)),
        checks("FileKind", {"m.txt"}, {{"m.txt", kClean}}, 1,
               "m.txt: error: zocheck checks models (.prm, .i-p) and track files (.fin, .pan, "
               ".fan), not this kind of file [file-kind]\n" +
                   totals(1, 1, 0, 0)),
        checks("FileRead", {"none.prm"}, {}, 1,
               "none.prm: error: cannot be opened: No such file or directory [file-read]\n" +
                   totals(1, 1, 0, 0)),
        checksModel(
            "SizeTruncated", kClean.substr(0, kClean.size() - 1), 1,
            "m.prm: error: the file holds 219 bytes; its count asks for 220 [size-truncated]\n" +
                totals(1, 1, 0, 0)),
        checks("SizeTruncatedHeader", {"t.pan"}, {{"t.pan", std::string(11, '\0')}}, 1,
               "t.pan: error: the file holds 11 bytes, fewer than the 12 of its header "
               "[size-truncated]\n" +
                   totals(1, 1, 0, 0)),
        checksModel("SizeTrailing", kClean + "abc", 0,
                    "m.prm: warning: 3 bytes follow the last vertex; the suite ignores them, and "
                    "leaves them out when it writes the file [size-trailing]\n" +
                        totals(1, 0, 1, 0)),
        checksModel("NotFinitePosition", withVertex(3, {{0, kInf, 1}}), 1,
                    "m.prm: vertex 3: error: the position is not finite [not-finite]\n" +
                        totals(1, 1, 0, 0)),
        checksModel(
            "NotFiniteTextureCoordinates",
            [] {
                // Same corners and sheet as the clean triangle, so the coordinate set next is the
                // only difference.
                PolygonSpec p = triangleOf(0, 1, 2);
                // Coordinates are stored two to a corner, so index 3 is the second one of corner 1
                // (3 / 2 = 1), the corner the message names. One bad value of the two is enough.
                p.uv[3] = kNan;
                // The geometry stays finite, so the finding concerns the texture coordinates and
                // not a position.
                return withPolygon(1, p);
            }(),
            1,
            "m.prm: polygon 1: error: the texture coordinates of corner 1 are not finite "
            "[not-finite]\n" +
                totals(1, 1, 0, 0)),
        checks("MeshHeader", {"m.i-p"}, {{"m.i-p", ipHeader}}, 0,
               "m.i-p: warning: the 16-byte header of an .i-p file is not all zero; the suite "
               "writes zeros [mesh-header]\n" +
                   totals(1, 0, 1, 0)),
        checksModel("MeshVertexIndex", withPolygon(1, triangleOf(0, 9, 2)), 1,
                    "m.prm: polygon 1: error: vertex index 9 is past the last vertex (3) "
                    "[mesh-vertex-index]\n" +
                        totals(1, 1, 0, 0)),
        checksModel("MeshFourthCorner", withPolygon(1, triangleOf(0, 1, 2, 0, 3)), 0,
                    "m.prm: polygon 1: warning: a triangle whose fourth vertex index is set (3): a "
                    "quad without its flag? [mesh-fourth-corner]\n" +
                        totals(1, 0, 1, 0)),
        checksModel("MeshQuadCorner", model({quadOf(0, 1, 2, 2), triangleOf(0, 2, 3)}, square()), 0,
                    "m.prm: polygon 0: warning: a quad whose fourth corner is its corner 2 again "
                    "(vertex 2): a triangle with the quad flag? [mesh-quad-corner]\n" +
                        totals(1, 0, 1, 0)),
        checksModel(
            "MeshTexture",
            model({quadOf(0, 1, 2, 3), triangleOf(0, 1, 2, 12), triangleOf(0, 2, 3, -5)}, square()),
            0,
            "m.prm: polygon 1: warning: texture 12 is sheet M, past sheet J; the suite does "
            "not know whether the game has it [mesh-texture]\n"
            "m.prm: polygon 2: warning: texture -5 is a value the suite does not know (sheets "
            "are 0 to 9, solid -1, invisible -2) [mesh-texture]\n" +
                totals(1, 0, 2, 0)),
        checksModel(
            "MeshZeroArea", withPolygon(1, triangleOf(0, 2, 0)), 0,
            "m.prm: polygon 1: warning: the polygon has no area: its corners lie on one line "
            "or one point [mesh-zero-area]\n" +
                totals(1, 0, 1, 0)),
        checksModel(
            // Thin polygons on both sides of the bound (a side of 1, twice
            // the area 1e-9 of it), and a quad whose first triangle alone
            // has no area.
            "MeshZeroAreaNearTheBound",
            model({triangleOf(0, 1, 2), triangleOf(0, 1, 3), quadOf(0, 1, 4, 5)},
                  {{{0, 0, 0}},
                   {{1, 0, 0}},
                   {{0.5f, 0, 5e-10f}},
                   {{0.5f, 0, 3e-9f}},
                   {{2, 0, 0}},
                   {{0, 0, 1}}}),
            0,
            "m.prm: polygon 0: warning: the polygon has no area: its corners lie on one line "
            "or one point [mesh-zero-area]\n" +
                totals(1, 0, 1, 0)),
        checksModel("MeshNormalZero", withVertex(2, {{1, 0, 1}, {0, 0, 0}}), 0,
                    "m.prm: vertex 2: warning: the normal has no length: the surface faces no "
                    "direction [mesh-normal-zero]\n" +
                        totals(1, 0, 1, 0)),
        checksModel(
            "MeshNormalLength", withVertex(2, {{1, 0, 1}, {0, -2, 0}}), 0,
            "m.prm: vertex 2: warning: the normal's length is 2, far from 1 (more than 0.01 "
            "off) [mesh-normal-length]\n" +
                totals(1, 0, 1, 0)),
        checksModel(
            "MeshUnusedVertex",
            [] {
                // Gets a fifth vertex below, while the polygons stay those of the clean model.
                std::vector<V> vertices = square();
                // Becomes vertex 4. It lies away from the square's corners, since at one of them,
                // with the same normal, it would count as a duplicate too.
                vertices.push_back({{5, 0, 5}});
                // Both clean polygons stop at index 3, so vertex 4 is left over. An info does not
                // raise the status, which stays 0.
                return model(cleanPolygons(), vertices);
            }(),
            0,
            "m.prm: vertex 4: info: no polygon uses it [mesh-unused-vertex]\n" +
                totals(1, 0, 0, 1)),
        checksModel(
            "MeshDuplicateVertex",
            [] {
                // The square's corners all differ from one another, so the copy added next makes
                // the only pair.
                std::vector<V> vertices = square();
                // Vertex 4 equals vertex 0 in position and normal. The finding is placed at the
                // later of the two and names the earlier.
                vertices.push_back(vertices[0]);
                // The triangle takes vertex 4 in place of 0 while the quad keeps 0, so both are in
                // use and no mesh-unused-vertex line appears beside the duplicate.
                return model({quadOf(0, 1, 2, 3), triangleOf(4, 1, 2)}, vertices);
            }(),
            0,
            "m.prm: vertex 4: info: the same position and normal as vertex 0 "
            "[mesh-duplicate-vertex]\n" +
                totals(1, 0, 0, 1)),
        checksModel(
            // A -0 is the 0 it equals, in the position and in the normal.
            "MeshDuplicateVertexSignOfZero",
            [] {
                // The same arrangement as the row before, with a fifth vertex that equals vertex 0
                // in value but not in its bytes.
                std::vector<V> vertices = square();
                // In IEEE floats -0 and 0 compare equal but differ in the sign bit, so a
                // comparison or hash of the raw bytes would miss this pair. The x and z of the
                // position and the z of the normal carry the sign.
                vertices.push_back({{-0.0f, 0, -0.0f}, {0, -1, -0.0f}});
                // The triangle uses vertex 4 here as well, to keep it from being reported as
                // unused.
                return model({quadOf(0, 1, 2, 3), triangleOf(4, 1, 2)}, vertices);
            }(),
            0,
            "m.prm: vertex 4: info: the same position and normal as vertex 0 "
            "[mesh-duplicate-vertex]\n" +
                totals(1, 0, 0, 1)),
        checksModel("ManyOfAKindAreFolded", manyUnused(), 0, manyUnusedOut()),
        checks("SheetMissing", {"m.prm", "--sheet-images", "m%c.bmp"}, {{"m.prm", kClean}}, 0,
               "m.prm: sheet A: warning: the model uses the sheet, and its picture 'ma.bmp' "
               "cannot be opened: No such file or directory [sheet-missing]\n" +
                   totals(1, 0, 1, 0)),
        checks("SheetUndecodable", {"m.prm", "--sheet-images", "m%c.bmp"},
               {{"m.prm", kClean}, {"ma.bmp", "no picture at all"}}, 1,
               "m.prm: sheet A: error: the picture 'ma.bmp' does not decode: it is no BMP, PNG, "
               "TGA or JPEG image (unknown image type) "
               "[sheet-undecodable]\n" +
                   totals(1, 1, 0, 0)),

        // Tracks.
        checks("CleanTrack", {"--track", "t.fin"}, {{"t.fin", fin}, {"m.prm", kClean}}, 0,
               totals(2, 0, 0, 0)),
        checks("TrackModelMissing", {"--track", "t.fin"}, {{"t.fin", fin}}, 1,
               "t.fin: placement 1: error: the model 'm' (2 placements) has no file 'm.prm' in "
               "'.' [track-model-missing]\n" +
                   totals(1, 1, 0, 0)),
        checks("TrackModelsFolderUnreadable", {"--track", "t.fin", "--models", "none"},
               {{"t.fin", fin}}, 1,
               "t.fin: error: Cannot read folder 'none': No such file or directory [file-read]\n" +
                   totals(1, 1, 0, 0)),
        checks("TrackModelsFolder", {"--track", "t.fin", "--models", "models"},
               {{"t.fin", fin}, {"models/m.prm", kClean}}, 0, totals(2, 0, 0, 0)),
        checks("TrackModelCase", {"--track", "t.fin"},
               {{"t.fin", finBytes({placed("startpos", {}), placed("M", {1, 0, 0})})},
                {"m.prm", kClean}},
               0,
               "t.fin: placement 1: warning: the model 'M' is found as 'm.prm' only with letter "
               "case ignored, as on Windows; a system that tells letter case apart finds no file "
               "[track-model-case]\n" +
                   totals(2, 0, 1, 0)),
        checks("TrackModelTwins", {"--track", "t.fin"},
               {{"t.fin", fin}, {"m.prm", kClean}, {"M.prm", kClean}}, 0,
               "t.fin: placement 1: warning: model files 'M.prm' and 'm.prm' in '.' differ only "
               "in letter case; 'm.prm' is used. [track-model-twins]\n" +
                   totals(2, 0, 1, 0),
               "Windows keeps no two names that differ only in letter case"),
        checks("TrackModelErrors", {"--track", "t.fin"},
               {{"t.fin", fin}, {"m.prm", withPolygon(1, triangleOf(0, 9, 2))}}, 1,
               "t.fin: placement 1: error: the model 'm' (2 placements) fails its own checks "
               "with 1 error, listed under 'm.prm' [track-model-errors]\n"
               "m.prm: polygon 1: error: vertex index 9 is past the last vertex (3) "
               "[mesh-vertex-index]\n" +
                   totals(2, 2, 0, 0)),
        checksPlacements(
            "TrackRotation",
            {placed("startpos", {}), placed("m", {1, 0, 0}, {2, 0, 0, 0, 2, 0, 0, 0, 2}),
             placed("m", {2, 0, 0}, {1, 0.5f, 0, 0, 1, 0, 0, 0, 1}),
             placed("m", {3, 0, 0}, {-1, 0, 0, 0, 1, 0, 0, 0, 1}),
             placed("m", {4, 0, 0}, {1, 0, 0, 1, 0, 0, 0, 0, 1})},
            0,
            "t.fin: placement 1: warning: the rotation scales the model (its rows' lengths "
            "are 2, 2 and 2) [track-rotation]\n"
            "t.fin: placement 2: warning: the rotation shears the model (rows 0 and 1 are not "
            "at right angles) [track-rotation]\n"
            "t.fin: placement 3: warning: the rotation mirrors the model (its determinant is "
            "negative) [track-rotation]\n"
            "t.fin: placement 4: warning: the rotation is singular: it flattens the model "
            "onto a plane, a line or a point [track-rotation]\n" +
                totals(1, 0, 4, 0)),
        checksPlacements(
            "TrackStartNone", {placed("m", {})}, 0,
            "t.fin: warning: no placement of the start position's marker startpos: zostart "
            "finds no start [track-start-none]\n" +
                totals(1, 0, 1, 0)),
        checksPlacements(
            "TrackStartMany", {placed("startpos", {}), placed("StartPos", {1, 0, 0})}, 0,
            "t.fin: placement 1: warning: another start position: placement 0 is one already "
            "[track-start-many]\n" +
                totals(1, 0, 1, 0)),
        checksPlacements(
            "TrackDuplicate",
            {placed("startpos", {}), placed("m", {1, 2, 3}), placed("n", {1, 2, 3}),
             placed("m", {1, 2, -0.0f}), placed("m", {1, 2, 3})},
            0,
            "t.fin: placement 4: warning: the same model 'm' at the same place and turn as "
            "placement 1 [track-duplicate]\n" +
                totals(1, 0, 1, 0)),
        checksPlacements(
            // A -0 is the 0 it equals, in the position and in the rotation.
            "TrackDuplicateSignOfZero",
            {placed("startpos", {}), placed("m", {1, 0, 0}, {0, 0, 1, 0, 1, 0, -1, 0, 0}),
             placed("m", {1, -0.0f, -0.0f}, {-0.0f, -0.0f, 1, 0, 1, -0.0f, -1, 0, -0.0f})},
            0,
            "t.fin: placement 2: warning: the same model 'm' at the same place and turn as "
            "placement 1 [track-duplicate]\n" +
                totals(1, 0, 1, 0)),
        checksPlacements(
            "TrackNameUnterminated", {placed("startpos", {}), placed(std::string(24, 'n'), {})}, 0,
            "t.fin: placement 1: warning: the name fills all 24 bytes with no closing zero "
            "byte; the suite does not know how the game reads it "
            "[track-name-unterminated]\n" +
                totals(1, 0, 1, 0)),
        checksPlacements(
            "TrackNameBytes",
            {placed("startpos", {}), placed("a/b", {1, 0, 0}), placed("", {2, 0, 0}),
             placed("tab\there", {3, 0, 0})},
            1,
            "t.fin: placement 1: error: the name 'a/b' holds the byte 0x2F, which a file name "
            "cannot hold [track-name-bytes]\n"
            "t.fin: placement 2: error: the name is empty: no model file has it "
            "[track-name-bytes]\n"
            "t.fin: placement 3: error: the name 'tab\there' holds the byte 0x09, which a "
            "file name cannot hold [track-name-bytes]\n" +
                totals(1, 3, 0, 0)),
        checksPlacements("TrackNotFinite",
                         {placed("startpos", {}), placed("m", {1, kNan, 0}),
                          placed("m", {1, 0, 0}, {kInf, 0, 0, 0, 1, 0, 0, 0, 1})},
                         1,
                         "t.fin: placement 1: error: the position is not finite [not-finite]\n"
                         "t.fin: placement 2: error: the rotation is not finite [not-finite]\n" +
                             totals(1, 2, 0, 0)),
        checksPlacements(
            // The name and the turn seen just before: the position alone
            // decides, its z as well as its x.
            "TrackNotFiniteAfterItsName",
            {placed("startpos", {}), placed("m", {2, 0, 0}), placed("m", {1, 0, kInf}),
             placed("m", {kNan, 0, 0})},
            1,
            "t.fin: placement 2: error: the position is not finite [not-finite]\n"
            "t.fin: placement 3: error: the position is not finite [not-finite]\n" +
                totals(1, 2, 0, 0)),
        checks("NodeFar", {"--track", "t.fin"},
               {{"t.fin", fin},
                {"m.prm", kClean},
                {"t.pan", nodes({{5, 0, 5}, {0, 0, 111}})},
                {"t.fan", aiNodes({{{0, 0, 0}, {1, 0, 1}}, {{-200, 0, 0}, {0, 0, 0}}})}},
               0,
               "t.pan: pos node 1: warning: the node lies 101 units outside the placements' "
               "extent (x 0 to 10, y 0 to 0, z 0 to 10) [node-far]\n"
               "t.fan: AI node 1: warning: the node lies 200 units outside the placements' "
               "extent (x 0 to 10, y 0 to 0, z 0 to 10) [node-far]\n" +
                   totals(4, 0, 2, 0)),
        checks("NodesAlone", {"t.pan", "t.fan"},
               {{"t.pan", nodes({{5, 0, 5}, {0, kNan, 111}})},
                {"t.fan", aiNodes({{{0, 0, 0}, {kInf, 0, 1}}})}},
               1,
               "t.pan: pos node 1: error: the position is not finite [not-finite]\n"
               "t.fan: AI node 0: error: the second point is not finite [not-finite]\n" +
                   totals(2, 2, 0, 0)),
        checks("Json", {"--json", "m.prm"}, {{"m.prm", withPolygon(1, triangleOf(0, 9, 2))}}, 1,
               "{\n"
               "  \"files\": [\n"
               "    {\n"
               "      \"file\": \"m.prm\",\n"
               "      \"numErrors\": 1,\n"
               "      \"numWarnings\": 0,\n"
               "      \"numInfos\": 0,\n"
               "      \"findings\": [\n"
               "        {\n"
               "          \"code\": \"mesh-vertex-index\",\n"
               "          \"severity\": \"error\",\n"
               "          \"message\": \"vertex index 9 is past the last vertex (3)\",\n"
               "          \"place\": \"polygon 1\"\n"
               "        }\n"
               "      ],\n"
               "      \"truncated\": false,\n"
               "      \"notListed\": []\n"
               "    }\n"
               "  ],\n"
               "  \"numErrors\": 1,\n"
               "  \"numWarnings\": 0,\n"
               "  \"numInfos\": 0\n"
               "}\n"),

        // The command line.
        checks("NoArguments", {}, {}, 2, kUsage),
        checks("ModelsWithoutTrack", {"m.prm", "--models", "d"}, {{"m.prm", kClean}}, 2, kUsage),
        checks("FilesWithTrack", {"--track", "t.fin", "m.prm"}, {{"t.fin", fin}}, 2, kUsage),
        checks("OptionWithoutValue", {"m.prm", "--sheet-images"}, {{"m.prm", kClean}}, 2, kUsage),
        checks("OptionTwice", {"--track", "a.fin", "--track", "b.fin"}, {}, 2,
               "Error: --track is given more than once\n"),
    };
}

// Built once and kept for the whole run: the parameterised tests and CheckCodes both read it, so
// the comparison with the manual covers exactly the rows that are run.
const std::vector<ProgramCase> kCases = cases();

// Adds nothing to ProgramTable but a name of its own, so that the rows below are attached to this
// suite alone.
class CheckTable : public ProgramTable {};
// Each row runs as a test of its own, so one failing row does not hide the others and a single one
// can be picked with a filter.
TEST_P(CheckTable, Runs) { expectCase(GetParam()); }
// GoogleTest takes the names caseName returns as test name suffixes; they must be unique and hold
// only letters, digits and underscores, or the program stops at start-up.
INSTANTIATE_TEST_SUITE_P(Check, CheckTable, ::testing::ValuesIn(kCases), caseName);

// The codes zocheck(1) documents, from its list of findings.
std::set<std::string> documentedCodes() {
    // A path to a file, of which only the folder is used: the page is looked for in man/ beside
    // it. The path must contain a '/', because without one rfind finds nothing and the file's own
    // name stays in the path.
    const std::string manual = ZO_MANUAL;
    // Held in a variable because the regex iterators below point into this text and need it to
    // outlive the loop.
    const std::string page = readBytes(manual.substr(0, manual.rfind('/')) + "/man/zocheck.1");
    std::set<std::string> codes;
    // Matches a tagged item whose tag is one bold word: a line .TP, then \fB, the word and \fR.
    // The word may hold backslashes because the page writes a hyphen as \-, so mesh\-texture is
    // taken whole and turned into mesh-texture below. Anything else the page set in this exact
    // form would be taken for a code and upset the comparison.
    const std::regex item(R"(\n\.TP\n\\fB([a-z\\-]+)\\fR)");
    // `end` is a default-made iterator, which is what the search becomes when no match is left; a
    // page with no such item gives an empty set.
    for (std::sregex_iterator it(page.begin(), page.end(), item), end; it != end; ++it)
        codes.insert(std::regex_replace((*it)[1].str(), std::regex(R"(\\-)"), "-"));
    return codes;
}

// Every code the page documents is shown by a row of the table, and every
// code a row shows is documented.
TEST(CheckCodes, EveryDocumentedCodeIsShownByARow) {
    // A set, because several rows show the same code, not-finite for one, and each should count
    // once.
    std::set<std::string> shown;
    // A code in a text report stands in brackets at the end of its line. Demanding a letter first
    // keeps out the "[--json]" that ends a line of the usage text, which some rows expect as their
    // output.
    const std::regex code(R"(\[([a-z][a-z-]+)\]\n)");
    // In the JSON report the code is a quoted value instead. The raw string needs the delimiter x,
    // because the pattern itself contains )" and would otherwise end there.
    const std::regex json(R"x("code": "([a-z-]+)")x");
    // Both patterns are tried on every row, so a row need not say which form of report it expects;
    // rows without findings simply add nothing.
    for (const ProgramCase& row : kCases) {
        for (std::sregex_iterator it(row.out.begin(), row.out.end(), code), end; it != end; ++it)
            shown.insert((*it)[1]);
        for (std::sregex_iterator it(row.out.begin(), row.out.end(), json), end; it != end; ++it)
            shown.insert((*it)[1]);
    }
    // Read when the test runs, not with the table, so a page that cannot be read concerns this
    // test and not the rows.
    const std::set<std::string> documented = documentedCodes();
    // The equality below would still hold if a code vanished from both the page and the table.
    // This floor catches that: the rows show 28 different codes, so losing one from both sides
    // leaves 27 and fails.
    EXPECT_GE(documented.size(), 28u);
    // Works in both directions: a documented code without a row and a shown code without an entry
    // each make the sets differ.
    EXPECT_EQ(shown, documented);
}

}  // namespace
