// Program-level tests of zoexport and zoimport: usage and refusals, the
// exported glTF itself (read here from the .glb container), import of glTF
// that another tool wrote, and the round trip, which must give back every
// model byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "largest_mesh.h"
#include "mesh_bytes.h"
#include "program_case.h"
#include "random_mesh.h"
#include "scratch.h"
#include "tool_runner.h"

#ifndef ZO_SAMPLE_MODEL
#error "ZO_SAMPLE_MODEL must name the bundled sample model"
#endif

using namespace testsupport;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

const char kExportUsage[] =
    "Usage: zoexport   model.prm|model.i-p   out.gltf|out.glb   [sheet-images]\n\n"
    "  Exports the instance file 'model' as the glTF 2.0 model 'out'\n"
    "    (.glb: one binary file; .gltf: text, data and pictures beside it).\n\n"
    "sheet-images names the texture sheets' pictures, %c standing for\n"
    "the sheet's letter (car%c.bmp: cara.bmp, carb.bmp, ...; %C: carA.bmp).\n";
const char kImportUsage[] =
    "Usage: zoimport   in.gltf|in.glb   model.prm|model.i-p\n\n"
    "  Imports the glTF 2.0 model 'in' as the instance file 'model.prm'\n"
    "    or the intermediate file 'model.i-p'.\n";

// A vertex of six floats: position, then normal.
std::string vertex(float x, float y, float z, float nx, float ny, float nz) {
    std::string out;
    for (const float f : {x, y, z, nx, ny, nz}) putF32(out, f);
    return out;
}

// A mesh file from polygon records and vertex records.
std::string meshBytes(const std::vector<PolygonSpec>& polygons,
                      const std::vector<std::string>& vertices, bool intermediate) {
    std::string out = intermediate ? std::string(16, '\0') : std::string();
    putU16(out, static_cast<std::uint16_t>(polygons.size()));
    putU16(out, static_cast<std::uint16_t>(vertices.size()));
    for (const PolygonSpec& p : polygons) {
        out += polygonBytes(p);
        if (intermediate) {
            putU32(out, p.extraValue);
            putU32(out, static_cast<std::uint32_t>(p.surfaceType));
        }
    }
    for (const std::string& v : vertices) out += v;
    return out;
}

// One triangle whose vertex `bad` has the float `value` at byte `at`.
std::string triangleWith(std::size_t at, float value) {
    std::vector<std::string> v = {vertex(0, 0, 0, 0, 0, 1), vertex(1, 0, 0, 0, 0, 1),
                                  vertex(0, 1, 0, 0, 0, 1)};
    std::memcpy(v[1].data() + at, &value, 4);
    PolygonSpec p;
    p.texture = -1;
    PolygonSpec q = p;
    return meshBytes({p, q}, v, false);
}

