// Program-level tests of zoimport on glTF that other tools write, where a
// viewer shows more than the meshes' own data: buffer URIs as RFC 3986 has
// them, required extensions that only add objects, morph weights, skins,
// Draco's normalized attributes, normals made under a mirroring node, and the
// corners Draco's quantization sets apart.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "gltf_files.h"
#include "mesh_bytes.h"
#include "scratch.h"
#include "tool_runner.h"

using namespace testsupport;
using namespace gltffiles;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

using Vec = std::array<double, 3>;

// The vertices of an imported .prm (position, normal) and its polygons'
// vertex numbers.
struct Model {
    std::vector<std::pair<Vec, Vec>> vertices;
    std::vector<std::vector<std::size_t>> polygons;
};
Model modelOf(const std::string& prm) {
    Model m;
    const std::size_t polygons = getU16(prm, 0), vertices = getU16(prm, 2);
    const std::size_t vertexAt = 4 + 60 * polygons;
    for (std::size_t i = 0; i < polygons; ++i) {
        const std::size_t at = 4 + 60 * i;
        std::vector<std::size_t> corners;
        for (std::size_t k = 0; k < ((getU16(prm, at) & 1) ? 4u : 3u); ++k)
            corners.push_back(getU16(prm, at + 4 + 2 * k));
        m.polygons.push_back(corners);
    }
    for (std::size_t v = 0; v < vertices; ++v) {
        Vec p, n;
        for (std::size_t j = 0; j < 3; ++j) {
            p[j] = getF32(prm, vertexAt + 24 * v + 4 * j);
            n[j] = getF32(prm, vertexAt + 24 * v + 12 + 4 * j);
        }
        m.vertices.emplace_back(p, n);
    }
    return m;
}

