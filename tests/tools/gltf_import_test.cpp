// Program-level tests of zoimport on glTF that other tools wrote: transforms,
// materials and quads, buffers found from the file's folder, only regular
// files read, and the bounds of the reader's work and of the model form.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "gltf_files.h"
#include "program_case.h"
#include "strict_glb.h"

using namespace gltffiles;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

TEST(GltfImport, ForeignModelBecomesTrianglesWithTransformsAndMaterials) {
    // Primitive 0: two triangles sharing an edge, indexed, no normals, no
    // colours, no texture coordinates, under a node moved by (10, 0, 0) and
    // scaled by 2; material "sheet C.001" (a modeller's copy of "sheet C").
    // Primitive 1: one triangle, not indexed, with normals, colours and
    // coordinates, under the node "invisible".
    // Primitive 2: the same positions as 1, on a node of its own, with a
    // textured material that has no name, double-sided and blended: the first
    // such material, sheet 0.
    std::string bin;
    putFloats(bin, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});  // 0: positions, 48 bytes
    putU16(bin, 0), putU16(bin, 1), putU16(bin, 2), putU16(bin, 2), putU16(bin, 1),
        putU16(bin, 3);                                       // 48: 12 bytes
    putFloats(bin, {0, 0, 5, 1, 0, 5, 0, 1, 5});              // 60: positions, 36 bytes
    putFloats(bin, {0, 0, 1, 0, 0, 1, 0, 0, 1});              // 96: normals, 36 bytes
    putFloats(bin, {0.25f, 0.5f, 1, 0, 0, 1});                // 132: texture coordinates, 24 bytes
    putFloats(bin, {1, 0, 0, 1, 0, 1, 0, 0.5f, 0, 0, 1, 0});  // 156: colours, 48 bytes
    const std::string gltf = R"({
      "asset": {"version": "2.0"},
      "scene": 0,
      "scenes": [{"nodes": [0, 1, 3]}],
      "nodes": [
        {"translation": [10, 0, 0], "scale": [2, 2, 2], "mesh": 0},
        {"name": "invisible", "children": [2]},
        {"mesh": 1},
        {"mesh": 2}
      ],
      "meshes": [
        {"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0}]},
        {"primitives": [
          {"attributes": {"POSITION": 2, "NORMAL": 3, "TEXCOORD_0": 4, "COLOR_0": 5}}]},
        {"primitives": [{"attributes": {"POSITION": 2}, "material": 1}]}
      ],
      "materials": [
        {"name": "sheet C.001"},
        {"doubleSided": true, "alphaMode": "BLEND",
         "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}
      ],
      "textures": [{}],
      "buffers": [{"uri": "m.bin", "byteLength": 204}],
      "bufferViews": [
        {"buffer": 0, "byteOffset": 0, "byteLength": 48},
        {"buffer": 0, "byteOffset": 48, "byteLength": 12},
        {"buffer": 0, "byteOffset": 60, "byteLength": 36},
        {"buffer": 0, "byteOffset": 96, "byteLength": 36},
        {"buffer": 0, "byteOffset": 132, "byteLength": 24},
        {"buffer": 0, "byteOffset": 156, "byteLength": 48}
      ],
      "accessors": [
        {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"},
        {"bufferView": 1, "componentType": 5123, "count": 6, "type": "SCALAR"},
        {"bufferView": 2, "componentType": 5126, "count": 3, "type": "VEC3"},
        {"bufferView": 3, "componentType": 5126, "count": 3, "type": "VEC3"},
        {"bufferView": 4, "componentType": 5126, "count": 3, "type": "VEC2"},
        {"bufferView": 5, "componentType": 5126, "count": 3, "type": "VEC4"}
      ]
    })";
    ScratchDir dir;
    writeBytes(dir.path() / "m.gltf", gltf);
    writeBytes(dir.path() / "m.bin", bin);
    const RunResult r = runTool("zoimport", {"m.gltf", "m.prm"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "Instance file 'm.prm' successfully created.\n");

    // Each triangle's corners in the model's order, the reverse of glTF's
    // front face: (a, b, c) becomes (a, c, b), its vertices numbered in that
    // order.
    PolygonSpec p0;  // sheet C, white, no coordinates
    p0.texture = 2;
    p0.vertexIndex[0] = 0, p0.vertexIndex[1] = 1, p0.vertexIndex[2] = 2, p0.vertexIndex[3] = 0;
    std::fill(std::begin(p0.color), std::end(p0.color), 0xFFFFFFFFu);
    p0.color[3] = 0;
    std::fill(std::begin(p0.uv), std::end(p0.uv), 0.0f);
    PolygonSpec p1 = p0;  // glTF's (2, 1, 3)
    p1.vertexIndex[0] = 1, p1.vertexIndex[1] = 3, p1.vertexIndex[2] = 2;
    PolygonSpec p2 = p0;  // invisible, with its colours and coordinates
    p2.texture = -2;
    p2.vertexIndex[0] = 4, p2.vertexIndex[1] = 5, p2.vertexIndex[2] = 6;
    p2.color[0] = 0xFFFF0000, p2.color[1] = 0x000000FF, p2.color[2] = 0x8000FF00;
    p2.uv[0] = 0.25f, p2.uv[1] = 0.5f, p2.uv[3] = 1, p2.uv[4] = 1;
    PolygonSpec p3 = p0;  // no normals given: computed, so the vertices are new ones
    p3.texture = 0;
    p3.flags = 0x0002 | 0x0004;
    p3.vertexIndex[0] = 4, p3.vertexIndex[1] = 5, p3.vertexIndex[2] = 6;
    // Normals (0, 0, 1) in glTF's space are (0, 0, -1) in the game's, which
    // the computed ones agree with: the same vertices.
    const std::vector<std::string> vertices = {
        vertex(10, -0.0f, -0.0f, 0, -0.0f, -1), vertex(10, -2, -0.0f, 0, -0.0f, -1),
        vertex(12, -0.0f, -0.0f, 0, -0.0f, -1), vertex(12, -2, -0.0f, 0, -0.0f, -1),
        vertex(0, -0.0f, -5, 0, -0.0f, -1),     vertex(0, -1, -5, 0, -0.0f, -1),
        vertex(1, -0.0f, -5, 0, -0.0f, -1)};
    EXPECT_EQ(readBytes(dir.path() / "m.prm"), meshBytes({p0, p1, p2, p3}, vertices, false));
}

// A primitive's extras may say which triangle pairs were quads: a pair that
// still shares the diagonal from its first corner becomes a quad again, in
// its corners' first order; any other stays two triangles.
TEST(GltfImport, TrianglePairsNamedAsQuadsBecomeQuads) {
    std::string bin;
    putFloats(bin, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});  // a square, counter-clockwise
    // (0, 1, 2) and (0, 2, 3): one quad. (0, 2, 1) and (0, 3, 2), both turned:
    // the same quad. (0, 1, 2) and (1, 2, 3): no diagonal from corner 0.
    const std::uint16_t indices[3][6] = {
        {0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}, {0, 1, 2, 1, 2, 3}};
    for (const auto& list : indices) {
        std::string withIndices = bin;
        for (const std::uint16_t i : list) putU16(withIndices, i);
        const std::string gltf =
            R"({"asset": {"version": "2.0"}, "nodes": [{"mesh": 0}],
              "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1,
                                          "extras": {"quads": [0, 1]}}]}],
              "buffers": [{"uri": "q.bin", "byteLength": 60}],
              "bufferViews": [{"buffer": 0, "byteLength": 48},
                              {"buffer": 0, "byteOffset": 48, "byteLength": 12}],
              "accessors": [{"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"},
                            {"bufferView": 1, "componentType": 5123, "count": 6,
                             "type": "SCALAR"}]})";
        ScratchDir dir;
        writeBytes(dir.path() / "q.gltf", gltf);
        writeBytes(dir.path() / "q.bin", withIndices);
        const RunResult r = runTool("zoimport", {"q.gltf", "q.prm"}, dir.path());
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string prm = readBytes(dir.path() / "q.prm");
        const bool pair = list[3] == 0;
        SCOPED_TRACE(pair ? "a pair" : "no pair");
        ASSERT_EQ(getU16(prm, 0), pair ? 1 : 2);
        EXPECT_EQ(getU16(prm, 2), 4);  // the four corners, merged
        EXPECT_EQ(getU16(prm, kPrmPolygonsAt) & 1, pair ? 1 : 0);
        if (pair) {
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(getU16(prm, kPrmPolygonsAt + 4 + 2 * std::size_t(k)), k);
        }
    }
}

