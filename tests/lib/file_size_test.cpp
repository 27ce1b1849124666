// Files made from nothing and changed in size: what each change keeps, where
// it puts the new records, and the refusals, which leave the file as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "scratch.h"
#include "zo/instance_mesh.h"
#include "zo/node_file.h"
#include "zo/placement_file.h"
#include "zo/report.h"

using namespace zo;

using namespace testsupport;

namespace {

// The one message a refused call printed (and that it printed only one).
template <class Call>
std::string refusal(Call&& call) {
    // The capture has to stand before the call runs, so that what the call prints lands in it.
    ReportCapture capture;
    EXPECT_FALSE(call());
    const auto lines = capture.take();
    EXPECT_EQ(lines.size(), 1u);
    // EXPECT_EQ does not end the function, so an empty list can still get here; the empty text
    // then fails the caller's comparison instead of reading a line that is not there.
    return lines.empty() ? "" : lines[0].text;
}

// The fourth index is stored although a triangle has no fourth corner. Tests pass it to see what a
// change in size does to an index that no corner uses. The flags stay zero, which is what makes
// this a triangle.
MeshPolygon triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t fourth = 0) {
    MeshPolygon p{};
    p.texture = MeshPolygon::kTextureSolid;
    p.vertexIndex[0] = a;
    p.vertexIndex[1] = b;
    p.vertexIndex[2] = c;
    p.vertexIndex[3] = fourth;
    return p;
}

// triangle() already stores all four indices; the flag alone turns the fourth one into a corner.
MeshPolygon quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    MeshPolygon p = triangle(a, b, c, d);
    p.flags = MeshPolygon::kQuad;
    return p;
}

// The x is the vertex's mark: xsOf reads it back to show which vertices are left and in what
// order.
MeshVertex vertexAt(float x) { return {{x, 0, 0}, {0, -1, 0}}; }

// Takes four indices from each polygon, triangles included, so expected lists show a triangle's
// unused fourth index as well.
std::vector<std::uint16_t> indicesOf(const InstanceMesh& mesh) {
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i < mesh.polygonCount; ++i)
        out.insert(out.end(), mesh.polygons[i].vertexIndex, mesh.polygons[i].vertexIndex + 4);
    return out;
}

// The x values in use are small whole numbers, which a float holds exactly, so the lists can be
// compared with ==.
std::vector<float> xsOf(const InstanceMesh& mesh) {
    std::vector<float> out;
    for (std::size_t i = 0; i < mesh.vertexCount; ++i) out.push_back(mesh.vertices[i].position.x);
    return out;
}

TEST(MeshMaking, AnEmptyMeshGrowsAndSavesAsTheLoaderReadsIt) {
    InstanceMesh mesh;
    const MeshVertex vertices[] = {vertexAt(0), vertexAt(1), vertexAt(2), vertexAt(3)};
    // Polygons first: an index may name a vertex still to come.
    ASSERT_TRUE(mesh.appendPolygons(std::vector{quad(0, 1, 2, 3)}));
    ASSERT_TRUE(mesh.appendVertices(vertices));
    ASSERT_TRUE(mesh.appendPolygons(std::vector{triangle(3, 2, 1)}));
    EXPECT_TRUE(mesh.isValid());
    EXPECT_EQ(mesh.polygonCount, 2);
    EXPECT_EQ(mesh.vertexCount, 4);
    // Only entry 0 is set, so that entry 1 shows what an appended polygon gets by itself: zero, as
    // checked after the reload.
    mesh.surfaceType[0] = 7;

    ScratchDir scratch;
    ASSERT_TRUE(mesh.save(scratch.file("made.i-p"), MeshForm::Intermediate));
    InstanceMesh back;
    // The form is not given here, so the load has to settle by itself that this is the
    // intermediate one.
    ASSERT_TRUE(back.load(scratch.file("made.i-p"), MeshForm::Unspecified));
    // The quad's 0 1 2 3, then the triangle's 3 2 1 followed by its unused fourth index, 0 by
    // default.
    EXPECT_EQ(indicesOf(back), (std::vector<std::uint16_t>{0, 1, 2, 3, 3, 2, 1, 0}));
    EXPECT_EQ(xsOf(back), (std::vector<float>{0, 1, 2, 3}));
    EXPECT_EQ(back.surfaceType[0], 7);
    EXPECT_EQ(back.surfaceType[1], 0);
    EXPECT_EQ(back.extraValue[1], 0u);
}