// One triangle: positions at byte 0.
json triangleDoc() {
    return {{"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}}}}}}}}},
            {"bufferViews", {{{"buffer", 0}, {"byteLength", 36}}}},
            {"accessors",
             {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}}}},
            {"nodes", {{{"mesh", 0}}}}};
}
std::string triangleBin() {
    std::string bin;
    putFloats(bin, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    return bin;
}

// A URI is percent-decoded only: '+' names a '+', "%20" a blank; a buffer
// that cannot be opened is refused on standard output, as every fault of the
// file.
TEST(GltfViewer, BufferUrisArePercentDecodedOnly) {
    const std::pair<const char*, const char*> names[] = {
        {"a+b.bin", "a+b.bin"}, {"a%2Bb.bin", "a+b.bin"}, {"a%20b.bin", "a b.bin"}};
    for (const auto& [uri, file] : names) {
        SCOPED_TRACE(uri);
        json doc = triangleDoc();
        doc["asset"] = {{"version", "2.0"}};
        doc["buffers"] = {{{"uri", uri}, {"byteLength", 36}}};
        ScratchDir dir;
        writeBytes(dir.path() / "t.gltf", doc.dump());
        writeBytes(dir.path() / file, triangleBin());
        const RunResult r = runTool("zoimport", {"t.gltf", "t.prm"}, dir.path());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, kCreated);
        EXPECT_EQ(r.err, "");
    }
    json doc = triangleDoc();
    doc["asset"] = {{"version", "2.0"}};
    doc["buffers"] = {{{"uri", "a+b.bin"}, {"byteLength", 36}}};
    ScratchDir dir;
    writeBytes(dir.path() / "t.gltf", doc.dump());
    writeBytes(dir.path() / "a b.bin", triangleBin());
    const RunResult r = runTool("zoimport", {"t.gltf", "t.prm"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "Error: File 't.gltf' names the buffer 'a+b.bin', which cannot be read: No such "
              "file or directory.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(dir.path() / "t.prm"));
}

// Required extensions that only add objects a model does not hold (lights,
// metadata, animations of properties) change nothing; one that would change
// the geometry is still refused.
TEST(GltfViewer, RequiredExtensionsThatOnlyAddObjectsAreAccepted) {
    const Imported plain = import(triangleDoc(), triangleBin());
    ASSERT_EQ(plain.run.status, 0) << plain.run.out;
    for (const char* name : {"KHR_lights_punctual", "EXT_lights_image_based", "EXT_lights_ies",
                             "KHR_xmp_json_ld", "KHR_animation_pointer"}) {
        SCOPED_TRACE(name);
        json doc = triangleDoc();
        doc["extensionsUsed"] = doc["extensionsRequired"] = {name};
        if (std::string(name) == "KHR_lights_punctual") {
            doc["extensions"] = {{name, {{"lights", {{{"type", "point"}}}}}}};
            doc["nodes"].push_back({{"extensions", {{name, {{"light", 0}}}}}});
        }
        const Imported r = import(doc, triangleBin());
        EXPECT_EQ(r.run.status, 0) << r.run.out;
        EXPECT_EQ(r.run.out, kCreated);
        EXPECT_EQ(r.prm, plain.prm);
    }
    json doc = triangleDoc();
    doc["extensionsUsed"] =
        doc["extensionsRequired"] = {"KHR_lights_punctual", "KHR_mesh_variants_unheard"};
    const Imported r = import(doc, triangleBin());
    EXPECT_EQ(r.run.status, 1);
    EXPECT_EQ(r.run.out,
              "Error: File 't.gltf' requires the extension KHR_mesh_variants_unheard, which "
              "this build does not read.\n");
}

// Game-space point of glTF's (x, y, z).
Vec game(double x, double y, double z) { return {x, -y, -z}; }

bool near(const Vec& a, const Vec& b, double tolerance = 1e-5) {
    return std::fabs(a[0] - b[0]) <= tolerance && std::fabs(a[1] - b[1]) <= tolerance &&
           std::fabs(a[2] - b[2]) <= tolerance;
}

// The positions of each polygon's corners.
std::vector<std::vector<Vec>> cornersOf(const Model& m) {
    std::vector<std::vector<Vec>> out;
    for (const auto& polygon : m.polygons) {
        out.emplace_back();
        for (const std::size_t v : polygon) out.back().push_back(m.vertices[v].first);
    }
    return out;
}

// A triangle with morph targets: positions at 0, two POSITION targets at 36
// and 72, a NORMAL target at 108, its base normals (0, 0, 1) at 144.
std::string morphBin() {
    std::string bin = triangleBin();
    putFloats(bin, {1, 0, 0, 1, 0, 0, 1, 0, 0});  // 36: all move +x
    putFloats(bin, {0, 0, 0, 0, 2, 0, 0, 0, 4});  // 72: corner 1 up, corner 2 out
    putFloats(bin, {1, 0, 0, 1, 0, 0, 1, 0, 0});  // 108: normals tilt +x
    putFloats(bin, {0, 0, 1, 0, 0, 1, 0, 0, 1});  // 144: the base's normals
    return bin;
}
json morphDoc(const json& meshWeights, const json& nodeWeights) {
    json doc = {{"meshes",
                 {{{"primitives",
                    {{{"attributes", {{"POSITION", 0}, {"NORMAL", 4}}},
                      {"targets", {{{"POSITION", 1}}, {{"POSITION", 2}, {"NORMAL", 3}}}}}}}}}},
                {"bufferViews", json::array()},
                {"accessors", json::array()},
                {"nodes", {{{"mesh", 0}}}}};
    for (int i = 0; i < 5; ++i) {
        doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", 36 * i}, {"byteLength", 36}});
        doc["accessors"].push_back(
            {{"bufferView", i}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}});
    }
    if (!meshWeights.is_null()) doc["meshes"][0]["weights"] = meshWeights;
    if (!nodeWeights.is_null()) doc["nodes"][0]["weights"] = nodeWeights;
    return doc;
}

// Morph targets are weighed by the node's weights, else the mesh's, and
// move positions and normals; without weights (or at 0) the base shows.
TEST(GltfViewer, MorphTargetsAreWeighed) {
    struct Case {
        const char* name;
        json meshWeights, nodeWeights;
        double a, b;  // the weights that apply
    };
    const Case cases[] = {
        {"the mesh's", {0.5, 1}, nullptr, 0.5, 1},
        {"the node's over the mesh's", {0.5, 1}, {0.25, 0}, 0.25, 0},
        {"none", nullptr, nullptr, 0, 0},
        {"fewer weights than targets", {0.75}, nullptr, 0.75, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Imported r = import(morphDoc(c.meshWeights, c.nodeWeights), morphBin());
        ASSERT_EQ(r.run.status, 0) << r.run.out;
        EXPECT_EQ(r.run.out, kCreated);
        const Model m = modelOf(r.prm);
        ASSERT_EQ(m.polygons.size(), 1u);
        // The model's order: glTF's corners 0, 2, 1.
        const Vec want[3] = {game(c.a, 0, 0), game(c.a, 1, 4 * c.b), game(1 + c.a, 2 * c.b, 0)};
        const auto corners = cornersOf(m);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_TRUE(near(corners[0][k], want[k]))
                << k << ": " << corners[0][k][0] << " " << corners[0][k][1] << " "
                << corners[0][k][2];
        // The normal (b, 0, 1) made of unit length.
        const double length = std::sqrt(c.b * c.b + 1);
        const Vec normal = m.vertices[m.polygons[0][0]].second;
        EXPECT_TRUE(near(normal, game(c.b / length, 0, 1 / length))) << normal[0];
    }
    // The work is bounded by what a model can use: 129 weighed targets on
    // the 3 corners of 65535 instances pass 64 at every corner a model has.
    std::string many = morphBin();
    for (int i = 0; i < 65535; ++i) putFloats(many, {static_cast<float>(i), 0, 0});
    json heavy = morphDoc(json::array(), nullptr);
    heavy["meshes"][0]["primitives"][0]["targets"] = json::array();
    for (int t = 0; t < 129; ++t) {
        heavy["meshes"][0]["primitives"][0]["targets"].push_back({{"POSITION", 1}});
        heavy["meshes"][0]["weights"].push_back(1);
    }
    heavy["bufferViews"].push_back(
        {{"buffer", 0}, {"byteOffset", 180}, {"byteLength", 12 * 65535}});
    heavy["accessors"].push_back(
        {{"bufferView", 5}, {"componentType", 5126}, {"count", 65535}, {"type", "VEC3"}});
    heavy["nodes"][0]["extensions"] = {
        {"EXT_mesh_gpu_instancing", {{"attributes", {{"TRANSLATION", 5}}}}}};
    const Imported refused = import(heavy, many);
    EXPECT_EQ(refused.run.status, 1);
    EXPECT_EQ(refused.run.out,
              "Error: File 't.gltf' weighs more morph targets than the import applies: at most "
              "25165440 vertices in all, each counted for each of its targets.\n");
    EXPECT_EQ(refused.prm, "");

    json misshapen = morphDoc(json{1, 1}, nullptr);
    misshapen["accessors"][2]["count"] = 2;
    const Imported r = import(misshapen, morphBin());
    EXPECT_EQ(r.run.status, 1);
    EXPECT_EQ(r.run.out, "Error: File 't.gltf' has a morph target of the wrong shape.\n");
    EXPECT_EQ(r.prm, "");
}

// A skinned triangle: joint 0 moved +1 in x (inverse bind matrix: none),
// joint 1 its child moved +3 in z, bound at +1 in z (its inverse bind
// matrix moves -1 in z). Corner 0 follows joint 0, corner 1 joint 1, corner
// 2 both, half and half (as 8-bit normalized weights of 100 each, taken over
// their sum). The skinned node's own translation plays no part.
json skinDoc() {
    json doc = triangleDoc();
    doc["meshes"][0]["primitives"][0]["attributes"]["JOINTS_0"] = 1;
    doc["meshes"][0]["primitives"][0]["attributes"]["WEIGHTS_0"] = 2;
    doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 12}});
    doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", 48}, {"byteLength", 12}});
    doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", 60}, {"byteLength", 128}});
    doc["accessors"].push_back(
        {{"bufferView", 1}, {"componentType", 5121}, {"count", 3}, {"type", "VEC4"}});
    doc["accessors"].push_back({{"bufferView", 2},
                                {"componentType", 5121},
                                {"normalized", true},
                                {"count", 3},
                                {"type", "VEC4"}});
    doc["accessors"].push_back(
        {{"bufferView", 3}, {"componentType", 5126}, {"count", 2}, {"type", "MAT4"}});
    doc["nodes"] = {{{"mesh", 0}, {"skin", 0}, {"translation", {5, 0, 0}}},
                    {{"translation", {1, 0, 0}}, {"children", {2}}},
                    {{"translation", {0, 0, 3}}}};
    doc["scenes"] = {{{"nodes", {0, 1}}}};
    doc["skins"] = {{{"joints", {1, 2}}, {"inverseBindMatrices", 3}}};
    return doc;
}
std::string skinBin(unsigned char joint = 1) {
    std::string bin = triangleBin();
    bin += std::string("\0\0\0\0", 4) + static_cast<char>(joint) + std::string("\0\0\0", 3) +
           std::string("\0\1\0\0", 4);
    bin += std::string("\xff\0\0\0\xff\0\0\0\x64\x64\0\0", 12);
    putFloats(bin, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    putFloats(bin, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1});
    return bin;
}