// An export whose zoexport data is gone, as after a tool that keeps only the
// primitives' extras: the sample's quads come back as quads.
TEST(GltfImport, ExportWithoutItsDataKeepsTheQuads) {
    ScratchDir dir;
    writeBytes(dir.path() / "m.prm", readBytes(ZO_SAMPLE_MODEL));
    ASSERT_EQ(runTool("zoexport", {"m.prm", "m.gltf"}, dir.path()).status, 0);
    json doc = json::parse(readBytes(dir.path() / "m.gltf"));
    ASSERT_TRUE(doc["extras"].contains("zotools"));
    doc.erase("extras");
    writeBytes(dir.path() / "m.gltf", doc.dump());
    const RunResult r = runTool("zoimport", {"m.gltf", "back.prm"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "Instance file 'back.prm' successfully created.\n");
    const std::string back = readBytes(dir.path() / "back.prm");
    const std::string sample = readBytes(ZO_SAMPLE_MODEL);
    // Five quads and two triangles, each with the corners it had, in the
    // order it had them (from any first corner), at the same positions: a
    // triangle comes back in the model's order, the one zoexport read as its
    // front.
    const auto corners = [](const std::string& mesh, std::size_t polygon) {
        const std::size_t at = kPrmPolygonsAt + 60 * polygon;
        const std::size_t vertices = kPrmPolygonsAt + 60 * getU16(mesh, 0);
        std::vector<std::vector<float>> out;
        for (int k = 0; k < ((getU16(mesh, at) & 1) ? 4 : 3); ++k) {
            const std::size_t v = vertices + 24 * getU16(mesh, at + 4 + 2 * std::size_t(k));
            out.push_back({getF32(mesh, v), getF32(mesh, v + 4), getF32(mesh, v + 8)});
        }
        return out;
    };
    ASSERT_EQ(getU16(back, 0), 7);
    for (std::size_t i = 0; i < 7; ++i) {
        const auto original = corners(sample, i);
        bool found = false;
        for (std::size_t j = 0; j < 7 && !found; ++j) {
            const auto imported = corners(back, j);
            if (imported.size() != original.size()) continue;
            const std::size_t n = original.size();
            for (std::size_t shift = 0; shift < n && !found; ++shift) {
                bool same = true;
                for (std::size_t k = 0; k < n; ++k)
                    same = same && imported[(k + shift) % n] == original[k];
                found = same;
            }
        }
        EXPECT_TRUE(found) << "polygon " << i;
    }
}

// The sample exported, then its zoexport data made not to match (a version
// to come): read as another tool's model, in both containers, it gives the
// bytes of the same file without the data, whatever a primitive's runs hold,
// and its quads come back as quads.
TEST(GltfImport, ExportWhoseDataNoLongerMatchesReadsItsRunsAsWithout) {
    const auto glbOf = [](const json& doc, const std::string& bin) {
        std::string text = doc.dump();
        text.append((4 - text.size() % 4) % 4, ' ');
        std::string glb = "glTF";
        putU32(glb, 2);
        putU32(glb, static_cast<std::uint32_t>(28 + text.size() + bin.size()));
        putU32(glb, static_cast<std::uint32_t>(text.size()));
        glb += "JSON" + text;
        putU32(glb, static_cast<std::uint32_t>(bin.size()));
        glb += std::string("BIN\0", 4) + bin;
        return glb;
    };
    const std::pair<const char*, std::optional<json>> runs[] = {
        {"as exported", std::nullopt}, {"empty", json::array()}, {"an object", json{{"a", 0}}}};
    for (const char* container : {"gltf", "glb"}) {
        ScratchDir dir;
        writeBytes(dir.path() / "m.prm", readBytes(ZO_SAMPLE_MODEL));
        const std::string name = std::string("m.") + container;
        ASSERT_EQ(runTool("zoexport", {"m.prm", name}, dir.path()).status, 0);
        const std::string exported = readBytes(dir.path() / name);
        const bool binary = std::string(container) == "glb";
        const Glb glb = binary ? readGlb(exported) : Glb{json::parse(exported), ""};
        for (const auto& [what, value] : runs) {
            SCOPED_TRACE(std::string(container) + ", runs " + what);
            json doc = glb.document;
            json& extras = doc["meshes"][0]["primitives"][0]["extras"];
            ASSERT_TRUE(extras.contains("quads"));
            if (value) extras["quads"] = *value;
            std::string prm[2];
            for (const bool matching : {false, true}) {
                if (matching)
                    doc.erase("extras");
                else
                    doc["extras"]["zotools"]["version"] = 99;
                writeBytes(dir.path() / name, binary ? glbOf(doc, glb.bin) : doc.dump(2));
                const RunResult r = runTool("zoimport", {name, "back.prm"}, dir.path());
                ASSERT_EQ(r.status, 0) << r.out;
                EXPECT_EQ(r.out, (matching ? std::string()
                                           : "Warning: The zotools data in '" + name +
                                                 "' does not match its meshes; it is read as a "
                                                 "model of another tool.\n") +
                                     "Instance file 'back.prm' successfully created.\n");
                EXPECT_EQ(r.err, "");
                prm[matching] = readBytes(dir.path() / "back.prm");
            }
            EXPECT_EQ(prm[0], prm[1]);
            if (std::string(what) == "as exported") {
                int quads = 0;
                for (std::size_t i = 0; i < getU16(prm[0], 0); ++i)
                    quads += getU16(prm[0], kPrmPolygonsAt + 60 * i) & 1;
                EXPECT_EQ(quads, 5);
            }
        }
    }
}

// An exported .glb is read the same however its container is laid out: as
// written, with room to spare in its JSON chunk (where the import names the
// buffer for the reader to take it from the file), with bytes after its
// binary chunk, with a second buffer in the chunk, and with text in its
// document like the name the import gives a buffer it reads so.
TEST(GltfImport, ExportedGlbReadsTheSameInAnyLayout) {
    ScratchDir dir;
    writeBytes(dir.path() / "m.prm", readBytes(ZO_SAMPLE_MODEL));
    ASSERT_EQ(runTool("zoexport", {"m.prm", "m.glb"}, dir.path()).status, 0);
    const std::string exported = readBytes(dir.path() / "m.glb");
    const Glb glb = readGlb(exported);
    const auto glbOf = [](const json& doc, const std::string& bin, const std::string& after) {
        std::string text = doc.dump();
        text.append((4 - text.size() % 4) % 4 + 64, ' ');
        std::string out = "glTF";
        putU32(out, 2);
        putU32(out, static_cast<std::uint32_t>(28 + text.size() + bin.size() + after.size()));
        putU32(out, static_cast<std::uint32_t>(text.size()));
        out += "JSON" + text;
        putU32(out, static_cast<std::uint32_t>(bin.size()));
        return out + std::string("BIN\0", 4) + bin + after;
    };
    json twoBuffers = glb.document;
    twoBuffers["buffers"].push_back({{"byteLength", 4}});
    json named = glb.document;
    named["asset"]["generator"] = "zotools:glb-binary-chunk/4";
    const std::pair<const char*, std::string> layouts[] = {
        {"as written", exported},
        {"room in its JSON chunk", glbOf(glb.document, glb.bin, "")},
        {"bytes after the chunk", glbOf(glb.document, glb.bin, std::string(8, '\0'))},
        {"a second buffer", glbOf(twoBuffers, glb.bin, "")},
        {"the reader's name in its text", glbOf(named, glb.bin, "")},
    };
    for (const auto& [layout, bytes] : layouts) {
        SCOPED_TRACE(layout);
        writeBytes(dir.path() / "l.glb", bytes);
        const RunResult r = runTool("zoimport", {"l.glb", "back.prm"}, dir.path());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "Instance file 'back.prm' successfully created.\n");
        EXPECT_EQ(readBytes(dir.path() / "back.prm"), readBytes(ZO_SAMPLE_MODEL));
    }
    // A buffer of its own whose URI decodes to that name is no file.
    json forged = glb.document;
    forged["buffers"].push_back({{"uri", "zotools:glb-binary-chunk%2F4"}, {"byteLength", 4}});
    writeBytes(dir.path() / "f.glb", glbOf(forged, glb.bin, ""));
    const RunResult r = runTool("zoimport", {"f.glb", "f.prm"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "Error: File 'f.glb' names the buffer 'zotools:glb-binary-chunk/4', which is no "
              "file it can read.\n");
    EXPECT_FALSE(fs::exists(dir.path() / "f.prm"));
}

// A .gltf's buffer is read from where its URI leads from the .gltf's own
// folder: beside it, below, above with "..", by an absolute path or a file:
// URI.
TEST(GltfImport, BuffersAreFoundFromTheFilesFolder) {
    const std::string gltf = gltfWith(R"({"attributes": {"POSITION": 1}})");
    ScratchDir dir;
    fs::create_directories(dir.path() / "models" / "parts");
    fs::create_directories(dir.path() / "data");
    for (const char* at : {"models/b.bin", "models/parts/b.bin", "data/b.bin", "models/my b+.bin"})
        writeBytes(dir.path() / at, fourPositions(0));
    const std::string absolute = (dir.path() / "data" / "b.bin").string();
    const std::pair<const char*, std::string> ways[] = {
        {"beside", "b.bin"},
        {"below", "parts/b.bin"},
        {"above", "../data/b.bin"},
        {"percent-encoded", "my%20b%2B.bin"},
        {"absolute", absolute},
        {"file URI", "file://" + absolute},
        {"file URI of this host", "file://localhost" + absolute},
    };
    std::string first;
    for (const auto& [way, uri] : ways) {
        SCOPED_TRACE(way);
        writeBytes(dir.path() / "models" / "m.gltf", withBufferUri(gltf, uri));
        const RunResult r = runTool("zoimport", {"models/m.gltf", "m.prm"}, dir.path());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out, "Instance file 'm.prm' successfully created.\n");
        const std::string prm = readBytes(dir.path() / "m.prm");
        if (first.empty()) first = prm;
        EXPECT_EQ(getU16(prm, 0), 1);  // the one triangle
        EXPECT_EQ(prm, first);
    }
}

