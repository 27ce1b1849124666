// The glTF conversion's messages reach a ReportCapture: while one is active
// nothing of them is printed, and each arrives there whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "zo/gltf_model.h"
#include "zo/instance_mesh.h"
#include "zo/report.h"

using namespace zo;

namespace {

// One triangle of three vertices, all finite.
void makeTriangle(InstanceMesh& mesh) {
    // allocate() takes no arguments, so both counts have to be in place before it; the arrays are
    // filled only after it.
    mesh.polygonCount = 1;
    mesh.vertexCount = 3;
    mesh.allocate();
    MeshPolygon& p = mesh.polygons[0];
    // Zero flags leave kQuad unset, which makes this a three-cornered polygon, and all texture
    // coordinates start as finite zeros, so a case that spoils one value has just that one fault.
    std::memset(&p, 0, sizeof p);
    p.texture = MeshPolygon::kTextureSolid;
    p.vertexIndex[0] = 0;
    p.vertexIndex[1] = 1;
    p.vertexIndex[2] = 2;
    mesh.extraValue[0] = 0;
    mesh.surfaceType[0] = 0;
    const MeshVertex corners[3] = {
        {{0, 0, 0}, {0, 0, -1}}, {{1, 0, 0}, {0, 0, -1}}, {{0, 1, 0}, {0, 0, -1}}};
    for (int v = 0; v < 3; ++v) mesh.vertices[v] = corners[v];
}

// Our export of the triangle as .gltf text, `edit` applied to its JSON.
std::string editedExport(const std::function<void(nlohmann::json&)>& edit) {
    // The checks here are EXPECT and not ASSERT because a fatal assertion returns without a value,
    // which a function returning a string does not allow.
    InstanceMesh mesh;
    makeTriangle(mesh);
    std::string text;
    EXPECT_TRUE(encodeGltf(mesh, "t.prm", GltfForm::Text, {}, text));
    nlohmann::json document = nlohmann::json::parse(text);
    edit(document);
    return document.dump();
}

// One row of the table: `run` makes the call and checks its result itself, while the test body
// compares the message it leaves with `expected`, the closing newline included.
struct CaptureCase {
    const char* name;
    std::function<void()> run;
    std::string expected;  // the one message, whole
};
// GoogleTest finds this by argument-dependent lookup and shows a failing row by its name instead
// of a dump of its bytes.
void PrintTo(const CaptureCase& row, std::ostream* out) { *out << row.name; }

// Four rows end in an error and a refused call; the last ends in a warning while the load still
// succeeds.
const CaptureCase kCases[] = {
    {"VertexBeyondTheModel",
     [] {
         InstanceMesh mesh;
         makeTriangle(mesh);
         // With three vertices the valid indices are 0 to 2.
         mesh.polygons[0].vertexIndex[2] = 7;
         std::string out;
         EXPECT_FALSE(encodeGltf(mesh, "m.prm", GltfForm::Binary, {}, out));
     },
     "Error: Polygon 0 of 'm.prm' uses vertex 7; the model has 3.\n"},
    {"NumberNotFinite",
     [] {
         InstanceMesh mesh;
         makeTriangle(mesh);
         // Corner 1 is one of the three the triangle uses.
         mesh.polygons[0].uv[1].u = NAN;
         std::string out;
         EXPECT_FALSE(encodeGltf(mesh, "m.prm", GltfForm::Binary, {}, out));
     },
     "Error: Polygon 0 of 'm.prm' has a position, normal or texture coordinate that is not "
     "finite.\n"},
    {"FileRefused",
     [] {
         InstanceMesh mesh;
         EXPECT_FALSE(
             decodeGltf("{\"asset\":{\"version\":\"2.0\"}}", "x.gltf", GltfForm::Text, mesh));
     },
     "Error: File 'x.gltf' holds no mesh.\n"},
    {"BufferOfAnotherScheme",
     [] {
         const std::string text = editedExport(
             [](nlohmann::json& d) { d["buffers"][0]["uri"] = "http://example.org/t.bin"; });
         InstanceMesh mesh;
         EXPECT_FALSE(decodeGltf(text, "x.gltf", GltfForm::Text, mesh));
     },
     "Error: File 'x.gltf' names the buffer 'http://example.org/t.bin', which is no file it "
     "can read.\n"},
    {"SideBlockNoLongerMatching",
     [] {
         // Only the version inside the side block changes; the meshes stay readable, which is why
         // the load below is expected to succeed.
         const std::string text =
             editedExport([](nlohmann::json& d) { d["extras"]["zotools"]["version"] = 99; });
         InstanceMesh mesh;
         EXPECT_TRUE(decodeGltf(text, "x.gltf", GltfForm::Text, mesh));
     },
     "Warning: The zotools data in 'x.gltf' does not match its meshes; it is read as a model "
     "of another tool.\n"},
};

class GltfCapture : public testing::TestWithParam<CaptureCase> {};

TEST_P(GltfCapture, MessageGoesToTheCaptureAndIsNotPrinted) {
    // Both streams are captured before the ReportCapture exists and read after it is gone, so text
    // printed when it ends would be noticed too.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::vector<ReportLine> lines;
    {
        ReportCapture capture;
        GetParam().run();
        lines = capture.take();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Fatal, since the lines below index the first element and an empty vector has none.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, ReportKind::Message);
    EXPECT_EQ(lines[0].text, GetParam().expected);
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Gltf, GltfCapture, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CaptureCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