TEST(MeshMaking, MakeOfNothingIsAValidEmptyMesh) {
    InstanceMesh mesh;
    ASSERT_TRUE(mesh.make({}, {}));
    EXPECT_TRUE(mesh.isValid());
    ScratchDir scratch;
    ASSERT_TRUE(mesh.save(scratch.file("empty.prm"), MeshForm::Prm));
    // An empty model is just its two counts, both zero. The string is built by length because a
    // literal would end at its first zero byte.
    EXPECT_EQ(readBytes(scratch.file("empty.prm")), std::string(4, '\0'));
}

TEST(MeshMaking, RemovedPolygonsTakeTheirSurfaceTypesAlong) {
    InstanceMesh mesh;
    // Each triangle's indices are its own number, so an index read later tells which polygon it
    // came from.
    const MeshPolygon polygons[] = {triangle(0, 0, 0), triangle(1, 1, 1), triangle(2, 2, 2),
                                    triangle(3, 3, 3)};
    ASSERT_TRUE(mesh.make(polygons, std::vector<MeshVertex>(4)));
    for (int i = 0; i < 4; ++i) mesh.surfaceType[i] = 10 + i;
    // The arguments are the first polygon and how many. Polygons 1 and 2 go, polygon 3 moves to
    // place 1, and its surface type 13 has to move with it.
    ASSERT_TRUE(mesh.removePolygons(1, 2));
    ASSERT_EQ(mesh.polygonCount, 2);
    EXPECT_EQ(mesh.polygons[1].vertexIndex[0], 3);
    EXPECT_EQ(mesh.surfaceType[0], 10);
    EXPECT_EQ(mesh.surfaceType[1], 13);
}

// Removing unused vertices renumbers the indices past them, so every polygon
// keeps its own vertices; a triangle's unused fourth index past them moves too.
TEST(MeshMaking, RemovingUnusedVerticesRenumbersTheIndicesPastThem) {
    InstanceMesh mesh;
    const MeshVertex vertices[] = {vertexAt(0), vertexAt(1), vertexAt(2),
                                   vertexAt(3), vertexAt(4), vertexAt(5)};
    // No corner uses vertex 1 or 2. The last triangle does name vertex 1, but only as its unused
    // fourth index, which must not block the removal.
    const MeshPolygon polygons[] = {quad(0, 3, 4, 5), triangle(5, 4, 0, 5), triangle(0, 3, 4, 1)};
    ASSERT_TRUE(mesh.make(polygons, vertices));
    ASSERT_TRUE(mesh.removeVertices(1, 2));
    EXPECT_EQ(xsOf(mesh), (std::vector<float>{0, 3, 4, 5}));
    // Vertices 3, 4 and 5 become 1, 2 and 3, while 0 stays. So 5 4 0 5 turns into 3 2 0 3, and 0 3
    // 4 1 into 0 1 2 1: the last index is not past the removed range and keeps its value.
    EXPECT_EQ(indicesOf(mesh), (std::vector<std::uint16_t>{0, 1, 2, 3, 3, 2, 0, 3, 0, 1, 2, 1}));
}