// A named pipe, a folder and a device, as a .gltf's buffer and as a sheet
// image of zoexport and zolayout: each refused with what it is, at once (no
// writer of the pipe is waited for, nothing of the device read).
TEST(GltfImport, OnlyRegularFilesAreRead) {
    if (toolsRunUnderPrefix()) GTEST_SKIP() << "Linux's named pipes and devices";
    ScratchDir dir;
    ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir.path() / "folder");
    writeBytes(dir.path() / "m.prm", kTriangle);
    const std::pair<std::string, std::string> names[] = {
        {"pipe", "a named pipe"}, {"folder", "a folder"}, {"/dev/zero", "a device"}};
    for (const auto& [name, kind] : names) {
        SCOPED_TRACE(name);
        writeBytes(dir.path() / "b.gltf",
                   withBufferUri(gltfWith(R"({"attributes": {"POSITION": 1}})"), name));
        RunResult r = runTool("zoimport", {"b.gltf", "out.prm"}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "Error: File 'b.gltf' names the buffer '" + name + "', which is " + kind +
                             ", not a regular file.\n");
        EXPECT_FALSE(fs::exists(dir.path() / "out.prm"));

        const std::string refused =
            "Warning: Sheet image '" + name + "' is " + kind + ", not a regular file; sheet A ";
        r = runTool("zoexport", {"m.prm", "m.glb", name}, dir.path());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out,
                  refused + "goes out without it\nglTF file 'm.glb' successfully created.\n");
        r = runTool("zolayout", {"m.prm", "m.svg", "--sheet-images", name}, dir.path());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), refused + "is drawn without it\n");
    }
}

