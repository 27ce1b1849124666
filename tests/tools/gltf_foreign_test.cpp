// Program-level tests of zoimport on glTF that other tools write: the
// placement of a mesh (normals, mirroring, the model's corner order),
// instances, sparse accessors, texture transforms and coordinate sets,
// strips and fans, triangles of no area, and compressed geometry.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "gltf_files.h"
#include "mesh_bytes.h"
#include "program_case.h"
#include "scratch.h"
#include "tool_runner.h"

using namespace testsupport;
using namespace gltffiles;
using json = nlohmann::json;

namespace {

using Vec = std::array<double, 3>;

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A polygon of an imported .prm: its corners' positions, normals and
// texture coordinates, in the polygon's order.
struct Corner {
    Vec position, normal;
    std::array<float, 2> uv;
};
std::vector<std::vector<Corner>> polygonsOf(const std::string& prm) {
    const std::size_t polygons = getU16(prm, 0);
    const std::size_t vertices = kPrmPolygonsAt + 60 * polygons;
    std::vector<std::vector<Corner>> out;
    for (std::size_t i = 0; i < polygons; ++i) {
        const std::size_t at = kPrmPolygonsAt + 60 * i;
        std::vector<Corner> corners;
        for (std::size_t k = 0; k < ((getU16(prm, at) & 1) ? 4u : 3u); ++k) {
            const std::size_t v = vertices + 24 * getU16(prm, at + 4 + 2 * k);
            Corner c;
            for (std::size_t j = 0; j < 3; ++j) {
                c.position[j] = getF32(prm, v + 4 * j);
                c.normal[j] = getF32(prm, v + 12 + 4 * j);
            }
            c.uv = {getF32(prm, at + 28 + 8 * k), getF32(prm, at + 32 + 8 * k)};
            corners.push_back(c);
        }
        out.push_back(corners);
    }
    return out;
}

// One triangle facing (1, 1, 0), with that normal at its corners: positions
// at byte 0, normals at 36.
std::string slantedTriangle() {
    std::string bin;
    putFloats(bin, {0, 0, 0, 0, 0, 1, 1, -1, 0});
    const float n = static_cast<float>(std::sqrt(0.5));
    putFloats(bin, {n, n, 0, n, n, 0, n, n, 0});
    return bin;
}
json slantedMesh() {
    return {{"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}}}}}}}}},
            {"bufferViews",
             {{{"buffer", 0}, {"byteLength", 36}},
              {{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 36}}}},
            {"accessors",
             {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}},
              {{"bufferView", 1}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}}}}};
}

// Under any placement, a triangle's normals stay at right angles to it and
// of unit length, and its corners come in the model's order: turning
// clockwise seen from where the normals point (zoexport reads that order as
// the front). A mirroring placement turns glTF's front face round, so it
// must not turn the corners round too.
TEST(GltfForeign, TrianglesKeepNormalsAndFrontUnderEveryPlacement) {
    const double half = std::sqrt(0.5), s30 = std::sin(M_PI / 12), c30 = std::cos(M_PI / 12);
    const std::pair<const char*, json> placements[] = {
        {"none", json::object()},
        {"turned", {{"rotation", {0, s30, 0, c30}}}},
        {"turned and scaled", {{"rotation", {0, s30, 0, c30}}, {"scale", {2, 0.5, 1}}}},
        {"mirrored", {{"scale", {-1, 1, 1}}}},
        {"mirrored by a matrix", {{"matrix", {1, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, -2, 0, 0, 3, 0, 1}}}},
        {"turned about x, scaled unevenly",
         {{"rotation", {half, 0, 0, half}}, {"scale", {3, 1, 0.25}}}},
    };
    for (const auto& [name, placement] : placements) {
        SCOPED_TRACE(name);
        json doc = slantedMesh();
        json node = placement;
        node["mesh"] = 0;
        doc["nodes"] = {node};
        const Imported r = import(doc, slantedTriangle());
        ASSERT_EQ(r.run.status, 0) << r.run.out;
        EXPECT_EQ(r.run.out, kCreated);
        const auto polygons = polygonsOf(r.prm);
        ASSERT_EQ(polygons.size(), 1u);
        const auto& c = polygons[0];
        const Vec e1 = sub(c[1].position, c[0].position), e2 = sub(c[2].position, c[0].position);
        for (const Corner& corner : c) {
            EXPECT_NEAR(dot(corner.normal, corner.normal), 1, 1e-6);
            EXPECT_NEAR(dot(corner.normal, e1) / std::sqrt(dot(e1, e1)), 0, 1e-6);
            EXPECT_NEAR(dot(corner.normal, e2) / std::sqrt(dot(e2, e2)), 0, 1e-6);
            EXPECT_LT(dot(cross(e1, e2), corner.normal), 0);
        }
    }
}