bool hasSuffix(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Exports `bytes` (a file named `meshName`) to `gltfName` and imports that
// back to `meshName` in another folder; expects both runs to succeed and
// returns the imported file.
std::string roundTrip(const std::string& meshName, const std::string& bytes,
                      const std::string& gltfName) {
    ScratchDir dir;
    fs::create_directory(dir.path() / "back");
    writeBytes(dir.path() / meshName, bytes);
    const RunResult out = runTool("zoexport", {meshName, gltfName}, dir.path());
    EXPECT_EQ(out.status, 0) << out.out << out.err;
    EXPECT_EQ(out.out, "glTF file '" + gltfName + "' successfully created.\n");
    const std::string back = "back/" + meshName;
    const RunResult in = runTool("zoimport", {gltfName, back}, dir.path());
    EXPECT_EQ(in.status, 0) << in.out << in.err;
    EXPECT_EQ(in.err, "");
    const bool prm = hasSuffix(meshName, ".prm") || hasSuffix(meshName, ".PRM");
    EXPECT_EQ(in.out, std::string(prm ? "Instance" : "Intermediate") + " file '" + back +
                          "' successfully created.\n");
    return fs::exists(dir.path() / back) ? readBytes(dir.path() / back) : std::string();
}

// ---------------------------------------------------------------------------
// Round trips.

TEST(GltfRoundTrip, SampleAndHandMadeModelsComeBackByteForByte) {
    PolygonSpec quad;
    quad.flags = 0x0001 | 0x0002 | 0x0004 | 0x0100 | 0x0400 | 0x8000;
    quad.texture = 4;
    quad.extraValue = 0xDEADBEEF;
    quad.surfaceType = -2;
    PolygonSpec triangle;  // a spare fourth slot of arbitrary bytes
    triangle.texture = -7;
    triangle.vertexIndex[3] = 999;
    triangle.color[3] = 0x12345678;
    triangle.uv[6] = NAN;
    triangle.uv[7] = -INFINITY;
    triangle.extraValue = 1;
    triangle.surfaceType = 39;
    PolygonSpec invisible;
    invisible.texture = -2;
    invisible.vertexIndex[0] = 3;
    PolygonSpec sheet30 = quad;
    sheet30.texture = 30;
    sheet30.flags = 0x0001;
    const std::vector<std::string> vertices = {
        vertex(0, 0, 0, 0, 0, -1), vertex(1, 0, 0, 0, 0.6f, 0.8f),
        vertex(1, 1, 0, 2, 0, 0),   // a normal longer than 1
        vertex(0, 1, 0, 0, 0, 0),   // a normal of no direction
        vertex(0, 0, 0, 0, 0, -1),  // a duplicate of vertex 0, kept apart
        std::string(24, '\xFF'),    // unused, and no numbers at all
    };
    std::vector<PolygonSpec> polygons = {quad, triangle, invisible, sheet30};
    polygons[3].vertexIndex[0] = 4;
    struct Model {
        const char* name;
        std::string bytes;
    } models[] = {
        {"car.prm", readBytes(ZO_SAMPLE_MODEL)},
        {"car.prm", meshBytes(polygons, vertices, false)},
        {"car.i-p", meshBytes(polygons, vertices, true)},
        {"EMPTY.PRM", meshBytes({}, {}, false)},
        {"unused.i-p", meshBytes({}, vertices, true)},
        {"hidden.prm", meshBytes({invisible}, vertices, false)},
    };
    for (const Model& m : models) {
        for (const char* gltf : {"out.glb", "out.gltf", "OUT.GLTF", "100% 'q'+\xC3\xA9.gltf"}) {
            SCOPED_TRACE(std::string(m.name) + " by " + gltf);
            EXPECT_EQ(roundTrip(m.name, m.bytes, gltf), m.bytes);
        }
    }
}

TEST(GltfRoundTrip, LargestModelComesBackByteForByte) {
    const std::string bytes = largestMesh();
    EXPECT_EQ(roundTrip("big.prm", bytes, "big.glb"), bytes);
    std::string ip(16, '\0');
    ip += bytes.substr(0, 4);
    for (std::size_t i = 0; i < 65535; ++i) {
        ip += bytes.substr(4 + 60 * i, 60);
        putU32(ip, static_cast<std::uint32_t>(i * 77));
        putU32(ip, static_cast<std::uint32_t>(i % 40));
    }
    ip += bytes.substr(4 + 60 * 65535);
    EXPECT_EQ(roundTrip("big.i-p", ip, "big.gltf"), ip);
}

// A few thousand random models in both forms, in eight parts that CTest runs
// side by side.
class GltfRandomRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(GltfRandomRoundTrip, ComesBackByteForByte) {
    // Under memcheck or wine every run takes a second or so: a sample of
    // each part there.
    const char* memcheck = std::getenv("ZO_TOOL_MEMCHECK");
    const bool slow =
        (memcheck != nullptr && std::string(memcheck) == "1") || toolsRunUnderPrefix();
    const int perPart = slow ? 6 : 300;
    RandomMesh random(20261223u + static_cast<std::uint32_t>(GetParam()));
    for (int i = 0; i < perPart; ++i) {
        const bool intermediate = i % 2 == 1;
        const std::string bytes = random.next(intermediate);
        const std::string name = intermediate ? "m.i-p" : "m.prm";
        const std::string gltf = i % 4 < 2 ? "m.glb" : "m.gltf";
        const std::string back = roundTrip(name, bytes, gltf);
        ASSERT_EQ(back, bytes) << "part " << GetParam() << ", model " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, GltfRandomRoundTrip, ::testing::Range(0, 8));

// ---------------------------------------------------------------------------
// The exported file, read from the .glb container.

struct Glb {
    json document;
    std::string bin;

    // The elements of accessor `index` as floats (or as integers cast).
    std::vector<double> read(std::size_t index) const {
        const json& a = document["accessors"][index];
        const json& view = document["bufferViews"][a["bufferView"].get<std::size_t>()];
        const std::size_t at =
            view.value("byteOffset", std::size_t{0}) + a.value("byteOffset", std::size_t{0});
        const int type = a["componentType"];
        const std::string t = a["type"];
        const std::size_t n = a["count"].get<std::size_t>() * (t == "SCALAR" ? 1
                                                               : t == "VEC2" ? 2
                                                               : t == "VEC3" ? 3
                                                                             : 4);
        std::vector<double> out;
        for (std::size_t i = 0; i < n; ++i) {
            if (type == 5126) out.push_back(getF32(bin, at + 4 * i));
            if (type == 5125) out.push_back(getU32(bin, at + 4 * i));
            if (type == 5123) out.push_back(getU16(bin, at + 2 * i));
            if (type == 5121) out.push_back(static_cast<unsigned char>(bin.at(at + i)));
        }
        return out;
    }
};

// The two chunks of a .glb, the container held to the binary form's layout:
// its length in the header, a JSON chunk padded with spaces to a 4-byte
// boundary, and a binary chunk (when there is one) of the buffer's length.
Glb readGlb(const std::string& bytes) {
    EXPECT_EQ(bytes.substr(0, 4), "glTF");
    EXPECT_EQ(getU32(bytes, 4), 2u);
    EXPECT_EQ(getU32(bytes, 8), bytes.size());
    const std::uint32_t jsonLength = getU32(bytes, 12);
    EXPECT_EQ(jsonLength % 4, 0u);
    EXPECT_EQ(bytes.substr(16, 4), "JSON");
    const std::string text = bytes.substr(20, jsonLength);
    const std::size_t end = text.find_last_not_of(' ') + 1;
    EXPECT_LT(text.size() - end, 4u) << "padding";
    EXPECT_EQ(text.substr(end - 1, 1), "}") << "padding";
    Glb glb{json::parse(text.substr(0, end)), ""};
    if (bytes.size() > 20 + jsonLength) {
        const std::uint32_t binLength = getU32(bytes, 20 + jsonLength);
        EXPECT_EQ(binLength % 4, 0u);
        EXPECT_EQ(bytes.substr(24 + jsonLength, 4), std::string("BIN\0", 4));
        EXPECT_EQ(28 + jsonLength + binLength, bytes.size());
        glb.bin = bytes.substr(28 + jsonLength, binLength);
        EXPECT_EQ(glb.document["buffers"][0]["byteLength"], binLength);
        EXPECT_FALSE(glb.document["buffers"][0].contains("uri"));
    } else {
        EXPECT_FALSE(glb.document.contains("buffers"));
    }
    return glb;
}

Glb exportGlb(const std::string& prm) {
    ScratchDir dir;
    writeBytes(dir.path() / "m.prm", prm);
    const RunResult r = runTool("zoexport", {"m.prm", "m.glb"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out;
    return readGlb(readBytes(dir.path() / "m.glb"));
}

TEST(GltfExport, SampleModelHasOneMaterialPerSheetAndKind) {
    const Glb glb = exportGlb(readBytes(ZO_SAMPLE_MODEL));
    std::vector<std::string> names;
    for (const json& m : glb.document["materials"]) {
        names.push_back(m["name"]);
        EXPECT_EQ(m.value("doubleSided", false),
                  names.back().find("double-sided") != std::string::npos);
        EXPECT_EQ(m.value("alphaMode", std::string("OPAQUE")) == "BLEND",
                  names.back().find("transparent") != std::string::npos);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"sheet A", "sheet B", "solid",
                                               "solid double-sided transparent"}));
    EXPECT_EQ(glb.document["materials"][0]["extras"]["sheet"], 0);
    EXPECT_EQ(glb.document["materials"][1]["extras"]["sheet"], 1);
    ASSERT_EQ(glb.document["nodes"].size(), 1u);  // nothing invisible
    EXPECT_EQ(glb.document["meshes"][0]["primitives"].size(), 4u);
}

TEST(GltfExport, TurnsHalfAboutXAndWindsTowardTheNormals) {
    // One triangle wound clockwise as seen from where its normals point, a
    // corner colour, and an invisible quad.
    PolygonSpec triangle;
    triangle.texture = 0;
    triangle.vertexIndex[0] = 0;
    triangle.vertexIndex[1] = 2;
    triangle.vertexIndex[2] = 1;
    triangle.color[0] = 0x80112233;
    PolygonSpec hidden;
    hidden.flags = 1;
    hidden.texture = -2;
    const std::vector<std::string> vertices = {vertex(0, 0, 0, 0, 0, 1), vertex(1, 0, 0, 0, 0, 1),
                                               vertex(0, 2, 3, 0, 0, 1), vertex(1, 1, 0, 0, 0, 1)};
    const Glb glb = exportGlb(meshBytes({triangle, hidden}, vertices, false));
    const json& doc = glb.document;
    ASSERT_EQ(doc["nodes"].size(), 2u);
    EXPECT_EQ(doc["nodes"][0]["name"], "model");
    EXPECT_EQ(doc["nodes"][1]["name"], "invisible");
    EXPECT_EQ(doc["materials"][1]["name"], "invisible");
    const json& primitive = doc["meshes"][0]["primitives"][0];
    const std::vector<double> position = glb.read(primitive["attributes"]["POSITION"]);
    const std::vector<double> normal = glb.read(primitive["attributes"]["NORMAL"]);
    const std::vector<double> color = glb.read(primitive["attributes"]["COLOR_0"]);
    const std::vector<double> index = glb.read(primitive["indices"]);
    // Corners in polygon order: vertices 0, 2, 1 at (x, -y, -z).
    EXPECT_EQ(position, (std::vector<double>{0, -0.0, -0.0, 0, -2, -3, 1, -0.0, -0.0}));
    EXPECT_EQ(normal, (std::vector<double>{0, -0.0, -1, 0, -0.0, -1, 0, -0.0, -1}));
    EXPECT_EQ(std::vector<double>(color.begin(), color.begin() + 4),
              (std::vector<double>{0x11, 0x22, 0x33, 0x80}));
    // Game corners 0, 2, 1 run clockwise about +z, so the triangle goes out
    // as 0, 1, 2 of its own vertices reversed.
    ASSERT_EQ(index.size(), 3u);
    const auto at = [&](int corner, int axis) {
        return position[3 * std::size_t(index[std::size_t(corner)]) + std::size_t(axis)];
    };
    const double e1[3] = {at(1, 0) - at(0, 0), at(1, 1) - at(0, 1), at(1, 2) - at(0, 2)};
    const double e2[3] = {at(2, 0) - at(0, 0), at(2, 1) - at(0, 1), at(2, 2) - at(0, 2)};
    const double faceZ = e1[0] * e2[1] - e1[1] * e2[0];
    const double faceY = e1[2] * e2[0] - e1[0] * e2[2];
    const double faceX = e1[1] * e2[2] - e1[2] * e2[1];
    EXPECT_GT(faceX * normal[0] + faceY * normal[1] + faceZ * normal[2], 0);
}

// A 2 x 2 BMP picture of 24-bit pixels, all of colour `bgr`.
std::string bmpBytes(std::uint32_t bgr) {
    std::string pixels;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column)
            for (int shift = 0; shift < 24; shift += 8) pixels += static_cast<char>(bgr >> shift);
        pixels += std::string(2, '\0');  // rows are padded to 4 bytes
    }
    std::string out = "BM";
    putU32(out, static_cast<std::uint32_t>(54 + pixels.size()));
    putU32(out, 0);
    putU32(out, 54);
    putU32(out, 40);  // the info header: size, width, height, planes, bits
    putU32(out, 2);
    putU32(out, 2);
    putU16(out, 1);
    putU16(out, 24);
    for (int i = 0; i < 6; ++i) putU32(out, 0);
    return out + pixels;
}