TEST(GltfViewer, SkinsPlaceByTheirJoints) {
    const Imported r = import(skinDoc(), skinBin());
    ASSERT_EQ(r.run.status, 0) << r.run.out;
    EXPECT_EQ(r.run.out, kCreated);
    const auto corners = cornersOf(modelOf(r.prm));
    ASSERT_EQ(corners.size(), 1u);
    // glTF's corner 0 at (1, 0, 0); corner 2, (0, 1, 0), by both: +1 in x
    // and +1 in z; corner 1, (1, 0, 0), by joint 1: +1 in x, +2 in z.
    const Vec want[3] = {game(1, 0, 0), game(1, 1, 1), game(2, 0, 2)};
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_TRUE(near(corners[0][k], want[k]))
            << k << ": " << corners[0][k][0] << " " << corners[0][k][1] << " " << corners[0][k][2];

    json many = skinDoc();
    for (int set = 1; set <= 16; ++set) {
        many["meshes"][0]["primitives"][0]["attributes"]["JOINTS_" + std::to_string(set)] = 1;
        many["meshes"][0]["primitives"][0]["attributes"]["WEIGHTS_" + std::to_string(set)] = 2;
    }
    const Imported sets = import(many, skinBin());
    EXPECT_EQ(sets.run.status, 1);
    EXPECT_EQ(sets.run.out, "Error: File 't.gltf' has more than 16 sets of joints and weights.\n");

    const Imported beyond = import(skinDoc(), skinBin(7));
    EXPECT_EQ(beyond.run.status, 1);
    EXPECT_EQ(beyond.run.out,
              "Error: File 't.gltf' has a joint or a weight its skin cannot take.\n");
    EXPECT_EQ(beyond.prm, "");
}