// EXT_mesh_gpu_instancing: each instance places the mesh once, its own
// transform first, then its node's; past what a model holds, the file is
// refused.
TEST(GltfForeign, InstancesArePlacedEach) {
    std::string bin = slantedTriangle();
    putFloats(bin, {0, 0, 0, 5, 0, 0, 0, 5, 0});   // 72: translations
    putFloats(bin, {1, 1, 1, 1, 1, 1, -2, 1, 1});  // 108: scales, the last one mirroring
    json doc = slantedMesh();
    doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", 72}, {"byteLength", 72}});
    doc["accessors"].push_back(
        {{"bufferView", 2}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}});
    doc["accessors"].push_back({{"bufferView", 2},
                                {"byteOffset", 36},
                                {"componentType", 5126},
                                {"count", 3},
                                {"type", "VEC3"}});
    doc["nodes"] = {
        {{"mesh", 0},
         {"translation", {0, 0, 10}},
         {"extensions",
          {{"EXT_mesh_gpu_instancing", {{"attributes", {{"TRANSLATION", 2}, {"SCALE", 3}}}}}}}}};
    doc["extensionsUsed"] = {"EXT_mesh_gpu_instancing"};
    doc["extensionsRequired"] = {"EXT_mesh_gpu_instancing"};
    const Imported r = import(doc, bin);
    ASSERT_EQ(r.run.status, 0) << r.run.out;
    const auto polygons = polygonsOf(r.prm);
    ASSERT_EQ(polygons.size(), 3u);
    // The first corner stays the first: glTF's (0, 0, 0), moved by the
    // instance and the node, in the game's space (x, -y, -z).
    const Vec firsts[3] = {{0, 0, -10}, {5, 0, -10}, {0, -5, -10}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        for (std::size_t j = 0; j < 3; ++j)
            EXPECT_NEAR(polygons[i][0].position[j], firsts[i][j], 1e-6);
        const Vec e1 = sub(polygons[i][1].position, polygons[i][0].position);
        const Vec e2 = sub(polygons[i][2].position, polygons[i][0].position);
        EXPECT_LT(dot(cross(e1, e2), polygons[i][0].normal), 0);
    }
    // The mirrored instance: glTF's corner (1, -1, 0) at x = -2.
    EXPECT_NEAR(polygons[2][1].position[0] + polygons[2][2].position[0], -2, 1e-6);

    // One more instance than a model has room for polygons.
    std::string many = slantedTriangle();
    for (int i = 0; i < 65536; ++i) putFloats(many, {static_cast<float>(i), 0, 0});
    doc["bufferViews"][2] = {{"buffer", 0}, {"byteOffset", 72}, {"byteLength", 12 * 65536}};
    doc["accessors"][2]["count"] = 65536;
    doc["nodes"][0]["extensions"]["EXT_mesh_gpu_instancing"]["attributes"].erase("SCALE");
    const Imported refused = import(doc, many);
    EXPECT_EQ(refused.run.status, 1);
    EXPECT_EQ(refused.run.out,
              "Error: File 't.gltf' holds more than 65535 polygons; a model holds at most "
              "65535.\n");
    EXPECT_EQ(refused.prm, "");
}

