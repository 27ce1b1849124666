// zoscene and zoplace as programs: a track out to a glTF scene or a map and
// its placements back, refusals, the model lookup, instancing, the
// conventions of the transform, and edits made in the scene coming back.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "program_case.h"
#include "samples.h"
#include "scratch.h"
#include "strict_glb.h"
#include "tool_runner.h"
#include "track_bytes.h"

using namespace testsupport;
using Json = nlohmann::json;

namespace {

// Three rows of three, stored row after row: row i says where the model's axis i points in the
// world. With the identity, a model point is only shifted by the position.
constexpr std::array<float, 9> kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};
// A quarter turn about the vertical: the model's z (its nose) along +x.
constexpr std::array<float, 9> kNoseAlongX{0, 0, -1, 0, 1, 0, 1, 0, 0};

const std::string kBox = sampleBytes("box.prm");
const std::string kRamp = sampleBytes("ramp.prm");

// One model name placed twice, the second time turned. Cut to 50 bytes it cannot hold even one
// record of 72, which is how refusals() makes a damaged base.
const std::string kTwoBoxes =
    finBytes({{"box", {1, 2, 3}, kIdentity}, {"box", {4, 5, 6}, kNoseAlongX}});

const char* const kSceneUsage =
    "Usage: zoscene  <track.fin>  <scene.glb|scene.gltf|map.svg>  [options]\n\n"
    "  Writes the track 'track.fin' as one glTF 2.0 scene (.glb: one binary file;\n"
    "  .gltf: text, data and pictures beside it), every placement a node of its\n"
    "  model, or as a map of the track seen from above (.svg).\n\n"
    "Options:\n"
    "  --models <folder>         where the models (<name>.prm) are; default: the\n"
    "                            .fin file's folder\n"
    "  --pos-nodes <file.pan>    shows the track's pos nodes too\n"
    "  --ai-nodes <file.fan>     shows the track's AI nodes too\n"
    "  --sheet-images <pattern>  the texture sheets' pictures, %c standing for the\n"
    "                            sheet's letter (track%c.bmp: tracka.bmp, ...; %C:\n"
    "                            trackA.bmp)\n";

const char* const kPlaceUsage =
    "Usage: zoplace  <scene.glb|scene.gltf>  <track.fin>  [options]\n\n"
    "  Writes the placements of the scene's nodes into 'track.fin'. Where the\n"
    "  file exists, it is the base: a placement left as zoscene wrote it keeps\n"
    "  its bytes, a moved or turned one gets its new position and rotation, a\n"
    "  copy is added and a deleted one removed.\n\n"
    "Options:\n"
    "  --keep-others             a placement without a node stays as it is\n"
    "  --node-records <file>     writes which record each node became (JSON)\n"
    "  --pos-nodes <file.pan>    moves the pos nodes to the scene's \"pos node #<n>\"\n"
    "  --ai-nodes <file.fan>     moves the AI nodes' points to the scene's \"ai node\n"
    "                            #<n> first\" and \"ai node #<n> second\"\n";