// Normals a primitive lacks are flat, each triangle its own, and face its
// front, which a mirroring node turns round: two triangles folded along
// their shared edge keep six vertices, and each polygon's corners turn
// clockwise seen from where its normal points (the model's front).
TEST(GltfViewer, MadeNormalsAreFlatAndFollowTheFront) {
    std::string bin;
    putFloats(bin, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1});
    bin += std::string("\0\1\2\1\3\2", 6);
    const json doc = {
        {"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}}}, {"indices", 1}}}}}}},
        {"bufferViews",
         {{{"buffer", 0}, {"byteLength", 48}},
          {{"buffer", 0}, {"byteOffset", 48}, {"byteLength", 6}}}},
        {"accessors",
         {{{"bufferView", 0}, {"componentType", 5126}, {"count", 4}, {"type", "VEC3"}},
          {{"bufferView", 1}, {"componentType", 5121}, {"count", 6}, {"type", "SCALAR"}}}}};
    const std::pair<const char*, json> placements[] = {
        {"plain", json::object()},
        {"mirrored in x", {{"scale", {-1, 1, 1}}}},
        {"mirrored by a matrix", {{"matrix", {1, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, -2, 0, 0, 3, 0, 1}}}},
    };
    for (const auto& [name, placement] : placements) {
        SCOPED_TRACE(name);
        json d = doc;
        json node = placement;
        node["mesh"] = 0;
        d["nodes"] = {node};
        const Imported r = import(d, bin);
        ASSERT_EQ(r.run.status, 0) << r.run.out;
        const Model m = modelOf(r.prm);
        ASSERT_EQ(m.polygons.size(), 2u);
        EXPECT_EQ(m.vertices.size(), 6u);
        for (const auto& polygon : m.polygons) {
            const Vec& a = m.vertices[polygon[0]].first;
            const Vec& b = m.vertices[polygon[1]].first;
            const Vec& c = m.vertices[polygon[2]].first;
            const Vec e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const Vec e2{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            const Vec face{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                           e1[0] * e2[1] - e1[1] * e2[0]};
            const double length =
                std::sqrt(face[0] * face[0] + face[1] * face[1] + face[2] * face[2]);
            for (const std::size_t v : polygon) {
                // Clockwise from the front: the corners' turn is against the
                // normal, which is the face's own.
                const Vec& n = m.vertices[v].second;
                EXPECT_NEAR(n[0] * face[0] + n[1] * face[1] + n[2] * face[2], -length,
                            1e-5 * length);
            }
        }
    }
}

// Where flat normals would take more vertices than a model holds (a bumpy
// grid of 65522 triangles without normals, over 33124 positions), they are
// made smooth, with a warning: one vertex a position.
TEST(GltfViewer, MadeNormalsTooManyForFlatAreSmooth) {
    constexpr int n = 181;
    std::string bin;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            putFloats(bin, {static_cast<float>(i), static_cast<float>((i * j) % 7) * 0.1f,
                            static_cast<float>(j)});
    const std::size_t positions = bin.size();
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const std::uint32_t a = static_cast<std::uint32_t>(j * (n + 1) + i), b = a + 1,
                                c = a + n + 1, d = c + 1;
            for (const std::uint32_t v : {a, c, b, b, c, d}) putU32(bin, v);
        }
    const json doc = {
        {"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}}}, {"indices", 1}}}}}}},
        {"bufferViews",
         {{{"buffer", 0}, {"byteLength", positions}},
          {{"buffer", 0}, {"byteOffset", positions}, {"byteLength", bin.size() - positions}}}},
        {"accessors",
         {{{"bufferView", 0}, {"componentType", 5126}, {"count", 33124}, {"type", "VEC3"}},
          {{"bufferView", 1}, {"componentType", 5125}, {"count", 6 * n * n}, {"type", "SCALAR"}}}},
        {"nodes", {{{"mesh", 0}}}}};
    const Imported r = import(doc, bin);
    ASSERT_EQ(r.run.status, 0) << r.run.out;
    EXPECT_EQ(r.run.out,
              "Warning: File 't.gltf' has triangles without normals, whose flat normals would "
              "take more than 65535 vertices; they are made smooth.\n" +
                  kCreated);
    const Model m = modelOf(r.prm);
    EXPECT_EQ(m.polygons.size(), 65522u);
    EXPECT_EQ(m.vertices.size(), 33124u);
}

// A box of normalized integers (8-bit positions under a scale, 16-bit
// colours, 8-bit texture coordinates; tests/fixtures/gltf/box-normalized.gltf,
// tests/gltf/corpus.py's hand_normalized) and glTF-Transform 4.5.1's draco of
// it (box-normalized-draco.glb): the same model, within Draco's precision.
TEST(GltfViewer, DracoReadsNormalizedIntegersAsDeclared) {
    if (toolsRunUnderPrefix()) GTEST_SKIP() << "this build has no Draco decoder";
    ScratchDir dir;
    for (const char* name : {"box-normalized.gltf", "box-normalized-draco.glb"})
        writeBytes(dir.path() / name, readBytes(std::string(ZO_FIXTURES) + "/gltf/" + name));
    ASSERT_EQ(runTool("zoimport", {"box-normalized.gltf", "plain.prm"}, dir.path()).status, 0);
    const RunResult r = runTool("zoimport", {"box-normalized-draco.glb", "draco.prm"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string plain = readBytes(dir.path() / "plain.prm");
    const std::string draco = readBytes(dir.path() / "draco.prm");
    const Model p = modelOf(plain), d = modelOf(draco);
    ASSERT_EQ(p.polygons.size(), 12u);
    ASSERT_EQ(d.polygons.size(), 12u);
    // Each polygon of the plain box has one in the Draco copy with its
    // corners (from any first one), colours and texture coordinates.
    for (std::size_t i = 0; i < 12; ++i) {
        bool found = false;
        for (std::size_t j = 0; j < 12 && !found; ++j)
            for (std::size_t shift = 0; shift < 3 && !found; ++shift) {
                bool same = true;
                for (std::size_t k = 0; k < 3; ++k) {
                    const std::size_t l = (k + shift) % 3;
                    same = same && near(p.vertices[p.polygons[i][k]].first,
                                        d.vertices[d.polygons[j][l]].first, 1e-3);
                    for (std::size_t b = 0; b < 4; ++b)  // colour, then u, v
                        same = same && std::abs(static_cast<int>(static_cast<unsigned char>(
                                                    plain[4 + 60 * i + 12 + 4 * k + b])) -
                                                static_cast<int>(static_cast<unsigned char>(
                                                    draco[4 + 60 * j + 12 + 4 * l + b]))) <= 1;
                    same = same &&
                           std::fabs(getF32(plain, 4 + 60 * i + 28 + 8 * k) -
                                     getF32(draco, 4 + 60 * j + 28 + 8 * l)) < 1e-3 &&
                           std::fabs(getF32(plain, 4 + 60 * i + 32 + 8 * k) -
                                     getF32(draco, 4 + 60 * j + 32 + 8 * l)) < 1e-3;
                }
                found = same;
            }
        EXPECT_TRUE(found) << "polygon " << i;
    }
    // Not the raw integers: the box spans 4 units (2 of the normalized
    // bytes' -1 to 1, scaled by 2).
    double largest = 0;
    for (const auto& [position, normal] : d.vertices)
        for (const double c : position) largest = std::max(largest, std::fabs(c));
    EXPECT_NEAR(largest, 3, 1e-2);
}

}  // namespace
