// Program-level tests of zoexport's glTF itself, read here from the .glb
// container: materials, the axis turn and winding, the sheet pictures, and
// the text container with the files beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "gltf_files.h"
#include "strict_glb.h"

using namespace gltffiles;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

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
    // The bytes read as sRGB, as linear 16-bit values; alpha linear.
    const json& colorAccessor = doc["accessors"][primitive["attributes"]["COLOR_0"].get<int>()];
    EXPECT_EQ(colorAccessor["componentType"], 5123);
    EXPECT_EQ(colorAccessor["normalized"], true);
    EXPECT_EQ(std::vector<double>(color.begin(), color.begin() + 4),
              (std::vector<double>{367, 1048, 2170, 0x80 * 257}));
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

// Each primitive's extras name its quads (runs of a first triangle and a
// count), on the primitive of the quads' own group and mesh: the visible
// model's, or the invisible one's, which comes first when nothing is visible.
TEST(GltfExport, QuadRunsGoToTheirOwnPrimitive) {
    PolygonSpec quad;
    quad.flags = 1;
    PolygonSpec triangle;
    PolygonSpec hidden = quad;
    hidden.texture = -2;
    PolygonSpec otherSheet = quad;
    otherSheet.texture = 1;
    const std::vector<std::string> vertices = {vertex(0, 0, 0, 0, 0, 1), vertex(1, 0, 0, 0, 0, 1),
                                               vertex(1, 1, 0, 0, 0, 1), vertex(0, 1, 0, 0, 0, 1)};
    const json none;
    const struct {
        const char* name;
        std::vector<PolygonSpec> polygons;
        // Per mesh, per primitive: its extras' quads, or null for no extras.
        std::vector<std::vector<json>> quads;
    } cases[] = {
        {"visible and invisible quads",
         {quad, triangle, quad, hidden, hidden},
         {{json{0, 1, 3, 1}}, {json{0, 2}}}},
        {"only invisible quads", {hidden}, {{json{0, 1}}}},
        {"quads in the second primitive", {triangle, otherSheet}, {{none, json{0, 1}}}},
        {"no quads", {triangle}, {{none}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const json document = exportGlb(meshBytes(c.polygons, vertices, false)).document;
        ASSERT_EQ(document["meshes"].size(), c.quads.size());
        for (std::size_t m = 0; m < c.quads.size(); ++m) {
            const json& primitives = document["meshes"][m]["primitives"];
            ASSERT_EQ(primitives.size(), c.quads[m].size());
            for (std::size_t p = 0; p < c.quads[m].size(); ++p) {
                if (c.quads[m][p].is_null()) {
                    EXPECT_FALSE(primitives[p].contains("extras")) << m << " " << p;
                } else {
                    EXPECT_EQ(primitives[p]["extras"], (json{{"quads", c.quads[m][p]}}))
                        << m << " " << p;
                }
            }
        }
    }
}

TEST(GltfExport, SheetPicturesAreEmbeddedOrWrittenBeside) {
    // The sample uses sheets A and B; only A has a picture.
    const std::string sample = readBytes(ZO_SAMPLE_MODEL);
    const std::string warning =
        "Warning: Sheet image 'tB.bmp' cannot be read: No such file or directory; sheet B goes "
        "out without it\n";
    // The sample and sheet A's picture exported to `out`: the run succeeds,
    // warning of sheet B's.
    const auto exportTo = [&](const ScratchDir& dir, const std::string& out) {
        writeBytes(dir.path() / "m.prm", sample);
        writeBytes(dir.path() / "tA.bmp", bmpBytes(0x0000FF));
        const RunResult r = runTool("zoexport", {"m.prm", out, "t%C.bmp"}, dir.path());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, warning + "glTF file '" + out + "' successfully created.\n");
    };
    {
        ScratchDir dir;
        exportTo(dir, "m.glb");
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
        exportTo(dir, "my m.gltf");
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

}  // namespace