TEST(MeshMaking, RefusalsNameTheCauseAndLeaveTheMeshAsItWas) {
    InstanceMesh mesh;
    // Both polygons name vertex 3 in fourth place, but only for the quad is it a corner.
    const MeshPolygon polygons[] = {quad(0, 1, 2, 3), triangle(0, 1, 2, 3)};
    ASSERT_TRUE(mesh.make(polygons, std::vector<MeshVertex>(4)));
    // With the two polygons already held, 65534 more make 65536, one past the limit.
    const std::vector<MeshPolygon> full(InstanceMesh::kMaxPolygons - 1);
    const std::vector<MeshVertex> tooMany(InstanceMesh::kMaxVertices + 1);

    // The calls capture the mesh by reference and run on the same one, so a refusal that changed
    // it would also upset the cases after it. A range that starts inside but runs out is reported
    // by its first missing entry: polygons 1 and 2 of two give polygon 2. A first entry past the
    // end is refused even when the count is 0.
    const struct {
        const char* name;
        std::function<bool()> call;
        const char* message;
    } kCases[] = {
        {"polygons past the limit", [&] { return mesh.appendPolygons(full); },
         "Error: A model holds at most 65535 polygons; this one would hold 65536.\n"},
        {"vertices past the limit", [&] { return mesh.make({}, tooMany); },
         "Error: A model holds at most 65535 vertices; this one would hold 65536.\n"},
        {"a vertex a quad's fourth corner uses", [&] { return mesh.removeVertices(3, 1); },
         "Error: Vertex 3 is used by polygon 0; a vertex that polygons use is not removed.\n"},
        {"a range past the polygons", [&] { return mesh.removePolygons(1, 2); },
         "Error: Polygon 2 is not in the model; it holds 2.\n"},
        {"a first vertex past the vertices", [&] { return mesh.removeVertices(9, 0); },
         "Error: Vertex 9 is not in the model; it holds 4.\n"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(refusal(c.call), c.message) << c.name;
        EXPECT_EQ(mesh.polygonCount, 2) << c.name;
        EXPECT_EQ(mesh.vertexCount, 4) << c.name;
        EXPECT_EQ(indicesOf(mesh), (std::vector<std::uint16_t>{0, 1, 2, 3, 0, 1, 2, 3})) << c.name;
    }
    // Up to the limit is taken.
    EXPECT_TRUE(mesh.appendPolygons(std::vector<MeshPolygon>(InstanceMesh::kMaxPolygons - 2)));
    // The 2 polygons held and 65533 more fill the model exactly.
    EXPECT_EQ(mesh.polygonCount, 65535);
}

PlacementRecord placement(const char* name, float x) {
    PlacementRecord r{};
    // strncpy fills the rest of the field with zeros. The names used here are far shorter than the
    // field, so namesOf can read them as ended strings.
    std::strncpy(r.name, name, sizeof r.name);
    r.position = {x, 0, 0};
    // Ones at places 0, 4 and 8 are the diagonal of a 3 x 3 matrix: no rotation.
    r.rotation[0] = r.rotation[4] = r.rotation[8] = 1;
    return r;
}

// A blank follows each name, the last one too, so the expected strings end in a blank.
std::string namesOf(const PlacementFile& file) {
    std::string out;
    for (std::size_t i = 0; i < file.count; ++i) out += std::string(file.records[i].name) + " ";
    return out;
}

TEST(PlacementMaking, RecordsAreAppendedInsertedAndRemovedInPlace) {
    PlacementFile file;
    ASSERT_TRUE(file.make(std::vector{placement("a", 1), placement("d", 4)}));
    // New records go in front of the one now at the given place: "a d" becomes "a b c d".
    ASSERT_TRUE(file.insert(1, std::vector{placement("b", 2), placement("c", 3)}));
    ASSERT_TRUE(file.append(std::vector{placement("e", 5)}));
    EXPECT_EQ(namesOf(file), "a b c d e ");
    ASSERT_TRUE(file.remove(0, 2));
    EXPECT_EQ(namesOf(file), "c d e ");
    // The file holds three records, so place 3 is just past the last one; that is still allowed
    // and works like an append.
    ASSERT_TRUE(file.insert(3, std::vector{placement("f", 6)}));
    EXPECT_EQ(namesOf(file), "c d e f ");
    EXPECT_EQ(file.count, 4u);

    ScratchDir scratch;
    ASSERT_TRUE(file.save(scratch.file("t.fin")));
    PlacementFile back;
    ASSERT_TRUE(back.load(scratch.file("t.fin")));
    EXPECT_EQ(namesOf(back), "c d e f ");
    EXPECT_EQ(back.records[3].position.x, 6.0f);
}

TEST(PlacementMaking, ANewFileGrowsFromNoneAndRefusalsLeaveItAsItWas) {
    PlacementFile file;
    EXPECT_EQ(refusal([&] { return file.remove(0, 1); }),
              "Error: Record 0 is not in the .fin file; it holds 0.\n");
    ASSERT_TRUE(file.append(std::vector{placement("a", 1)}));
    // With one record held, places 0 and 1 would be taken; 2 would leave a gap.
    EXPECT_EQ(refusal([&] { return file.insert(2, std::vector{placement("b", 2)}); }),
              "Error: Record 2 is not in the .fin file; it holds 1.\n");
    EXPECT_EQ(refusal([&] { return file.remove(0, 2); }),
              "Error: Record 1 is not in the .fin file; it holds 1.\n");
    EXPECT_EQ(namesOf(file), "a ");
    // The limit is checked by its value only: at 72 bytes a record, filling a file up to it would
    // take some 309 GB.
    EXPECT_EQ(PlacementFile::kMaxRecords, 4294967295u);
}

// A node file made with a count keeps its ten header bytes and zero nodes;
// growing past 65535 nodes is refused before any memory is taken.
TEST(NodeMaking, MadeWithACountAndHeaderBytesAndRefusedPastTheLimit) {
    NodeHeader header;
    // Copies the ten digits without the literal's closing zero, which would not belong to the
    // header bytes.
    std::memcpy(header.headerRest, "0123456789", 10);
    header.nodeCount = 999;  // replaced by the records' count
    PosNodeFile pan;
    ASSERT_TRUE(pan.make({}, header));
    ASSERT_TRUE(pan.resize(3));
    // A mark in the last of the three nodes, to show that growing keeps the old nodes while the
    // new ones come zeroed.
    pan.nodes[2].position = {1, 2, 3};
    ASSERT_TRUE(pan.resize(65535));
    EXPECT_EQ(pan.nodes[2].position.z, 3.0f);
    EXPECT_EQ(pan.nodes[65534].position.x, 0.0f);
    EXPECT_EQ(refusal([&] { return pan.append(std::vector<PosNode>(1)); }),
              "Error: A .pan file holds at most 65535 records; this one would hold 65536.\n");
    ASSERT_TRUE(pan.resize(3));
    EXPECT_EQ(pan.nodeCount, 3);

    ScratchDir scratch;
    ASSERT_TRUE(pan.save(scratch.file("t.pan")));
    const std::string bytes = readBytes(scratch.file("t.pan"));
    // 2 bytes of count, 10 header bytes and 3 nodes of 48 bytes: 156 in all.
    ASSERT_EQ(bytes.size(), 12u + 3 * 48);
    // The count 3 is stored low byte first. Its length is given because it holds a zero byte, and
    // it stands apart from the digits because a hex escape would swallow them.
    EXPECT_EQ(bytes.substr(0, 12), std::string("\x03\x00", 2) + "0123456789");

    AiNodeFile fan;
    EXPECT_EQ(refusal([&] { return fan.resize(70000); }),
              "Error: A .fan file holds at most 65535 records; this one would hold 70000.\n");
    // Still null: the refused call took no memory. The same object can be filled afterwards.
    EXPECT_EQ(fan.nodes, nullptr);
    ASSERT_TRUE(fan.make(std::vector<AiNode>(2)));
    EXPECT_EQ(fan.nodeCount, 2);
}

}  // namespace
