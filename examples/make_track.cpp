// make_track: writes the suite's sample track into a folder: three small
// models besides box.prm (tree, cone, ramp), a placement file track.fin that
// places them and a start position around an oval, and the oval's pos nodes
// (track.pan) and AI nodes (track.fan), so that the track programs can be
// tried without a file from the game.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zo/instance_mesh.h"
#include "zo/node_file.h"
#include "zo/placement_file.h"

using namespace zo;

using namespace zo;

namespace {

using P3 = std::array<float, 3>;

struct Face {
    std::vector<P3> corners;  // three or four, in any order around the face
    std::uint32_t color;
};

// A model of solid-coloured faces. The game's y points down, so "up" is -y;
// every part is convex, and `inside` is a point within the part, which tells
// the faces' outside.
struct ModelBuilder {
    struct Built {
        std::vector<P3> corners;
        P3 normal;
        std::uint32_t color;
    };
    std::vector<Built> faces;

    static P3 minus(const P3& a, const P3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
    static P3 cross(const P3& a, const P3& b) {
        return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    }
    static float dot(const P3& a, const P3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

    void add(Face face, const P3& inside) {
        // The game's front faces run so that the outward normal is the
        // negated cross product of the first two edges (as box.prm's do).
        P3 n =
            cross(minus(face.corners[1], face.corners[0]), minus(face.corners[2], face.corners[0]));
        n = {-n[0], -n[1], -n[2]};
        if (dot(n, minus(face.corners[0], inside)) < 0) {
            std::vector<P3> reversed(face.corners.rbegin(), face.corners.rend());
            face.corners = reversed;
            n = {-n[0], -n[1], -n[2]};
        }
        const float length = std::sqrt(dot(n, n));
        faces.push_back({face.corners, {n[0] / length, n[1] / length, n[2] / length}, face.color});
    }

    bool save(const std::string& path) const {
        InstanceMesh mesh;
        std::size_t vertexCount = 0;
        for (const Built& f : faces) vertexCount += f.corners.size();
        mesh.polygonCount = static_cast<std::uint16_t>(faces.size());
        mesh.vertexCount = static_cast<std::uint16_t>(vertexCount);
        mesh.allocate();
        std::size_t vertex = 0;
        for (std::size_t i = 0; i < faces.size(); ++i) {
            const Built& f = faces[i];
            MeshPolygon& p = mesh.polygons[i];
            p = MeshPolygon{};
            p.flags = f.corners.size() == 4 ? MeshPolygon::kQuad : 0;
            p.texture = MeshPolygon::kTextureSolid;
            for (std::size_t k = 0; k < f.corners.size(); ++k) {
                p.vertexIndex[k] = static_cast<std::uint16_t>(vertex);
                p.color[k] = f.color;
                mesh.vertices[vertex].position = {f.corners[k][0], f.corners[k][1],
                                                  f.corners[k][2]};
                mesh.vertices[vertex].normal = {f.normal[0], f.normal[1], f.normal[2]};
                ++vertex;
            }
            mesh.extraValue[i] = 0;
            mesh.surfaceType[i] = 0;
        }
        return mesh.save(path, MeshForm::Prm);
    }
};

// Four corners of a horizontal square of half-width `h` at height `y`.
std::vector<P3> square(float h, float y) {
    return {{-h, y, -h}, {h, y, -h}, {h, y, h}, {-h, y, h}};
}

// A square prism from height y0 to y1 (y1 above, so smaller), and a square
// pyramid on top of it.
void addPrism(ModelBuilder& m, float h, float y0, float y1, std::uint32_t color) {
    const auto bottom = square(h, y0);
    const auto top = square(h, y1);
    const P3 inside{0, (y0 + y1) / 2, 0};
    m.add({bottom, color}, inside);
    m.add({top, color}, inside);
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        m.add({{bottom[k], bottom[n], top[n], top[k]}, color}, inside);
    }
}

void addPyramid(ModelBuilder& m, float h, float y0, float apex, std::uint32_t color) {
    const auto base = square(h, y0);
    const P3 tip{0, apex, 0};
    const P3 inside{0, (3 * y0 + apex) / 4, 0};
    m.add({base, color}, inside);
    for (int k = 0; k < 4; ++k) m.add({{base[k], base[(k + 1) % 4], tip}, color}, inside);
}

// A small tree: a brown trunk and a green crown, 6 units high.
ModelBuilder tree() {
    ModelBuilder m;
    addPrism(m, 0.3f, 0, -2, 0xFF6B4423);
    addPyramid(m, 1.8f, -2, -6, 0xFF2E8B3A);
    return m;
}

// A traffic cone on a flat foot, 1 unit high.
ModelBuilder cone() {
    ModelBuilder m;
    addPrism(m, 0.4f, 0, -0.1f, 0xFF303030);
    addPyramid(m, 0.25f, -0.1f, -1, 0xFFFF7F00);
    return m;
}

// A ramp that rises towards its back: a wedge whose plan is a triangle with
// its nose at +z, the direction in which a placement points.
ModelBuilder ramp() {
    ModelBuilder m;
    const P3 backLeft{-2, 0, -2}, backRight{2, 0, -2};
    const P3 topLeft{-2, -1.5f, -2}, topRight{2, -1.5f, -2};
    const P3 nose{0, 0, 4};
    const P3 inside{0, -0.4f, -0.5f};
    const std::uint32_t grey = 0xFF9A9A9A, red = 0xFFC03030;
    m.add({{backLeft, backRight, nose}, grey}, inside);
    m.add({{backLeft, backRight, topRight, topLeft}, red}, inside);
    m.add({{topLeft, topRight, nose}, grey}, inside);
    m.add({{backLeft, topLeft, nose}, grey}, inside);
    m.add({{backRight, topRight, nose}, grey}, inside);
    return m;
}

// A turn about the vertical by a heading given as its sine and cosine: the
// rows are the images of the model's x, y and z axes, z the direction it
// points (sine 1: along +x).
// (0 - s, so that no heading stores a -0.)
std::array<float, 9> heading(float s, float c) { return {c, 0, 0 - s, 0, 1, 0, s, 0, c}; }

constexpr float kHalfRoot2 = 0.70710677f;
constexpr float kHalfRoot3 = 0.8660254f;

struct Placed {
    const char* model;
    P3 position;
    std::array<float, 9> rotation;
};

// Around an oval of semi-axes 10 (x) and 28 (z), driven anticlockwise seen
// from above, starting at (10, 0, 0) towards +z.
const Placed kPlacements[] = {
    {"startpos", {10, 0, 0}, heading(0, 1)},
    {"box", {0, -1, 0}, heading(0, 1)},
    {"box", {-17, -1, 0}, heading(kHalfRoot2, kHalfRoot2)},
    {"tree", {-17, 0, -30}, heading(0, 1)},
    {"tree", {17, 0, -30}, heading(0.5f, kHalfRoot3)},
    {"tree", {-17, 0, 30}, heading(1, 0)},
    {"tree", {17, 0, 30}, heading(-0.5f, kHalfRoot3)},
    {"cone", {6, 0, -6}, heading(0, 1)},
    {"cone", {14, 0, -6}, heading(0, 1)},
    {"cone", {6, 0, 6}, heading(0, 1)},
    {"cone", {14, 0, 6}, heading(0, 1)},
    {"ramp", {0, 0, 28}, heading(-1, 0)},
    // A box banked by 30 degrees about its own z axis, on the ramp's far side.
    {"box", {-6, -1, 28}, {kHalfRoot3, -0.5f, 0, 0.5f, kHalfRoot3, 0, 0, 0, 1}},
    {"tree", {0, 0, -36}, heading(kHalfRoot2, -kHalfRoot2)},
};

constexpr float kRadiusX = 10, kRadiusZ = 28, kHalfWidth = 4;
constexpr int kNodes = 8;
// The cosine and sine of k eighths of a turn.
const float kCos[kNodes] = {1, kHalfRoot2, 0, -kHalfRoot2, -1, -kHalfRoot2, 0, kHalfRoot2};
const float kSin[kNodes] = {0, kHalfRoot2, 1, kHalfRoot2, 0, -kHalfRoot2, -1, -kHalfRoot2};

bool writeTrack(const std::string& folder) {
    PlacementFile fin;
    fin.count = static_cast<std::uint32_t>(std::size(kPlacements));
    fin.records = makeFileArray<PlacementRecord>(fin.count);
    for (std::size_t i = 0; i < fin.count; ++i) {
        PlacementRecord& r = fin.records[i];
        r = PlacementRecord{};
        std::strncpy(r.name, kPlacements[i].model, sizeof r.name - 1);
        r.position = {kPlacements[i].position[0], kPlacements[i].position[1],
                      kPlacements[i].position[2]};
        std::memcpy(r.rotation, kPlacements[i].rotation.data(), sizeof r.rotation);
    }
    if (!fin.save(folder + "/track.fin")) return false;

    PosNodeFile pan;
    pan.nodeCount = kNodes;
    pan.nodes = makeFileArray<PosNode>(kNodes);
    AiNodeFile fan;
    fan.nodeCount = kNodes;
    fan.nodes = makeFileArray<AiNode>(kNodes);
    for (int k = 0; k < kNodes; ++k) {
        pan.nodes[k] = PosNode{};
        pan.nodes[k].position = {kRadiusX * kCos[k], 0, kRadiusZ * kSin[k]};
        // Each AI node spans the road across, from its inner to its outer edge.
        fan.nodes[k] = AiNode{};
        fan.nodes[k].firstPoint = {(kRadiusX - kHalfWidth) * kCos[k], 0,
                                   (kRadiusZ - kHalfWidth) * kSin[k]};
        fan.nodes[k].secondPoint = {(kRadiusX + kHalfWidth) * kCos[k], 0,
                                    (kRadiusZ + kHalfWidth) * kSin[k]};
    }
    return pan.save(folder + "/track.pan") && fan.save(folder + "/track.fan");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("Usage: make_track <folder>\n");
        return 1;
    }
    const std::string folder = argv[1];
    if (!tree().save(folder + "/tree.prm") || !cone().save(folder + "/cone.prm") ||
        !ramp().save(folder + "/ramp.prm") || !writeTrack(folder))
        return 1;
    std::printf("Sample track written to '%s'.\n", folder.c_str());
    return 0;
}