TEST(GltfExport, SheetPicturesAreEmbeddedOrWrittenBeside) {
    // The sample uses sheets A and B; only A has a picture.
    const std::string sample = readBytes(ZO_SAMPLE_MODEL);
    const std::string warning =
        "Warning: Sheet image 'tB.bmp' cannot be read: No such file or directory; sheet B goes "
        "out without it\n";
    {
        ScratchDir dir;
        writeBytes(dir.path() / "m.prm", sample);
        writeBytes(dir.path() / "tA.bmp", bmpBytes(0x0000FF));
        const RunResult r = runTool("zoexport", {"m.prm", "m.glb", "t%C.bmp"}, dir.path());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, warning + "glTF file 'm.glb' successfully created.\n");
        EXPECT_EQ(listFolder(dir.path()), "m.glb\nm.prm\ntA.bmp\n");
        const Glb glb = readGlb(readBytes(dir.path() / "m.glb"));
        const json& doc = glb.document;
        ASSERT_EQ(doc["images"].size(), 1u);
        EXPECT_EQ(doc["images"][0]["mimeType"], "image/png");
        const json& view = doc["bufferViews"][doc["images"][0]["bufferView"].get<std::size_t>()];
        EXPECT_EQ(glb.bin.substr(view.value("byteOffset", 0u), 8), "\x89PNG\r\n\x1A\n");
        EXPECT_EQ(doc["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["index"], 0);
        EXPECT_FALSE(doc["materials"][1]["pbrMetallicRoughness"].contains("baseColorTexture"));
        EXPECT_EQ(roundTrip("m.prm", sample, "m.glb"), sample);
    }
    {
        ScratchDir dir;
        writeBytes(dir.path() / "m.prm", sample);
        writeBytes(dir.path() / "tA.bmp", bmpBytes(0x0000FF));
        const RunResult r = runTool("zoexport", {"m.prm", "my m.gltf", "t%C.bmp"}, dir.path());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, warning + "glTF file 'my m.gltf' successfully created.\n");
        EXPECT_EQ(listFolder(dir.path()), "m.prm\nmy m-sheet-A.png\nmy m.bin\nmy m.gltf\ntA.bmp\n");
        EXPECT_EQ(readBytes(dir.path() / "my m-sheet-A.png").substr(0, 8), "\x89PNG\r\n\x1A\n");
        const json doc = json::parse(readBytes(dir.path() / "my m.gltf"));
        EXPECT_EQ(doc["images"][0]["uri"], "my%20m-sheet-A.png");
        EXPECT_EQ(doc["buffers"][0]["uri"], "my%20m.bin");
        const RunResult back = runTool("zoimport", {"my m.gltf", "back.prm"}, dir.path());
        EXPECT_EQ(back.status, 0) << back.out;
        EXPECT_EQ(readBytes(dir.path() / "back.prm"), sample);
    }
}