// The deepest nesting the reader follows: the root object and 63 arrays.
TEST(GltfImport, NestingToTheLimitIsRead) {
    ScratchDir dir;
    writeBytes(dir.path() / "b.gltf",
               withExtras(gltfWith(R"({"attributes": {"POSITION": 1}})"), nested(63)));
    writeBytes(dir.path() / "b.bin", fourPositions(0));
    const RunResult r = runTool("zoimport", {"b.gltf", "m.prm"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "Instance file 'm.prm' successfully created.\n");
}

// A data-less accessor of as many vertices as a model may have corners, one
// of its triangles placed by each of 1,000 nodes: the import reads the
// corners it uses, not every vertex once a node. (Reading all takes some
// 20 s.) Its corners all lie at the origin, so every triangle has no area
// and is left out, counted.
TEST(GltfImport, WorkFollowsTheCornersUsedNotTheVerticesPlaced) {
    ScratchDir dir;
    writeBytes(dir.path() / "b.gltf", datalessPlacements(1000, 393210));
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = runTool("zoimport", {"b.gltf", "m.prm"}, dir.path());
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out,
              "Warning: File 'b.gltf' holds 1000 triangles of no area; they are left out.\n"
              "Instance file 'm.prm' successfully created.\n");
    const std::string prm = readBytes(dir.path() / "m.prm");
    EXPECT_EQ(getU16(prm, 0), 0);  // polygons
    EXPECT_EQ(getU16(prm, 2), 0);  // vertices
    EXPECT_LT(seconds.count(), 5.0);
}