// Sparse accessors: over a view, whose elements the sparse part replaces
// where it says; and without one, over zeros.
TEST(GltfForeign, SparseAccessorsAreRead) {
    std::string bin;
    putFloats(bin, {0, 0, 0, 1, 0, 0, 0, 1, 0});  // 0: the view's positions
    bin += std::string("\x01\x00\x02\x00", 4);    // 36: sparse indices 1, 2 (16 bits)
    putFloats(bin, {4, 0, 0, 0, 4, 0});           // 40: their values
    json sparse = {{"count", 2},
                   {"indices", {{"bufferView", 1}, {"componentType", 5123}}},
                   {"values", {{"bufferView", 2}}}};
    json doc = {{"meshes",
                 {{{"primitives",
                    {{{"attributes", {{"POSITION", 0}}}}, {{"attributes", {{"POSITION", 1}}}}}}}}},
                {"bufferViews",
                 {{{"buffer", 0}, {"byteLength", 36}},
                  {{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 4}},
                  {{"buffer", 0}, {"byteOffset", 40}, {"byteLength", 24}}}},
                {"accessors",
                 {{{"bufferView", 0},
                   {"componentType", 5126},
                   {"count", 3},
                   {"type", "VEC3"},
                   {"sparse",
                    {{"count", 1},
                     {"indices", {{"bufferView", 1}, {"componentType", 5123}}},
                     {"values", {{"bufferView", 2}}}}}},
                  {{"componentType", 5126}, {"count", 3}, {"type", "VEC3"}, {"sparse", sparse}}}},
                {"nodes", {{{"mesh", 0}}}}};
    const Imported r = import(doc, bin);
    ASSERT_EQ(r.run.status, 0) << r.run.out;
    EXPECT_EQ(r.run.out, kCreated);
    const auto polygons = polygonsOf(r.prm);
    ASSERT_EQ(polygons.size(), 2u);
    // The model's order: glTF's corners 0, 2, 1; in the game's space.
    const Vec expected[2][3] = {{{0, 0, 0}, {0, -1, 0}, {4, 0, 0}},
                                {{0, 0, 0}, {0, -4, 0}, {4, 0, 0}}};
    for (std::size_t p = 0; p < 2; ++p)
        for (std::size_t k = 0; k < 3; ++k)
            for (std::size_t j = 0; j < 3; ++j)
                EXPECT_EQ(polygons[p][k].position[j], expected[p][k][j]) << p << " " << k;

    // An index past the accessor's elements.
    doc["accessors"][1]["count"] = 2;
    doc["accessors"][1]["sparse"]["count"] = 2;
    const Imported refused = import(doc, bin);
    EXPECT_EQ(refused.run.status, 1);
    EXPECT_EQ(refused.run.out,
              "Error: File 't.gltf' has a sparse accessor that does not fit its elements.\n");
}

// A base colour texture's coordinates: the set it names, through its
// KHR_texture_transform (offset, rotation, scale; the transform may name
// another set).
TEST(GltfForeign, TextureCoordinatesFollowTheTexture) {
    std::string bin;
    putFloats(bin, {0, 0, 0, 1, 0, 0, 0, 1, 0});  // 0: positions
    putFloats(bin, {9, 9, 9, 9, 9, 9});           // 36: TEXCOORD_0, not used
    putFloats(bin, {0.5f, 0, 0, 0.25f, 1, 1});    // 60: TEXCOORD_1
    const json transform = {{"offset", {0.5, 0.25}}, {"rotation", M_PI / 2}, {"scale", {2, 4}}};
    const std::pair<const char*, json> textures[] = {
        {"set 1",
         {{"index", 0}, {"texCoord", 1}, {"extensions", {{"KHR_texture_transform", transform}}}}},
        {"set 1 by the transform",
         {{"index", 0},
          {"extensions",
           {{"KHR_texture_transform",
             [&] {
                 json t = transform;
                 t["texCoord"] = 1;
                 return t;
             }()}}}}},
    };
    for (const auto& [name, texture] : textures) {
        SCOPED_TRACE(name);
        json doc = {
            {"meshes",
             {{{"primitives",
                {{{"attributes", {{"POSITION", 0}, {"TEXCOORD_0", 1}, {"TEXCOORD_1", 2}}},
                  {"material", 0}}}}}}},
            {"materials", {{{"pbrMetallicRoughness", {{"baseColorTexture", texture}}}}}},
            {"textures", {json::object()}},
            {"bufferViews",
             {{{"buffer", 0}, {"byteLength", 36}},
              {{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 24}},
              {{"buffer", 0}, {"byteOffset", 60}, {"byteLength", 24}}}},
            {"accessors",
             {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}},
              {{"bufferView", 1}, {"componentType", 5126}, {"count", 3}, {"type", "VEC2"}},
              {{"bufferView", 2}, {"componentType", 5126}, {"count", 3}, {"type", "VEC2"}}}},
            {"nodes", {{{"mesh", 0}}}},
            {"extensionsUsed", {"KHR_texture_transform"}},
            {"extensionsRequired", {"KHR_texture_transform"}}};
        const Imported r = import(doc, bin);
        ASSERT_EQ(r.run.status, 0) << r.run.out;
        const auto polygons = polygonsOf(r.prm);
        ASSERT_EQ(polygons.size(), 1u);
        // (u, v) turned a quarter: (4 v + 0.5, -2 u + 0.25), for glTF's
        // corners 0, 2, 1 in the model's order.
        const float expected[3][2] = {{0.5f, -0.75f}, {4.5f, -1.75f}, {1.5f, 0.25f}};
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(polygons[0][k].uv[0], expected[k][0], 1e-6) << k;
            EXPECT_NEAR(polygons[0][k].uv[1], expected[k][1], 1e-6) << k;
        }
    }
}