// A .gltf holds what the .glb holds, its buffer in <stem>.bin beside it,
// named by a relative URI.
TEST(GltfExport, TextContainerKeepsTheBufferBesideIt) {
    ScratchDir dir;
    fs::create_directory(dir.path() / "out");
    writeBytes(dir.path() / "m.prm", readBytes(ZO_SAMPLE_MODEL));
    ASSERT_EQ(runTool("zoexport", {"m.prm", "out/m.glb"}, dir.path()).status, 0);
    const RunResult r = runTool("zoexport", {"m.prm", "out/m.gltf"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(listFolder(dir.path() / "out"), "m.bin\nm.glb\nm.gltf\n");
    Glb glb = readGlb(readBytes(dir.path() / "out" / "m.glb"));
    json gltf = json::parse(readBytes(dir.path() / "out" / "m.gltf"));
    const std::string bin = readBytes(dir.path() / "out" / "m.bin");
    EXPECT_EQ(bin, glb.bin);
    EXPECT_EQ(gltf["buffers"], json::parse(R"([{"uri": "m.bin", "byteLength": )" +
                                           std::to_string(bin.size()) + "}]"));
    gltf.erase("buffers");
    glb.document.erase("buffers");
    EXPECT_EQ(gltf, glb.document);
}

// A .gltf export is one transaction with its buffer and pictures: a failure
// of any file leaves every old file beside it as it was, and nothing else.
TEST(GltfExport, FailedTextExportKeepsTheFilesBesideIt) {
    if (toolsRunUnderPrefix()) GTEST_SKIP() << "a link to Linux's full device; not under wine";
    ScratchDir dir;
    writeBytes(dir.path() / "m.prm", readBytes(ZO_SAMPLE_MODEL));
    writeBytes(dir.path() / "tA.bmp", bmpBytes(0x0000FF));
    writeBytes(dir.path() / "out.bin", "old buffer");
    writeBytes(dir.path() / "out-sheet-A.png", "old picture");
    // The .gltf itself, the first file put together, a device that refuses
    // every write.
    fs::create_symlink("/dev/full", dir.path() / "out.gltf");
    const RunResult r = runTool("zoexport", {"m.prm", "out.gltf", "t%C.bmp"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "Warning: Sheet image 'tB.bmp' cannot be read: No such file or directory; sheet B "
              "goes out without it\n");
    EXPECT_EQ(r.err, "Cant write file 'out.gltf': No space left on device\n");
    EXPECT_EQ(listFolder(dir.path()), "m.prm\nout-sheet-A.png\nout.bin\nout.gltf\ntA.bmp\n");
    EXPECT_EQ(readBytes(dir.path() / "out.bin"), "old buffer");
    EXPECT_EQ(readBytes(dir.path() / "out-sheet-A.png"), "old picture");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "out.gltf"));
}

// ---------------------------------------------------------------------------
// Import of glTF other tools wrote: a .gltf with its buffer in a .bin file.

void putFloats(std::string& bin, std::initializer_list<float> values) {
    for (const float f : values) putF32(bin, f);
}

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

// ---------------------------------------------------------------------------
// Usage and refusals: status 1, the message, nothing written.

const std::string kTriangle = meshBytes({PolygonSpec{}},
                                        {vertex(0, 0, 0, 0, 0, 1), vertex(1, 0, 0, 0, 0, 1),
                                         vertex(0, 1, 0, 0, 0, 1), vertex(1, 1, 0, 0, 0, 1)},
                                        false);

// A .gltf of one primitive over the external buffer "b.bin" (12 floats: four
// positions), with `primitive` and `more` put in.
std::string gltfWith(const std::string& primitive, const std::string& more = "") {
    return R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
      "meshes": [{"primitives": [)" +
           primitive + R"(]}],
      "buffers": [{"uri": "b.bin", "byteLength": 48}],
      "bufferViews": [{"buffer": 0, "byteLength": 48}],
      "accessors": [{"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"},
                    {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}])" +
           more + "}";
}
std::string fourPositions(float last) {
    std::string bin;
    putFloats(bin, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, last});
    return bin;
}

// `gltf` with its buffer's URI "b.bin" replaced by `uri`.
std::string withBufferUri(std::string gltf, const std::string& uri) {
    const std::string from = R"("uri": "b.bin")";
    return gltf.replace(gltf.find(from), from.size(), R"("uri": ")" + uri + "\"");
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

class GltfRefused : public ProgramTable {};

TEST_P(GltfRefused, WritesNothing) { expectCase(GetParam()); }

const std::string kNotFiniteFile = "Error: File 'b.gltf' holds a number that is not finite.\n";
const std::string kTruncatedFile =
    "Error: File 'b.gltf' is truncated: an accessor reaches beyond its buffer.\n";

// `nodes` nodes each placing the one triangle (indices 0, 1, 2, in a data
// URI) over a position accessor without data of `count` elements.
std::string datalessPlacements(int nodes, std::uint64_t count) {
    std::string list;
    std::string placements;
    for (int i = 0; i < nodes; ++i) {
        list += (i ? ", " : "") + std::to_string(i);
        placements += i ? R"(, {"mesh": 0})" : R"({"mesh": 0})";
    }
    return R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [)" + list + R"(]}], "nodes": [)" +
           placements + R"(],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
      "buffers": [{"uri": "data:application/octet-stream;base64,AAABAAIAAAA=", "byteLength": 8}],
      "bufferViews": [{"buffer": 0, "byteLength": 6}],
      "accessors": [{"componentType": 5126, "count": )" +
           std::to_string(count) + R"(, "type": "VEC3"},
                    {"bufferView": 0, "componentType": 5123, "count": 3, "type": "SCALAR"}]})";
}

