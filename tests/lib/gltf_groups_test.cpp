// The export's grouping of polygons by material against a plain reference:
// a group per key in order of first use (visible before invisible), each
// group's polygons in the model's order, each corner's use of a game vertex
// with its colour and texture coordinate one glTF vertex of that group.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "gltf/export.h"

using namespace zo;
using namespace zo::gltfparts;

namespace {

// What one group should hold. A CornerUse's place in vertices is its glTF index within the group,
// and indices holds three of these per triangle. quadRuns is a flat list of pairs: the number of a
// run's first triangle, then how many quads follow one another from there.
struct Expected {
    MaterialKey key;
    std::vector<std::uint32_t> polygons;
    std::vector<CornerUse> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> quadRuns;
};

// Compares the triangle's winding with its vertex normals: the sign of the dot product of the
// face's cross product and the sum of the three normals. Only the sign counts, so neither is
// scaled to unit length.
bool facesItsNormals(const InstanceMesh& mesh, const std::uint16_t corner[3]) {
    const Vec3d face =
        edgeCross(positionOf(mesh.vertices[corner[0]]), positionOf(mesh.vertices[corner[1]]),
                  positionOf(mesh.vertices[corner[2]]));
    Vec3d sum{0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const Point n = normalOf(mesh.vertices[corner[k]]);
        sum.x += n.x;
        sum.y += n.y;
        sum.z += n.z;
    }
    // Zero counts as facing, so a triangle without area, such as one that names a vertex twice,
    // keeps its corner order.
    return face.x * sum.x + face.y * sum.y + face.z * sum.z >= 0;
}

// The grouping done the simplest way: a map of keys, a linear search for
// each corner's vertex.
std::vector<Expected> referenceGroups(const InstanceMesh& mesh,
                                      std::vector<std::uint16_t>& primitiveOf,
                                      std::vector<std::vector<std::uint32_t>>& cornersOf) {
    std::vector<Expected> groups;
    for (std::size_t i = 0; i < mesh.polygonCount; ++i) {
        const MaterialKey key = materialKeyOf(mesh.polygons[i]);
        std::size_t g = 0;
        while (g < groups.size() && !(groups[g].key == key)) ++g;
        if (g == groups.size()) groups.push_back({key, {}, {}, {}, {}});
        groups[g].polygons.push_back(static_cast<std::uint32_t>(i));
    }
    // Two passes over the groups, visible first, each keeping the order of first use. This has to
    // come before any numbering, as a polygon's primitive is its group's place in this final
    // order.
    std::vector<Expected> ordered;
    for (const bool invisible : {false, true})
        for (const Expected& g : groups)
            if ((g.key.kind == Kind::Invisible) == invisible) ordered.push_back(g);
    primitiveOf.assign(mesh.polygonCount, 0);
    cornersOf.assign(mesh.polygonCount, {});
    for (std::size_t g = 0; g < ordered.size(); ++g) {
        Expected& group = ordered[g];
        for (const std::uint32_t i : group.polygons) {
            const MeshPolygon& p = mesh.polygons[i];
            primitiveOf[i] = static_cast<std::uint16_t>(g);
            std::vector<std::uint32_t>& corner = cornersOf[i];
            for (int k = 0; k < p.cornerCount(); ++k) {
                // Corners share a glTF vertex only when game vertex, colour and texture coordinate
                // all agree; one difference makes a new vertex.
                const CornerUse use{p.vertexIndex[k], p.color[k], uvBitsOf(p.uv[k])};
                std::uint32_t at = 0;
                while (at < group.vertices.size() && !(group.vertices[at] == use)) ++at;
                // When the search finds nothing, at equals the old size, which is the index the
                // new vertex gets here, so at is right in both cases.
                if (at == group.vertices.size()) group.vertices.push_back(use);
                corner.push_back(at);
            }
            if (p.cornerCount() == 4) {
                // The quad's first triangle number; it must be taken before the quad's own
                // triangles are added below.
                const auto first = static_cast<std::uint32_t>(group.indices.size() / 3);
                std::vector<std::uint32_t>& runs = group.quadRuns;
                // A quad takes two triangles, so start + 2 x count is where the last run ends. Two
                // quads, a triangle and a quad give the pairs 0, 2 and 5, 1: the second quad
                // starts at 2 and extends the run, while the third starts at 5, not 4, and opens a
                // new one.
                if (!runs.empty() && runs[runs.size() - 2] + 2 * runs.back() == first) {
                    ++runs.back();
                } else {
                    runs.push_back(first);
                    runs.push_back(1);
                }
            }
            // A quad is split along the line from corner 0 to corner 2; a triangle uses the first
            // row only.
            const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (int t = 0; t < p.cornerCount() - 2; ++t) {
                int order[3] = {triangles[t][0], triangles[t][1], triangles[t][2]};
                // The facing test reads the mesh, so it needs the game's vertex numbers, not the
                // group's.
                const std::uint16_t game[3] = {p.vertexIndex[order[0]], p.vertexIndex[order[1]],
                                               p.vertexIndex[order[2]]};
                // Swapping the last two corners turns the winding round and leaves the first in
                // place. It is decided for each triangle, so the two halves of a quad may differ.
                if (!facesItsNormals(mesh, game)) std::swap(order[1], order[2]);
                for (const int k : order) group.indices.push_back(corner[k]);
            }
        }
    }
    return ordered;
}

TEST(GltfGroups, MatchTheReferenceOnMixedMeshes) {
    // Few vertices, colours and coordinates, so that corners share glTF
    // vertices often; keys of every kind, both flags and invisible polygons
    // among the visible, in runs and alone.
    std::mt19937 random(7);
    // The generator runs on from one size to the next, so each mesh has its own content, yet the
    // fixed seed gives the same meshes in every run.
    for (const std::size_t polygonCount : {0u, 1u, 5u, 300u, 4000u}) {
        SCOPED_TRACE(polygonCount);
        std::vector<MeshVertex> vertices(40);
        for (MeshVertex& v : vertices) {
            v.position = {static_cast<float>(random() % 9), static_cast<float>(random() % 9),
                          static_cast<float>(random() % 9)};
            v.normal = {static_cast<float>(random() % 3) - 1.0f, 1.0f, 0.0f};
        }
        std::vector<MeshPolygon> polygons(polygonCount);
        const std::int16_t textures[] = {-1, -2, 0, 1, 7, 32767};
        for (std::size_t i = 0; i < polygonCount; ++i) {
            MeshPolygon& p = polygons[i];
            p = MeshPolygon{};
            p.flags = static_cast<std::uint16_t>(random() % 8);
            // Runs of one key now and then, as models are made.
            p.texture =
                (i > 0 && random() % 3 == 0) ? polygons[i - 1].texture : textures[random() % 6];
            for (int k = 0; k < 4; ++k) {
                // Corners may pick the same vertex twice, which gives triangles without area and
                // so reaches the zero case of the facing test.
                p.vertexIndex[k] = static_cast<std::uint16_t>(random() % vertices.size());
                // 40 vertices, 2 colours and 2 coordinates allow at most 160 different corner uses
                // in a group, so the larger meshes are bound to share vertices.
                p.color[k] = 0xFF000000u | static_cast<std::uint32_t>(random() % 2);
                p.uv[k] = {static_cast<float>(random() % 2) / 2, 0.5f};
            }
        }
        InstanceMesh mesh;
        ASSERT_TRUE(mesh.make(polygons, vertices));
        BigVector<PolygonRecord> records;
        // One record per polygon has to be there before the call, which fills them in place.
        records.resize(polygonCount);
        const std::vector<Group> groups = groupPolygons(mesh, records);

        std::vector<std::uint16_t> primitiveOf;
        std::vector<std::vector<std::uint32_t>> cornersOf;
        const std::vector<Expected> expected = referenceGroups(mesh, primitiveOf, cornersOf);
        // Ends the test on a mismatch, because the loop below uses g for both lists.
        ASSERT_EQ(groups.size(), expected.size());
        for (std::size_t g = 0; g < groups.size(); ++g) {
            SCOPED_TRACE(g);
            EXPECT_TRUE(groups[g].key == expected[g].key);
            EXPECT_EQ(std::vector<CornerUse>(groups[g].vertices.begin(), groups[g].vertices.end()),
                      expected[g].vertices);
            EXPECT_EQ(
                std::vector<std::uint32_t>(groups[g].indices.begin(), groups[g].indices.end()),
                expected[g].indices);
            EXPECT_EQ(groups[g].quadRuns, expected[g].quadRuns);
        }
        for (std::size_t i = 0; i < polygonCount; ++i) {
            const PolygonRecord& r = records[i];
            EXPECT_EQ(r.primitive, primitiveOf[i]) << "polygon " << i;
            // Only as many entries are compared as the polygon has corners; a triangle's fourth
            // entry is left out.
            EXPECT_EQ(std::vector<std::uint32_t>(r.corner, r.corner + cornersOf[i].size()),
                      cornersOf[i])
                << "polygon " << i;
        }
    }
}

}  // namespace
