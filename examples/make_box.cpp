// make_box: writes the suite's sample model, a small box with textured, solid
// and transparent faces, so that the quick start needs no file from the game.
#include <cstdio>
#include <cstring>

#include "zo/instance_mesh.h"

using namespace zo;

namespace {

struct Face {
    float normal[3];
    float corners[4][3];
    std::int16_t texture;
    std::uint16_t flags;
    std::uint32_t color;
};

// A 2 x 2 x 2 box around the origin, seen from outside; Y is up.
const Face kFaces[] = {
    {{0, 1, 0},
     {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
     0,
     MeshPolygon::kQuad,
     0xFFFFFFFF},
    {{0, -1, 0},
     {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
     0,
     MeshPolygon::kQuad,
     0xFFFFFFFF},
    {{0, 0, 1},
     {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
     1,
     MeshPolygon::kQuad,
     0xFFFFFFFF},
    {{0, 0, -1},
     {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
     1,
     MeshPolygon::kQuad | MeshPolygon::kEnvMappingOff,
     0xFFFFFFFF},
    {{-1, 0, 0},
     {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
     MeshPolygon::kTextureSolid,
     MeshPolygon::kQuad,
     0xFF808080},
};

// The right face is two transparent, double-sided triangles.
const float kRightCorners[4][3] = {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}};
const TexCoord kQuadUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

void setVertex(MeshVertex& vertex, const float position[3], const float normal[3]) {
    std::memcpy(vertex.bytes, position, 12);
    std::memcpy(vertex.bytes + 12, normal, 12);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("Usage: make_box <output.prm>\n");
        return 1;
    }

    InstanceMesh mesh;
    mesh.polygonCount = 7;
    mesh.vertexCount = 24;
    mesh.allocate();

    int polygon = 0;
    int vertex = 0;
    for (const Face& face : kFaces) {
        MeshPolygon& p = mesh.polygons[polygon++];
        p = MeshPolygon{};
        p.flags = face.flags;
        p.texture = face.texture;
        for (int k = 0; k < 4; ++k) {
            p.vertexIndex[k] = static_cast<std::uint16_t>(vertex);
            p.color[k] = face.color;
            p.uv[k] = kQuadUv[k];
            setVertex(mesh.vertices[vertex++], face.corners[k], face.normal);
        }
    }
    const float rightNormal[3] = {1, 0, 0};
    const int rightFirst = vertex;
    for (const auto& corner : kRightCorners)
        setVertex(mesh.vertices[vertex++], corner, rightNormal);
    const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& triangle : triangles) {
        MeshPolygon& p = mesh.polygons[polygon++];
        p = MeshPolygon{};
        p.flags = MeshPolygon::kTransparent | MeshPolygon::kDoubleSided;
        p.texture = MeshPolygon::kTextureSolid;
        for (int k = 0; k < 3; ++k) {
            p.vertexIndex[k] = static_cast<std::uint16_t>(rightFirst + triangle[k]);
            p.color[k] = 0x8040A0FF;
        }
    }
    for (int i = 0; i < mesh.polygonCount; ++i) {
        mesh.extraValue[i] = 0;
        mesh.surfaceType[i] = 0;
    }

    if (!mesh.save(argv[1], MeshForm::Prm)) return 1;
    std::printf("Sample model '%s' written.\n", argv[1]);
    return 0;
}