// `row`, skipped for the Windows programs with `why`.
ProgramCase onLinuxOnly(ProgramCase row, const char* why = "names of Linux's own") {
    row.notOnWindows = why;
    return row;
}

// Arrays `depth` deep, the innermost empty.
std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}
// The JSON object `gltf` given the root member "extras": `extras`.
std::string withExtras(std::string gltf, const std::string& extras) {
    return gltf.insert(1, R"("extras": )" + extras + ", ");
}
// `json` as the one chunk of a binary container.
std::string glbOf(std::string json) {
    json.resize((json.size() + 3) & ~std::size_t{3}, ' ');
    std::string glb = "glTF";
    putU32(glb, 2);
    putU32(glb, static_cast<std::uint32_t>(20 + json.size()));
    putU32(glb, static_cast<std::uint32_t>(json.size()));
    glb += "JSON";
    return glb + json;
}

// gltfWith's one-triangle file, accessor `index` given the members `members`.
std::string withAccessor(int index, const std::string& members) {
    std::string g = gltfWith(R"({"attributes": {"POSITION": 1}})");
    std::size_t at = g.find(R"({"bufferView": 0)");
    for (int i = 0; i < index; ++i) at = g.find(R"({"bufferView": 0)", at + 1);
    return g.insert(at + 1, members + ", ");
}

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
                                 PolygonSpec bad;
                                 bad.vertexIndex[2] = 4;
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
                                 putFloats(bin, {0, 0, 0, 1, NAN, 0, 0, 1, 0, 1, 1, 0});
                                 return bin;
                             }()}}, kNotFiniteFile, ""),
        refusedCase("ImportInfiniteAfterScale", "zoimport", {"b.gltf", "m.prm"}, Files{
                            {"b.gltf", [] {
                                 std::string g = gltfWith(R"({"attributes": {"POSITION": 1}})");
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
                                 std::string g = withAccessor(1, R"("byteOffset": 18446744073709551600)");
                                 const std::string view = R"([{"buffer": 0, "byteLength": 48}])";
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
                                 std::string g = R"({"asset": {"version": "2.0"}, "nodes": [{})";
                                 for (int i = 1; i < 1000000; ++i) g += ",{}";
                                 return g + "]}";
                             }()}}, "Error: File 'b.gltf' holds too many JSON values for its size (1000007).\n", ""),
        // 700 nodes placing a mesh of 200 primitives: 140,000 placements,
        // from a file of 14 kB (each placement once took 150 bytes).
        refusedCase("ImportPlacementsPastAModel", "zoimport", {"b.gltf", "m.prm"}, Files{
                            {"b.gltf", [] {
                                 std::string nodes = R"({"mesh": 0})";
                                 for (int i = 1; i < 700; ++i) nodes += R"(, {"mesh": 0})";
                                 std::string primitives = R"({"attributes": {"POSITION": 0}})";
                                 for (int i = 1; i < 200; ++i)
                                     primitives += R"(, {"attributes": {"POSITION": 0}})";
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
