#include "zo/texture_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace zo;

namespace {

struct Triangle {
    std::int16_t sheet;
    float u[3];
};

// A mesh of triangles on the given sheets, with the given u of their corners
// (v stays inside the sheet).
std::vector<std::string> notesOf(const std::vector<Triangle>& triangles) {
    InstanceMesh mesh;
    mesh.polygonCount = static_cast<std::uint16_t>(triangles.size());
    mesh.vertexCount = 3;
    mesh.allocate();
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        MeshPolygon p{};
        p.texture = triangles[i].sheet;
        for (int k = 0; k < 3; ++k) p.uv[k] = {triangles[i].u[k], 0.5f};
        mesh.polygons[i] = p;
    }
    return TextureLayout(mesh, RemapList()).notes();
}

// Each polygon that is not drawn whole is counted once, under the first of
// these that holds: no sheet, a sheet beyond J, a coordinate that is no
// number, a corner beyond the sheet.
TEST(TextureLayoutNotes, CountEachPolygonThatIsNotDrawnWhole) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    EXPECT_EQ(notesOf({{0, {0, 0.5f, 1}}, {9, {0, 1, 1}}}), std::vector<std::string>{});
    EXPECT_EQ(
        notesOf({{0, {0, 0.5f, 1}},
                 {0, {0, 1.5f, 1}},
                 {1, {-0.001f, 0, 0}},
                 {2, {nan, 2, 0}},
                 {3, {0, inf, 0}},
                 {12, {nan, 0, 0}},
                 {11, {0, 0, 0}},
                 {12, {0, 0, 0}},
                 {MeshPolygon::kTextureSolid, {nan, 5, 0}}}),
        (std::vector<std::string>{
            "2 polygons with corners beyond the sheet, drawn where they fall and cut off at the "
            "panel's margin.",
            "2 polygons with a texture coordinate that is no finite number, not drawn.",
            "Sheet numbers beyond J, not drawn: 11 (1 polygon), 12 (2 polygons).",
            "1 polygon without a texture sheet (sheet number below 0), not drawn."}));
    EXPECT_EQ(notesOf({{MeshPolygon::kTextureInvisible, {0, 0, 0}}, {10, {0, 0, 0}}}),
              (std::vector<std::string>{
                  "The model has no polygons on the sheets A to J.",
                  "Sheet numbers beyond J, not drawn: 10 (1 polygon).",
                  "1 polygon without a texture sheet (sheet number below 0), not drawn."}));
    EXPECT_EQ(notesOf({}),
              std::vector<std::string>{"The model has no polygons on the sheets A to J."});
}

}  // namespace