// More than 65535 polygons or vertices: a primitive of 65536 triangles over
// three shared vertices, or of 65536 vertices in distinct places.
TEST(GltfImport, RefusesMoreThanTheFormHolds) {
    for (const bool manyVertices : {false, true}) {
        SCOPED_TRACE(manyVertices ? "vertices" : "polygons");
        std::string bin;
        std::string gltf;
        if (manyVertices) {
            // Off a line, so that no triangle is flat.
            for (int i = 0; i < 65535 * 3; ++i) putFloats(bin, {float(i), float(i % 2), 0});
            gltf = R"({"asset": {"version": "2.0"}, "nodes": [{"mesh": 0}],
              "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
              "buffers": [{"uri": "b.bin", "byteLength": )" +
                   std::to_string(bin.size()) + R"(}],
              "bufferViews": [{"buffer": 0, "byteLength": )" +
                   std::to_string(bin.size()) + R"(}],
              "accessors": [{"bufferView": 0, "componentType": 5126, "count": )" +
                   std::to_string(65535 * 3) + R"(, "type": "VEC3"}]})";
        } else {
            putFloats(bin, {0, 0, 0, 1, 0, 0, 0, 1, 0});
            for (int i = 0; i < 65536 * 3; ++i) putU16(bin, static_cast<std::uint16_t>(i % 3));
            gltf = R"({"asset": {"version": "2.0"}, "nodes": [{"mesh": 0}],
              "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
              "buffers": [{"uri": "b.bin", "byteLength": )" +
                   std::to_string(bin.size()) + R"(}],
              "bufferViews": [{"buffer": 0, "byteLength": 36},
                              {"buffer": 0, "byteOffset": 36, "byteLength": )" +
                   std::to_string(bin.size() - 36) + R"(}],
              "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
                            {"bufferView": 1, "componentType": 5123, "count": )" +
                   std::to_string(65536 * 3) + R"(, "type": "SCALAR"}]})";
        }
        expectCase(refusedCase(
            "TooMany", "zoimport", {"b.gltf", "m.i-p"}, {{"b.gltf", gltf}, {"b.bin", bin}},
            std::string("Error: File 'b.gltf' holds more than 65535 ") +
                (manyVertices ? "vertices" : "polygons") + "; a model holds at most 65535.\n",
            ""));
    }
}

}  // namespace