std::vector<ProgramCase> refusals() {
    const Files track = {{"t.fin", kTwoBoxes}, {"box.prm", kBox}};
    const std::string notFinite =
        finBytes({{"box", {1, 2, 3}, kIdentity}, {"box", {NAN, 0, 0}, kIdentity}});
    return {
        refusedCase("SceneUsageWithoutArguments", "zoscene", {}, {}, kSceneUsage, ""),
        refusedCase("SceneUsageWithOneName", "zoscene", {"t.fin"}, track, kSceneUsage, ""),
        refusedCase("SceneUsageWithThreeNames", "zoscene", {"t.fin", "a.glb", "b.glb"}, track,
                    kSceneUsage, ""),
        refusedCase("SceneUsageForAnOptionWithoutValue", "zoscene", {"t.fin", "a.glb", "--models"},
                    track, kSceneUsage, ""),
        refusedCase("SceneOptionTwice", "zoscene",
                    {"t.fin", "a.glb", "--models", ".", "--models", "."}, track,
                    "Error: --models is given more than once\n", ""),
        refusedCase("SceneTrackNotFin", "zoscene", {"box.prm", "a.glb"}, track,
                    "Error: Track file must be a .fin file\n", ""),
        refusedCase("SceneOutputOfNoKnownKind", "zoscene", {"t.fin", "a.obj"}, track,
                    "Error: Output file must be a .glb, .gltf or .svg file\n", ""),
        refusedCase("SceneNoTrackFile", "zoscene", {"none.fin", "a.glb"}, track, "",
                    "Cant read file 'none.fin': No such file or directory\n"),
        refusedCase("SceneRecordNotFinite", "zoscene", {"bad.fin", "a.glb"},
                    {{"bad.fin", notFinite}, {"box.prm", kBox}},
                    "Error: Placement 2 of 'bad.fin' has a position or rotation that is not "
                    "finite.\n",
                    ""),
        refusedCase("SceneModelFileDamaged", "zoscene", {"t.fin", "a.glb"},
                    {{"t.fin", kTwoBoxes}, {"box.prm", kBox.substr(0, 100)}},
                    "File 'box.prm' is truncated or corrupt.\n", ""),
        refusedCase("SceneModelsFolderMissing", "zoscene", {"t.fin", "a.glb", "--models", "none"},
                    track, "", "Cannot read folder 'none': No such file or directory\n"),
        refusedCase("ScenePosNodesOfWrongKind", "zoscene",
                    {"t.fin", "a.glb", "--pos-nodes", "t.fin"}, track,
                    "Error: File 't.fin' is not Pos Node file (.pan).\n", ""),
        refusedCase("ScenePosNodeNotFinite", "zoscene", {"t.fin", "a.glb", "--pos-nodes", "n.pan"},
                    {{"t.fin", kTwoBoxes},
                     {"box.prm", kBox},
                     {"n.pan", nodeHeaderBytes(1, "") + posNodeBytes({0, INFINITY, 0}, 1)}},
                    "Error: Node 1 of 'n.pan' has a point that is not finite.\n", ""),
        // The map cannot put such a node anywhere either.
        refusedCase("MapPosNodeNotFinite", "zoscene", {"t.fin", "m.svg", "--pos-nodes", "n.pan"},
                    {{"t.fin", kTwoBoxes},
                     {"box.prm", kBox},
                     {"n.pan", nodeHeaderBytes(2, "") + posNodeBytes({0, 0, 0}, 1) +
                                   posNodeBytes({NAN, 0, 0}, 2)}},
                    "Error: Node 2 of 'n.pan' has a point that is not finite.\n", ""),
        refusedCase(
            "MapAiNodeNotFinite", "zoscene", {"t.fin", "m.svg", "--ai-nodes", "n.fan"},
            {{"t.fin", kTwoBoxes},
             {"box.prm", kBox},
             {"n.fan", nodeHeaderBytes(1, "") + aiNodeBytes({0, 0, 0}, {0, -INFINITY, 0}, 1)}},
            "Error: Node 1 of 'n.fan' has a point that is not finite.\n", ""),
        refusedCase("PlaceUsageWithoutArguments", "zoplace", {}, {}, kPlaceUsage, ""),
        refusedCase("PlaceUsageWithOneName", "zoplace", {"s.glb"}, {}, kPlaceUsage, ""),
        refusedCase("PlaceNodeRecordsWithoutName", "zoplace", {"s.glb", "t.fin", "--node-records"},
                    track, kPlaceUsage, ""),
        refusedCase("PlaceNodeRecordsTwice", "zoplace",
                    {"s.glb", "t.fin", "--node-records", "a.json", "--node-records", "b.json"},
                    track, "Error: --node-records is given more than once\n", ""),
        refusedCase("PlaceSceneOfNoKnownKind", "zoplace", {"s.obj", "t.fin"}, track,
                    "Error: Scene file must be a .gltf or .glb file\n", ""),
        refusedCase("PlaceTrackNotFin", "zoplace", {"s.glb", "t.pan"}, track,
                    "Error: Track file must be a .fin file\n", ""),
        refusedCase("PlaceNoSceneFile", "zoplace", {"s.glb", "t.fin"}, track, "",
                    "Cant read file 's.glb': No such file or directory\n"),
        refusedCase("PlaceSceneNotGlb", "zoplace", {"s.glb", "t.fin"},
                    {{"s.glb", "glTF but not really"}},
                    "Error: File 's.glb' is no binary glTF file.\n", ""),
        refusedCase("PlaceSceneMalformedJson", "zoplace", {"s.gltf", "t.fin"},
                    {{"s.gltf", "{\"nodes\": [}"}}, "Error: File 's.gltf' is no glTF JSON.\n", ""),
        refusedCase(
            "PlaceSceneNestedTooDeeply", "zoplace", {"s.gltf", "t.fin"},
            {{"s.gltf", "{\"extras\":" + std::string(100, '[') + std::string(100, ']') + "}"}},
            "Error: File 's.gltf' nests its JSON too deeply.\n", ""),
        refusedCase("PlaceTransformNotFinite", "zoplace", {"s.gltf", "t.fin"},
                    {{"s.gltf", R"({"nodes": [{"name": "box #1", "translation": [1, 2]}]})"}},
                    "Error: File 's.gltf' has a node whose transform is no list of finite "
                    "numbers.\n",
                    ""),
        refusedCase("PlaceChildNotThere", "zoplace", {"s.gltf", "t.fin"},
                    {{"s.gltf", R"({"nodes": [{"name": "box #1", "children": [7]}]})"}},
                    "Error: File 's.gltf' names a node it does not have.\n", ""),
        // Each scale is finite, their product is not: a parent at 1e200 over
        // a child at 1e200 would otherwise compare equal to anything.
        refusedCase("PlaceNodeAtInfinity", "zoplace", {"s.gltf", "t.fin"},
                    {{"s.gltf", R"({"meshes": [{"name": "box"}], "nodes": [
                        {"name": "group", "scale": [1e200, 1e200, 1e200], "children": [1]},
                        {"name": "box #1", "mesh": 0, "scale": [1e200, 1e200, 1e200]}]})"},
                     {"t.fin", kTwoBoxes}},
                    "Error: node 'box #1' lies beyond what a placement holds.\n", ""),
        refusedCase("PlaceMeshNotThere", "zoplace", {"s.gltf", "t.fin"},
                    {{"s.gltf", R"({"nodes": [{"name": "box #1", "mesh": 3}]})"}},
                    "Error: File 's.gltf' names a mesh it does not have.\n", ""),
        refusedCase("PlaceNoPlacementNode", "zoplace", {"s.gltf", "t.fin"},
                    {{"s.gltf",
                      R"({"meshes": [{"name": "Cube"}], "nodes": [{"name": "Cube", "mesh": 0}]})"}},
                    "Warning: node 'Cube' places no model of the track; it is left out.\n"
                    "Error: Scene 's.gltf' holds no placement node.\n",
                    ""),
        refusedCase("PlaceBaseDamaged", "zoplace", {"s.gltf", "t.fin"},
                    {{"s.gltf", R"({"nodes": []})"}, {"t.fin", kTwoBoxes.substr(0, 50)}},
                    "File 't.fin' is truncated or corrupt.\n", ""),
        // The base is read first, but a scene that cannot be read is what
        // the run reports.
        refusedCase("PlaceSceneReportedBeforeBase", "zoplace", {"s.gltf", "t.fin"},
                    {{"s.gltf", "{\"nodes\": [}"}, {"t.fin", kTwoBoxes.substr(0, 50)}},
                    "Error: File 's.gltf' is no glTF JSON.\n", ""),
        // The JSON's text as the suite's JSON library reads it: a byte-order
        // mark before it and a 0 byte ending it are taken; after that byte
        // nothing may follow; its strings are UTF-8 without overlong forms
        // or surrogates, escaped or not; a number that overflows a double
        // is refused.
        refusedCase("PlaceSceneAfterAByteOrderMark", "zoplace", {"s.gltf", "t.fin"},
                    {{"s.gltf", "\xEF\xBB\xBF{\"nodes\": []}"}, {"t.fin", kTwoBoxes}},
                    "Error: Scene 's.gltf' holds no placement node.\n", ""),
        refusedCase("PlaceSceneEndedByAZeroByte", "zoplace", {"s.gltf", "t.fin"},
                    {{"s.gltf", std::string("{\"nodes\": []}\0", 14)}, {"t.fin", kTwoBoxes}},
                    "Error: Scene 's.gltf' holds no placement node.\n", ""),
        refusedCase("PlaceSceneTextAfterAZeroByte", "zoplace", {"s.gltf", "t.fin"},
                    {{"s.gltf", std::string("{\"nodes\": []}\0{}", 16)}, {"t.fin", kTwoBoxes}},
                    "Error: File 's.gltf' is too large a glTF file to read.\n", ""),
        refusedCase("PlaceSceneLoneSurrogate", "zoplace", {"s.gltf", "t.fin"},
                    {{"s.gltf", R"({"nodes": [{"name": "box \udc00 #1"}]})"}},
                    "Error: File 's.gltf' is no glTF JSON.\n", ""),
        refusedCase("PlaceSceneOverlongText", "zoplace", {"s.gltf", "t.fin"},
                    {{"s.gltf", "{\"nodes\": [{\"na\xC0\xAFme\": 1}]}"}},
                    "Error: File 's.gltf' is no glTF JSON.\n", ""),
        refusedCase("PlaceSceneSurrogateBytes", "zoplace", {"s.gltf", "t.fin"},
                    {{"s.gltf", "{\"nodes\": [{\"name\": \"\xED\xA0\x80\"}]}"}},
                    "Error: File 's.gltf' is no glTF JSON.\n", ""),
        refusedCase(
            "PlaceSceneNumberOverflows", "zoplace", {"s.gltf", "t.fin"},
            {{"s.gltf", R"({"nodes": [{"name": "box #1", "translation": [1e309, 0, 0]}]})"}},
            "Error: File 's.gltf' is no glTF JSON.\n", ""),
    };
}

// A suite of its own for the table, so a further refusal needs only a row in refusals(). Its name
// goes through caseName into the test's name, so it must be unique and made of letters, digits and
// underscores.
class SceneRefusals : public ProgramTable {};
TEST_P(SceneRefusals, Runs) { expectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Scene, SceneRefusals, ::testing::ValuesIn(refusals()), caseName);

// The JSON of a .gltf, or of a .glb read strictly (its container held to
// the binary form's layout).
Json sceneJson(const std::string& bytes) {
    if (bytes.rfind("glTF", 0) == 0) return readGlb(bytes).document;
    return Json::parse(bytes);
}

// The 4 x 4 matrix (column after column) of a node's translation, rotation
// and scale.
std::array<double, 16> nodeMatrix(const Json& node) {
    // glTF lets a node leave out any of the three, and these are the values it then has: no shift,
    // no turn, scale 1. A node's "matrix" property is not read here.
    std::array<double, 3> t{0, 0, 0}, s{1, 1, 1};
    std::array<double, 4> q{0, 0, 0, 1};
    if (node.contains("translation")) t = node["translation"].get<std::array<double, 3>>();
    if (node.contains("rotation")) q = node["rotation"].get<std::array<double, 4>>();
    if (node.contains("scale")) s = node["scale"].get<std::array<double, 3>>();
    // glTF stores a quaternion as x, y, z, w, with w last. The formula gives a pure rotation only
    // for a quaternion of length 1. For example (0, 0.7071, 0, 0.7071) gives r[0][2] = 2 * y * w =
    // 1 and r[2][0] = -1, so +z turns to +x.
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    // Starts as zeros, so the bottom row needs only m[15] set afterwards.
    std::array<double, 16> m{};
    // The scale acts before the rotation, so s[c] multiplies the whole column c. Multiplying the
    // rows instead would scale along the world's axes and give another result for a turned node.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) m[c * 4 + row] = r[row][c] * s[c];
    m[12] = t[0], m[13] = t[1], m[14] = t[2], m[15] = 1;
    return m;
}

// Where a node puts a point given in the game's model axes, in the game's
// world axes: glTF's axes are the game's turned by S = diag(1, -1, -1).
std::array<double, 3> placedPoint(const Json& node, std::array<double, 3> p) {
    // The turn S is its own inverse, so the same two signs flip on the way in and on the way out.
    // A record at (10, -2, 30) must therefore have the node translation (10, 2, -30): the model's
    // origin stays 0 when flipped, and the result flips back to (10, -2, 30).
    const std::array<double, 16> m = nodeMatrix(node);
    const double g[3] = {p[0], -p[1], -p[2]};
    std::array<double, 3> out{};
    // The translation in m[12] to m[14] is added unscaled, as a point has an implied fourth
    // coordinate of 1.
    for (int row = 0; row < 3; ++row)
        out[row] = m[12 + row] + m[row] * g[0] + m[4 + row] * g[1] + m[8 + row] * g[2];
    return {out[0], -out[1], -out[2]};
}

TEST(Scene, EachModelIsOneMeshSharedByItsPlacementsAndMissingOnesAreMarkers) {
    ScratchDir dir;
    writeBytes(dir.path() / "t.fin", finBytes({{"box", {1, 2, 3}, kIdentity},
                                               {"ramp", {0, 0, 0}, kIdentity},
                                               {"box", {4, 5, 6}, kNoseAlongX},
                                               {"startpos", {0, 0, 9}, kIdentity},
                                               {"lamp", {1, 0, 0}, kIdentity},
                                               {"lamp", {2, 0, 0}, kIdentity}}));
    std::filesystem::create_directory(dir.path() / "models");
    writeBytes(dir.path() / "models/box.prm", kBox);
    writeBytes(dir.path() / "models/ramp.prm", kRamp);
    const RunResult r = runTool("zoscene", {"t.fin", "t.gltf", "--models", "models"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Warning: no model file 'lamp.prm' in 'models'; its 2 placements are drawn as "
              "markers.\n"
              "Scene of track 't.fin' written to 't.gltf': 6 placements of 4 models.\n");
    EXPECT_EQ(r.err, "");
    const Json scene = sceneJson(readBytes(dir.file("t.gltf")));
    ASSERT_EQ(scene["meshes"].size(), 4u);
    std::vector<std::string> meshNames;
    for (const Json& mesh : scene["meshes"]) meshNames.push_back(mesh["name"]);
    // Every name without a file shares the one marker mesh; the start
    // position is no missing model: the start marker, of its own mesh and
    // material.
    EXPECT_EQ(meshNames,
              (std::vector<std::string>{"box", "ramp", "startpos", "marker for a missing model"}));
    const auto materialOf = [&](int mesh) {
        return scene["materials"][scene["meshes"][mesh]["primitives"][0]["material"].get<int>()]
                    ["name"];
    };
    EXPECT_EQ(materialOf(2), "start");
    EXPECT_EQ(materialOf(3), "marker");
    const Json& nodes = scene["nodes"];
    ASSERT_EQ(nodes.size(), 6u);
    const std::vector<std::pair<std::string, int>> expected = {{"box #1", 0},  {"ramp #2", 1},
                                                               {"box #3", 0},  {"startpos #4", 2},
                                                               {"lamp #5", 3}, {"lamp #6", 3}};
    const std::string fin = readBytes(dir.file("t.fin"));
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i]["name"], expected[i].first);
        EXPECT_EQ(nodes[i]["mesh"], expected[i].second);
        EXPECT_EQ(nodes[i]["extras"]["record"], i + 1);
        // The record's 72 bytes, as hex.
        std::string hex;
        for (std::size_t k = 0; k < 72; ++k) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x",
                          static_cast<unsigned char>(fin[kFinRecordsAt + 72 * i + k]));
            hex += two;
        }
        EXPECT_EQ(nodes[i]["extras"]["placement"], hex);
    }
    // The buffer beside the .gltf.
    EXPECT_EQ(scene["buffers"][0]["uri"], "t.bin");
    EXPECT_EQ(readBytes(dir.file("t.bin")).size(), scene["buffers"][0]["byteLength"]);
}

// The conventions: a model point p lands at position + p.x r0 + p.y r1 +
// p.z r2; a placement whose third row is (1, 0, 0) turns the ramp's nose (at
// +z) to point along +x.
TEST(Scene, ANodePutsTheModelWhereItsRecordSays) {
    // A true rotation with sine 0.6 and cosine 0.8: each row has length 1, as 0.36 + 0.64 = 1, and
    // the rows are perpendicular. Unlike the quarter turn it mixes two axes, so swapped rows and
    // columns show.
    const std::array<float, 9> tilted{0.8f, 0, -0.6f, 0, 1, 0, 0.6f, 0, 0.8f};
    // Its first two rows are not perpendicular and its determinant is -2, so no translation,
    // rotation and scale can reproduce it.
    const std::array<float, 9> skewed{1, 0.5f, 0, 0, 2, 0, 0, 0, -1};  // sheared and mirrored
    struct Row {
        std::array<float, 9> rotation;
        bool trs;  // glTF can hold it as translation, rotation and scale
    };
    const Row rows[] = {{kIdentity, true}, {kNoseAlongX, true}, {tilted, true}, {skewed, false}};
    for (const Row& row : rows) {
        ScratchDir dir;
        writeBytes(dir.path() / "t.fin", finBytes({{"ramp", {10, -2, 30}, row.rotation}}));
        writeBytes(dir.path() / "ramp.prm", kRamp);
        ASSERT_EQ(runTool("zoscene", {"t.fin", "t.glb"}, dir.path()).status, 0);
        // Taken by value: the JSON it is picked from is a temporary that is gone at the end of the
        // line, and a reference into it would dangle.
        const Json node = sceneJson(readBytes(dir.file("t.glb")))["nodes"][0];
        const std::array<float, 9>& m = row.rotation;
        // The first point is the nose, which tests the third row alone. The second has no zero
        // coordinate, so every row takes part.
        for (const std::array<double, 3> p : {std::array<double, 3>{0, 0, 4}, {-2, -1.5, -2}}) {
            // The rule written out with the rows as m[0..2], m[3..5] and m[6..8]. For the tilted
            // record and the nose (0, 0, 4), x is 10 + 4 * 0.6 = 12.4, y stays -2 and z is 30 + 4
            // * 0.8 = 33.2.
            const std::array<double, 3> want = {10 + p[0] * m[0] + p[1] * m[3] + p[2] * m[6],
                                                -2 + p[0] * m[1] + p[1] * m[4] + p[2] * m[7],
                                                30 + p[0] * m[2] + p[1] * m[5] + p[2] * m[8]};
            const std::array<double, 3> got = placedPoint(node, p);
            for (int a = 0; a < 3; ++a) {
                // For the skewed record the node holds only an approximation, so no exact place
                // can be asked for. The check is that the result is a number at all.
                if (row.trs)
                    EXPECT_NEAR(got[a], want[a], 1e-5);
                else
                    EXPECT_TRUE(std::isfinite(got[a]));
            }
        }
        // The same nose once more against plain numbers, independent of the formula for want: 10 +
        // 4 = 14 along x, and z stays at 30.
        if (m == kNoseAlongX) {
            const std::array<double, 3> nose = placedPoint(node, {0, 0, 4});
            EXPECT_NEAR(nose[0], 14, 1e-6);
            EXPECT_NEAR(nose[2], 30, 1e-6);
        }
    }
}

// The runs build on one another in one folder: first a lone file with another letter case, then
// two files that differ only in case, then a record that matches one of the two exactly.
TEST(Scene, ModelsAreFoundWithLetterCaseIgnored) {
    ScratchDir dir;
    writeBytes(dir.path() / "t.fin", finBytes({{"BOX", {0, 0, 0}, kIdentity}}));
    writeBytes(dir.path() / "Box.prm", kBox);
    RunResult r = runTool("zoscene", {"t.fin", "t.glb"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Scene of track 't.fin' written to 't.glb': 1 placements of 1 models.\n");
    if (toolsRunUnderPrefix()) return;  // Windows holds no two names apart by case alone
    // Holds the ramp under the box's name, so the geometry written later tells which of the two
    // files was read. The record's name BOX equals neither file name exactly.
    writeBytes(dir.path() / "box.prm", kRamp);
    r = runTool("zoscene", {"t.fin", "t.glb"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Warning: model files 'Box.prm' and 'box.prm' in '.' differ only in letter case; "
              "'Box.prm' is used.\n"
              "Scene of track 't.fin' written to 't.glb': 1 placements of 1 models.\n");
    // Now the record's name matches box.prm letter for letter, and the exact match is expected to
    // win over Box.prm. The warning about the pair stays.
    writeBytes(dir.path() / "t.fin", finBytes({{"box", {0, 0, 0}, kIdentity}}));
    r = runTool("zoscene", {"t.fin", "t.gltf"}, dir.path());
    EXPECT_EQ(r.out,
              "Warning: model files 'Box.prm' and 'box.prm' in '.' differ only in letter case; "
              "'box.prm' is used.\n"
              "Scene of track 't.fin' written to 't.gltf': 1 placements of 1 models.\n");
    // The exact name's model: the ramp's five polygons in one primitive.
    const Json scene = sceneJson(readBytes(dir.file("t.gltf")));
    // The primitive's "indices" is a number that selects an accessor, whose count is the number of
    // corners. Three to a triangle, 3 * 6 = 18 means six triangles: five polygons, one of them a
    // quad cut in two.
    EXPECT_EQ(
        scene["accessors"][scene["meshes"][0]["primitives"][0]["indices"].get<int>()]["count"],
        3 * 6);
}

// The scene's text is the JSON library's own, byte for byte: read back and
// written again by the library, it is the same. Names with characters JSON
// escapes or the scene percent-encodes, and turns about every axis, whose
// numbers take every digit, over more records than are worked out at once.
TEST(Scene, ItsTextIsTheJsonLibrarysOwn) {
    std::mt19937 random(5);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<float> place(-3000, 3000);
    const char* const names[] = {"box",      "q\"uote", "back\\slash",
                                 "per%cent", "ctl\x01", "\xe9t\xe9"};
    std::vector<PlacementSpec> records;
    for (int i = 0; i < 601; ++i) {
        double q[4], length = 0;
        for (double& x : q) {
            x = normal(random);
            length += x * x;
        }
        for (double& x : q) x /= std::sqrt(length);
        const double x = q[0], y = q[1], z = q[2], w = q[3];
        const double rows[9] = {
            1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),
            2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
            2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y)};
        std::array<float, 9> rotation;
        for (std::size_t k = 0; k < 9; ++k)
            rotation[k] = static_cast<float>(rows[k] * (i % 7 == 0 ? 2 : 1));
        records.push_back({names[i % 6],
                           {place(random), place(random) / 100, place(random)},
                           i % 50 == 0 ? kIdentity : rotation});
    }
    ScratchDir dir;
    writeBytes(dir.path() / "t.fin", finBytes(records));
    writeBytes(dir.path() / "box.prm", kBox);
    for (const char* scene : {"t.gltf", "t.glb"}) {
        const RunResult r = runTool("zoscene", {"t.fin", scene}, dir.path());
        ASSERT_EQ(r.status, 0) << r.out;
        std::string text = readBytes(dir.file(scene));
        if (text.rfind("glTF", 0) == 0) {
            text = text.substr(20, getU32(text, 12));
            text.erase(text.find_last_not_of(' ') + 1);
        } else {
            ASSERT_EQ(text.back(), '\n');
            text.pop_back();
        }
        EXPECT_EQ(text, nlohmann::ordered_json::parse(text).dump()) << scene;
        const Json document = nlohmann::json::parse(text);
        const Json& nodes = document["nodes"];
        ASSERT_EQ(nodes.size(), records.size());
        EXPECT_EQ(nodes[1]["name"], "q\"uote #2");
        EXPECT_EQ(nodes[4]["name"], "ctl%01 #5");
        // Every node in the scene, in order, its number and its record's.
        const Json& inScene = document["scenes"][0]["nodes"];
        ASSERT_EQ(inScene.size(), records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            ASSERT_EQ(inScene[i], i) << scene;
            ASSERT_EQ(nodes[i]["extras"]["record"], i + 1) << scene;
        }
    }
}

// The sheets' pictures, shared by every model of the track: beside a .gltf
// under their URIs, and a sheet whose picture is missing goes out without
// one, with zoexport's warning.
TEST(Scene, SheetPicturesGoWithTheScene) {
    ScratchDir dir;
    writeBytes(dir.path() / "t.fin",
               finBytes({{"box", {0, 0, 0}, kIdentity}, {"box", {5, 0, 0}, kNoseAlongX}}));
    writeBytes(dir.path() / "box.prm", kBox);
    writeBytes(dir.path() / "boxa.bmp", sampleBytes("boxa.bmp"));
    const RunResult r =
        runTool("zoscene", {"t.fin", "t.gltf", "--sheet-images", "box%c.bmp"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Warning: Sheet image 'boxb.bmp' cannot be read: No such file or directory; sheet B "
              "goes out without it\n"
              "Scene of track 't.fin' written to 't.gltf': 2 placements of 1 models.\n");
    const Json scene = sceneJson(readBytes(dir.file("t.gltf")));
    ASSERT_EQ(scene["images"].size(), 1u);
    EXPECT_EQ(scene["images"][0]["uri"], "t-sheet-A.png");
    EXPECT_EQ(readBytes(dir.file("t-sheet-A.png")).substr(1, 3), "PNG");
    int textured = 0;
    for (const Json& material : scene["materials"])
        if (material.contains("pbrMetallicRoughness") &&
            material["pbrMetallicRoughness"].contains("baseColorTexture"))
            ++textured;
    EXPECT_EQ(textured, 1);
}

// zoscene's scene of the sample track, for the runs of zoplace.
struct SampleScene {
    ScratchDir dir;
    std::string fin = sampleBytes("track.fin");
    std::string glb;
    SampleScene() {
        for (const char* name : {"box.prm", "tree.prm", "cone.prm", "ramp.prm", "track.pan"})
            writeBytes(dir.path() / name, sampleBytes(name));
        writeBytes(dir.path() / "track.fin", fin);
        EXPECT_EQ(
            runTool("zoscene", {"track.fin", "track.glb", "--pos-nodes", "track.pan"}, dir.path())
                .status,
            0);
        glb = readBytes(dir.file("track.glb"));
        readGlb(glb);  // the container as the binary form lays it out
    }
};

// Both runs also list the scene among the files expected afterwards, so zoplace must leave its
// input alone. In the second run all 14 records count as added because there is no base to compare
// with, yet the bytes are the same.
TEST(Place, AnUntouchedSceneGivesTheTrackBackByteForByte) {
    SampleScene s;
    expectCase({"Untouched",
                "zoplace",
                {"track.glb", "track.fin"},
                {{"track.glb", s.glb}, {"track.fin", s.fin}},
                0,
                "Placements of 'track.fin': 14 kept, 0 moved, 0 added, 0 removed.\n",
                "",
                {{"track.glb", s.glb}, {"track.fin", s.fin}}});
    // Without a base, the records come from the nodes' extras.
    expectCase({"NoBase",
                "zoplace",
                {"track.glb", "new.fin"},
                {{"track.glb", s.glb}},
                0,
                "Placements of 'new.fin': 0 kept, 0 moved, 14 added, 0 removed.\n",
                "",
                {{"track.glb", s.glb}, {"new.fin", s.fin}}});
}

// zoplace on the scene `bytes` (named `name`) under a limit of 64 MiB of
// address space: refused with `out`, and no .fin written.
void expectRefusedUnderALimit(const std::string& name, const std::string& bytes,
                              const std::string& out) {
    ScratchDir dir;
    writeBytes(dir.path() / name, bytes);
    RunOptions options;
    options.cwd = dir.path();
    options.memcheck = false;
    options.memoryLimit = std::size_t{64} << 20;
    const RunResult r = runTool("zoplace", {name, "t.fin"}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "t.fin"));
}

// A .glb is read no further than the file holds, whatever length its JSON
// chunk claims: under a limit of 64 MiB of address space, a file of 64 bytes
// that claims 255 MiB is refused as truncated, not out of memory.
TEST(Place, AJsonChunkIsReadNoLongerThanTheFile) {
#ifdef ZO_SANITIZED
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
    if (toolsRunUnderPrefix()) GTEST_SKIP() << "no address space limit under a command prefix";
    std::string glb = "glTF";
    putU32(glb, 2);
    putU32(glb, 64);
    putU32(glb, 255u << 20);
    glb += "JSON";
    glb += std::string(44, ' ');
    expectRefusedUnderALimit("s.glb", glb, "Error: File 's.glb' is truncated or corrupt.\n");
}

// Memory that runs out ends the run with the loaders' line, never with an
// uncaught exception: a scene of a million named nodes (13 MB, within every
// bound) under a limit of 64 MiB of address space.
TEST(Place, ALackOfMemoryIsReportedAsTheLoadersReportIt) {
#ifdef ZO_SANITIZED
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
    if (toolsRunUnderPrefix()) GTEST_SKIP() << "no address space limit under a command prefix";
    std::string json = "{\"nodes\":[";
    for (int i = 0; i < 1000000; ++i) json += i ? ",{\"name\":\"a\"}" : "{\"name\":\"a\"}";
    json += "]}";
    expectRefusedUnderALimit("s.gltf", json, "Error: Not enough memory to load 's.gltf'.\n");
}

// A record's bytes with a new position or rotation.
std::string withRecord(std::string fin, std::size_t record, const Point* position,
                       const std::array<float, 9>* rotation) {
    // The record is counted from 0 here, while node names count from 1. In a record the position
    // takes the 12 bytes from 24 and the rotation the 36 from 36, up to its end at 72. A null
    // pointer leaves that part as it is, and equal lengths keep the later records in place.
    std::string bytes;
    if (position) {
        putPoint(bytes, *position);
        fin.replace(kFinRecordsAt + 72 * record + 24, 12, bytes);
    }
    if (rotation) {
        // Without this the position's 12 bytes would stand before the rotation when both are
        // given, and the record would grow.
        bytes.clear();
        for (float f : *rotation) putF32(bytes, f);
        fin.replace(kFinRecordsAt + 72 * record + 36, 36, bytes);
    }
    return fin;
}

TEST(Place, EditsInTheSceneComeBack) {
    SampleScene s;
    Json scene = sceneJson(s.glb);
    Json& nodes = scene["nodes"];
    // Record 2 (a box at 0, -1, 0) moved by 2 along x; record 5 (a tree)
    // renamed, which its extras still match; record 4 deleted; record 8 (a
    // cone) copied twice, once as a modeller names a copy and once under a name
    // of its own; a node of a mesh that is no model; record 10 (a cone)
    // scaled to twice its size.
    nodes[1]["translation"][0] = 2.0;
    nodes[4]["name"] = "my tree";
    Json copy = nodes[7];
    copy["name"] = "cone #8.001";
    copy["translation"] = {7, 0, 0};
    copy.erase("extras");
    Json other = nodes[7];
    other["name"] = "cone";
    other["translation"] = {8, 0, 0};
    nodes[9]["scale"] = {2, 2, 2};
    Json cube = {{"name", "Cube"}, {"mesh", scene["meshes"].size()}};
    scene["meshes"].push_back({{"name", "Cube"}, {"primitives", scene["meshes"][1]["primitives"]}});
    nodes.push_back(copy);
    nodes.push_back(other);
    nodes.push_back(cube);
    Json& roots = scene["scenes"][0]["nodes"];
    roots.erase(roots.begin() + 3);
    for (std::size_t i = nodes.size() - 3; i < nodes.size(); ++i) roots.push_back(i);
    const std::string edited = scene.dump();

    const Point moved{2, -1, 0};
    const std::array<float, 9> doubled{2, 0, 0, 0, 2, 0, 0, 0, 2};
    std::string want = withRecord(s.fin, 1, &moved, nullptr);
    want = withRecord(want, 9, nullptr, &doubled);
    // Record 4 goes; the copies come last, in scene order, each with its
    // original's name bytes.
    want.erase(kFinRecordsAt + 72 * 3, 72);
    const std::string cone = s.fin.substr(kFinRecordsAt + 72 * 7, 72);
    for (const float x : {7.0f, 8.0f}) {
        std::string record = cone;
        std::string position;
        putPoint(position, {x, 0, 0});
        record.replace(24, 12, position);
        want += record;
    }
    want.replace(0, 4, std::string("\x0f\0\0\0", 4));

    ProgramCase row{
        "Edited",
        "zoplace",
        {"scene.gltf", "track.fin"},
        {{"scene.gltf", edited}, {"track.fin", s.fin}},
        0,
        "Warning: node 'cone #10' is scaled or sheared; its record holds its matrix "
        "as it is.\n"
        "Warning: node 'Cube' places no model of the track; it is left out.\n"
        "Placements of 'track.fin': 11 kept, 2 moved, 2 added, 1 removed ('tree #4').\n",
        "",
        {{"scene.gltf", edited}, {"track.fin", want}}};
    expectCase(row);
}

// Placements of a model without a file share the marker mesh, and come back
// by their own names: a modeller's copy of one is a new placement of its
// model, a marker that names no model is left out.
TEST(Place, MarkersComeBackAsTheModelsTheirNodesName) {
    ScratchDir dir;
    const std::string fin =
        finBytes({{"lamp", {1, 2, 3}, kIdentity}, {"box", {0, 0, 0}, kIdentity}});
    writeBytes(dir.path() / "t.fin", fin);
    writeBytes(dir.path() / "box.prm", kBox);
    ASSERT_EQ(runTool("zoscene", {"t.fin", "t.gltf"}, dir.path()).status, 0);
    Json scene = sceneJson(readBytes(dir.file("t.gltf")));
    Json& nodes = scene["nodes"];
    ASSERT_EQ(scene["meshes"][nodes[0]["mesh"].get<std::size_t>()]["name"],
              "marker for a missing model");
    Json copy = nodes[0];
    copy["name"] = "lamp #1.001";
    copy["translation"] = {7, 0, 0};
    copy.erase("extras");
    Json stray = {{"name", "Marker"}, {"mesh", nodes[0]["mesh"]}};
    nodes.push_back(copy);
    nodes.push_back(stray);
    scene["scenes"][0]["nodes"].push_back(2);
    scene["scenes"][0]["nodes"].push_back(3);
    const std::string edited = scene.dump();
    const std::string lampAt7 = placementBytes({"lamp", {7, 0, 0}, kIdentity});
    std::string want = fin + lampAt7;
    want[0] = 3;
    const std::string out =
        "Warning: node 'Marker' places no model of the track; it is left out.\n";
    expectCase({"OnTheBase",
                "zoplace",
                {"s.gltf", "t.fin"},
                {{"s.gltf", edited}, {"t.fin", fin}},
                0,
                out + "Placements of 't.fin': 2 kept, 0 moved, 1 added, 0 removed.\n",
                "",
                {{"s.gltf", edited}, {"t.fin", want}}});
    expectCase({"WithoutABase",
                "zoplace",
                {"s.gltf", "new.fin"},
                {{"s.gltf", edited}},
                0,
                out + "Placements of 'new.fin': 0 kept, 0 moved, 3 added, 0 removed.\n",
                "",
                {{"s.gltf", edited}, {"new.fin", want}}});
}

// A record whose matrix glTF cannot hold is written as the nearest transform
// it allows; left alone, the node still gives the record back.
TEST(Place, MatricesGltfCannotHoldComeBackUntouched) {
    ScratchDir dir;
    // The last row has no structure at all, and the third leaves no axis to take a direction from.
    const std::string fin =
        finBytes({{"box", {1, 2, 3}, {1, 0.5f, 0, 0, 1, 0, 0, 0, 1}},  // sheared
                  {"box", {0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 0}},     // singular
                  {"box", {0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},     // nothing at all
                  {"box", {0, 0, 0}, {-1, 0, 0, 0, 1, 0, 0, 0, 1}},    // mirrored
                  {"box", {5, 5, 5}, {3, 1, 4, 1, 5, 9, 2, 6, 5}}});   // anything
    writeBytes(dir.path() / "t.fin", fin);
    writeBytes(dir.path() / "box.prm", kBox);
    ASSERT_EQ(runTool("zoscene", {"t.fin", "t.gltf"}, dir.path()).status, 0);
    // The nodes hold only approximations of these matrices. All five still count as kept, so an
    // untouched node must not be judged by comparing its transform with the record's matrix.
    const RunResult r = runTool("zoplace", {"t.gltf", "t.fin"}, dir.path());
    EXPECT_EQ(r.out, "Placements of 't.fin': 5 kept, 0 moved, 0 added, 0 removed.\n");
    EXPECT_EQ(readBytes(dir.file("t.fin")), fin);
    const Json scene = sceneJson(readBytes(dir.file("t.gltf")));
    for (const Json& node : scene["nodes"]) {
        // A node may leave out its rotation, which in glTF means the quaternion (0, 0, 0, 1).
        const auto q = node.value("rotation", std::array<double, 4>{0, 0, 0, 1});
        // glTF asks for quaternions of length 1, even where the record's matrix is all zeros and
        // gives nothing to normalise.
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1, 1e-12);
    }
}

// One bound on the placements a scene holds, for both programs: zoscene
// refuses a longer track before it loads a model, zoplace a scene of more
// nodes than those and the ones beside them, and a file that names a node
// over and over is refused at the same bound, as it is read.
TEST(Place, ScenesHoldAtMostAMillionPlacements) {
    constexpr std::size_t kMostNodes = 1000000 + 1000;
    ScratchDir dir;
    {
        // A million and one records of nothing (the file is sparse).
        const std::filesystem::path fin = dir.path() / "t.fin";
        const std::uint32_t count = 1000001;
        writeBytes(fin, std::string(reinterpret_cast<const char*>(&count), 4));
        std::filesystem::resize_file(fin, 4 + std::uintmax_t{72} * count);
        const RunResult r = runTool("zoscene", {"t.fin", "t.glb"}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out,
                  "Error: Track 't.fin' has 1000001 placements; a scene holds at most "
                  "1000000.\n");
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "t.glb"));
        std::filesystem::remove(fin);
    }
    const auto listOf = [](std::size_t count, const std::string& entry) {
        std::string list;
        list.reserve(count * (entry.size() + 1));
        for (std::size_t i = 0; i < count; ++i) list += (i ? "," : "") + entry;
        return list;
    };
    struct Case {
        const char* what;
        std::string json;
        std::string out;
    };
    const std::string tooMany = "Error: File 's.gltf' has more nodes than a track's scene holds.\n";
    const Case cases[] = {
        {"as many nodes as the bound", "{\"nodes\":[" + listOf(kMostNodes, "{}") + "]}",
         "Error: Scene 's.gltf' holds no placement node.\n"},
        {"one node more", "{\"nodes\":[" + listOf(kMostNodes + 1, "{}") + "]}", tooMany},
        {"10 MB of nodes that are no objects", "{\"nodes\":[" + listOf(5000000, "0") + "]}",
         tooMany},
        {"one child named 5 million times",
         "{\"nodes\":[{\"children\":[" + listOf(5000000, "0") + "]}]}", tooMany},
        {"a scene naming its root 5 million times",
         "{\"nodes\":[{}],\"scenes\":[{\"nodes\":[" + listOf(5000000, "0") + "]}]}", tooMany},
        {"5 million meshes", "{\"meshes\":[" + listOf(5000000, "0") + "]}",
         "Error: File 's.gltf' has more meshes than a track's scene holds.\n"},
    };
    for (const Case& c : cases) {
        writeBytes(dir.path() / "s.gltf", c.json);
        const RunResult r = runTool("zoplace", {"s.gltf", "t.fin"}, dir.path());
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "t.fin")) << c.what;
    }
}

}  // namespace