// Strips and fans are triangles too, every one facing as the first; a
// triangle of no area (two corners at one place, or three on a line) is left
// out, and counted.
TEST(GltfForeign, StripsFansAndTrianglesOfNoArea) {
    std::string bin;
    putFloats(bin, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 2, 0, 1, 2, 0});    // a ladder in z = 0
    putFloats(bin, {0, 0, 5, 1, 0, 5, 1, 1, 5, 0, 1, 5, -1, 1, 5, -1, 0, 5});  // 72: a fan's
    putFloats(bin, {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0});           // 144: three of them on a line
    bin += std::string("\x00\x01\x03\x00\x01\x01\x00\x01\x02", 9);  // 192: 8-bit indices
    json doc = {{"meshes",
                 {{{"primitives",
                    {{{"attributes", {{"POSITION", 0}}}, {"mode", 5}},
                     {{"attributes", {{"POSITION", 1}}}, {"mode", 6}},
                     {{"attributes", {{"POSITION", 2}}}, {"indices", 3}}}}}}},
                {"bufferViews",
                 {{{"buffer", 0}, {"byteLength", 72}},
                  {{"buffer", 0}, {"byteOffset", 72}, {"byteLength", 72}},
                  {{"buffer", 0}, {"byteOffset", 144}, {"byteLength", 48}},
                  {{"buffer", 0}, {"byteOffset", 192}, {"byteLength", 9}}}},
                {"accessors",
                 {{{"bufferView", 0}, {"componentType", 5126}, {"count", 6}, {"type", "VEC3"}},
                  {{"bufferView", 1}, {"componentType", 5126}, {"count", 6}, {"type", "VEC3"}},
                  {{"bufferView", 2}, {"componentType", 5126}, {"count", 4}, {"type", "VEC3"}},
                  {{"bufferView", 3}, {"componentType", 5121}, {"count", 9}, {"type", "SCALAR"}}}},
                {"nodes", {{{"mesh", 0}}}}};
    const Imported r = import(doc, bin);
    ASSERT_EQ(r.run.status, 0) << r.run.out;
    EXPECT_EQ(
        r.run.out,
        "Warning: File 't.gltf' holds 2 triangles of no area; they are left out.\n" + kCreated);
    // The strip's four, the fan's four around its first corner, the list's
    // one.
    const auto polygons = polygonsOf(r.prm);
    ASSERT_EQ(polygons.size(), 9u);
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const Vec e1 = sub(polygons[i][1].position, polygons[i][0].position);
        const Vec e2 = sub(polygons[i][2].position, polygons[i][0].position);
        const Vec face = cross(e1, e2);
        EXPECT_NE(face[2], 0) << i;
        // Each faces where its computed normal points, clockwise from there.
        EXPECT_LT(dot(face, polygons[i][0].normal), 0) << i;
    }
}

// Compressed geometry, as glTF-Transform 4.5.1's draco and meshopt commands
// wrote it from the box of tests/fixtures/gltf/box.gltf: decoded, the same
// box (within the compression's precision). The Windows programs have no
// decoders and refuse both files, which require the extensions.
TEST(GltfForeign, CompressedGeometryIsDecoded) {
    ScratchDir dir;
    writeBytes(dir.path() / "box.gltf", readBytes(std::string(ZO_FIXTURES) + "/gltf/box.gltf"));
    ASSERT_EQ(runTool("zoimport", {"box.gltf", "plain.prm"}, dir.path()).status, 0);
    const auto plain = polygonsOf(readBytes(dir.path() / "plain.prm"));
    ASSERT_EQ(plain.size(), 12u);
    const std::pair<const char*, const char*> files[] = {
        {"box-draco.glb", "KHR_draco_mesh_compression"},
        {"box-meshopt.glb", "EXT_meshopt_compression"},
    };
    for (const auto& [name, extension] : files) {
        SCOPED_TRACE(name);
        writeBytes(dir.path() / name, readBytes(std::string(ZO_FIXTURES) + "/gltf/" + name));
        const RunResult r = runTool("zoimport", {name, "box.prm"}, dir.path());
        if (toolsRunUnderPrefix()) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "Error: File '" + std::string(name) + "' requires the extension " +
                                 extension + ", which this build does not read.\n");
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "Instance file 'box.prm' successfully created.\n");
        const auto polygons = polygonsOf(readBytes(dir.path() / "box.prm"));
        ASSERT_EQ(polygons.size(), plain.size());
        // Every triangle of the plain box is there, its corners in the same
        // order (from any first one), within a thousandth.
        for (const auto& want : plain) {
            bool found = false;
            for (const auto& got : polygons)
                for (std::size_t shift = 0; shift < 3 && !found; ++shift) {
                    bool same = true;
                    for (std::size_t k = 0; k < 3; ++k)
                        for (std::size_t j = 0; j < 3; ++j)
                            same = same &&
                                   std::fabs(got[(k + shift) % 3].position[j] -
                                             want[k].position[j]) < 1e-3 &&
                                   std::fabs(got[(k + shift) % 3].normal[j] - want[k].normal[j]) <
                                       1e-2;
                    found = same;
                }
            EXPECT_TRUE(found) << want[0].position[0] << " " << want[0].position[1] << " "
                               << want[0].position[2];
        }
    }
}

// A .glb file of `document` and `bin`.
std::string glbOf(const json& document, std::string bin) {
    std::string text = document.dump();
    text.resize((text.size() + 3) / 4 * 4, ' ');
    bin.resize((bin.size() + 3) / 4 * 4, '\0');
    std::string out = "glTF";
    const auto word = [&out](std::size_t v) {
        for (int k = 0; k < 4; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    word(2);
    word(28 + text.size() + bin.size());
    word(text.size());
    out += "JSON" + text;
    word(bin.size());
    out += std::string("BIN\0", 4) + bin;
    return out;
}

std::string varint(std::uint64_t v) {
    std::string out;
    for (; v >= 0x80; v >>= 7) out += static_cast<char>((v & 0x7F) | 0x80);
    return out + static_cast<char>(v);
}

// The compressed boxes' streams claiming far more than they hold: Draco's
// decoder would size its tables from such claims (a thousand bytes asking
// for gigabytes), meshopt's output from the view's count. Each is refused
// before anything is decoded.
TEST(GltfForeign, RefusesCompressedClaimsBeyondAModel) {
    if (toolsRunUnderPrefix()) GTEST_SKIP() << "this build has no decoders";
    const std::string draco = readBytes(std::string(ZO_FIXTURES) + "/gltf/box-draco.glb");
    const std::size_t jsonLength = static_cast<unsigned char>(draco[12]) |
                                   static_cast<std::size_t>(static_cast<unsigned char>(draco[13]))
                                       << 8;
    const json dracoDoc = json::parse(draco.substr(20, jsonLength));
    const std::string stream = draco.substr(28 + jsonLength, 245);
    // The edgebreaker stream's header, then its counts: vertices, faces, the
    // attribute data's count, symbols and split symbols.
    ASSERT_EQ(stream.substr(0, 5), "DRACO");
    ASSERT_EQ(stream.substr(12, 5), std::string("\x08\x0c\x02\x0b\x00", 5));
    const auto edgebreaker = [&](std::uint64_t vertices, std::uint64_t faces, std::uint64_t symbols,
                                 std::uint64_t splits) {
        const std::string s = stream.substr(0, 12) + varint(vertices) + varint(faces) + "\x02" +
                              varint(symbols) + varint(splits) + stream.substr(17);
        json doc = dracoDoc;
        doc["bufferViews"][0]["byteLength"] = s.size();
        doc["buffers"][0]["byteLength"] = s.size();
        return glbOf(doc, s);
    };
    const std::string meshopt = readBytes(std::string(ZO_FIXTURES) + "/gltf/box-meshopt.glb");
    const std::size_t meshoptJson =
        static_cast<unsigned char>(meshopt[12]) |
        static_cast<std::size_t>(static_cast<unsigned char>(meshopt[13])) << 8;
    json meshoptDoc = json::parse(meshopt.substr(20, meshoptJson));
    const std::string meshoptBin = meshopt.substr(28 + meshoptJson);
    std::vector<std::pair<std::string, std::string>> cases = {
        {edgebreaker(8, 10000000, 10000000, 0),
         "holds a Draco mesh of 10000000 triangles; a model uses at most 131070."},
        {edgebreaker(8, 131071, 131071, 0),
         "holds a Draco mesh of 131071 triangles; a model uses at most 131070."},
        {edgebreaker(1000000000, 12, 11, 0),
         "holds a Draco mesh of 1000000000 points; a model uses at most 393210."},
        {edgebreaker(393200, 12, 11, 11),
         "holds a Draco mesh of 393211 points; a model uses at most 393210."},
    };
    for (json& view : meshoptDoc["bufferViews"]) {
        if (!view.contains("extensions")) continue;
        json doc = meshoptDoc;
        for (json& v : doc["bufferViews"])
            if (v == view) v["extensions"]["EXT_meshopt_compression"]["count"] = 393211;
        cases.emplace_back(glbOf(doc, meshoptBin),
                           "holds a meshopt buffer view of 393211 elements; a model uses at most "
                           "393210.");
        break;
    }
    ASSERT_EQ(cases.size(), 5u);
    for (const auto& [bytes, message] : cases) {
        SCOPED_TRACE(message);
        ScratchDir dir;
        writeBytes(dir.path() / "c.glb", bytes);
        const RunResult r = runTool("zoimport", {"c.glb", "c.prm"}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "Error: File 'c.glb' " + message + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "c.prm"));
    }
}

// What the model cannot hold, or the import cannot honour: status 1, the
// message, nothing written.
TEST(GltfForeign, RefusesWhatAModelCannotHold) {
    const json points = {
        {"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}}}, {"mode", 0}}}}}}},
        {"bufferViews", {{{"buffer", 0}, {"byteLength", 36}}}},
        {"accessors",
         {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}}}},
        {"nodes", {{{"mesh", 0}}}}};
    json unknown = points;
    unknown["meshes"][0]["primitives"][0].erase("mode");
    unknown["extensionsUsed"] = {"KHR_materials_unlit", "EXT_unheard_of"};
    unknown["extensionsRequired"] = {"KHR_materials_unlit", "EXT_unheard_of"};
    const std::pair<json, std::string> cases[] = {
        {points, "holds primitives that are not triangles (mode 0)."},
        {unknown, "requires the extension EXT_unheard_of, which this build does not read."},
    };
    for (const auto& [doc, message] : cases) {
        const Imported r = import(doc, slantedTriangle().substr(0, 36));
        EXPECT_EQ(r.run.status, 1);
        EXPECT_EQ(r.run.out, "Error: File 't.gltf' " + message + "\n");
        EXPECT_EQ(r.prm, "");
    }
}

// The polygons under the node "invisible" become invisible, and under a
// modeller's copy of its name too: a file of two models, each with its
// invisible part, names the second "invisible.001". Names that only look
// alike stay visible.
TEST(GltfForeign, InvisibleNodesKeepTheirMeaningUnderAModellersNames) {
    const std::pair<const char*, bool> names[] = {
        {"invisible", true},      {"invisible.001", true}, {"invisible.1000", true},
        {"invisible.01", false},  {"invisible.", false},   {"invisible.00a", false},
        {"Invisible.001", false}, {"invisibles", false},   {"my invisible", false},
    };
    for (const auto& [name, invisible] : names) {
        json doc = slantedMesh();
        doc["nodes"] = {{{"name", name}, {"mesh", 0}}};
        const Imported r = import(doc, slantedTriangle());
        ASSERT_EQ(r.run.status, 0) << name << ": " << r.run.out;
        ASSERT_GE(r.prm.size(), 8u);
        // The polygon's texture, after its flags: -2 for an invisible one.
        const auto texture = static_cast<std::int16_t>(static_cast<std::uint8_t>(r.prm[6]) |
                                                       static_cast<std::uint8_t>(r.prm[7]) << 8);
        EXPECT_EQ(texture == -2, invisible) << name << ": texture " << texture;
    }
}

// A node index that names no node, as a scene's root or as a child, is the
// file's fault: refused, as zoplace refuses it.
TEST(GltfForeign, RefusesANodeItDoesNotHave) {
    json badChild = slantedMesh();
    badChild["nodes"] = {{{"mesh", 0}, {"children", {3}}}};
    json badRoot = slantedMesh();
    badRoot["nodes"] = {{{"mesh", 0}}};
    badRoot["scenes"] = {{{"nodes", {0, 2}}}};
    for (const json& doc : {badChild, badRoot}) {
        const Imported r = import(doc, slantedTriangle());
        EXPECT_EQ(r.run.status, 1);
        EXPECT_EQ(r.run.out, "Error: File 't.gltf' names a node it does not have.\n");
        EXPECT_EQ(r.prm, "");
    }
}

}  // namespace
