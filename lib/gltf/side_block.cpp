/*
 * Carries what glTF has no place for in a mesh's game data through a file, as one block of bytes
 * in a buffer view that the root's extras describe. On export the odd vertices are gathered first,
 * then the block's room is laid out and its description set, and its bytes are written later in
 * the same order and size. On import the description is checked against the model's buffers, and
 * the mesh is rebuilt from the block's records and the primitives' own attributes. A block that
 * does not fit the scene is told apart from a file that must be refused.
 */
#include "gltf/side_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gltf/accessors.h"
#include "gltf/export.h"
#include "gltf/import_scene.h"

namespace zo {

namespace gltfparts {

namespace {

constexpr const char* kExtrasKey = "zotools";
constexpr int kBlockVersion = 1;

// The root's extras that name the block and its counts.
tinygltf::Value description(std::size_t polygons, std::size_t vertices, std::size_t primitives,
                            std::size_t gltfVertices, std::size_t unused, std::size_t normals,
                            int view) {
    tinygltf::Value::Object o;
    o["version"] = tinygltf::Value(kBlockVersion);
    // The counts go in as int. findBlock accepts at most 65535 of most of them and 262140 glTF
    // vertices, so the casts lose nothing in a block it would take.
    o["polygons"] = tinygltf::Value(static_cast<int>(polygons));
    o["vertices"] = tinygltf::Value(static_cast<int>(vertices));
    o["primitives"] = tinygltf::Value(static_cast<int>(primitives));
    o["gltfVertices"] = tinygltf::Value(static_cast<int>(gltfVertices));
    o["unusedVertices"] = tinygltf::Value(static_cast<int>(unused));
    o["normals"] = tinygltf::Value(static_cast<int>(normals));
    o["bufferView"] = tinygltf::Value(view);
    tinygltf::Value::Object root;
    root[kExtrasKey] = tinygltf::Value(std::move(o));
    return tinygltf::Value(std::move(root));
}

// Copied out rather than read through a pointer, since a view may start at an offset not aligned
// for T. The index is not checked here: the callers keep it within the counts.
template <typename T>
T recordAt(const unsigned char* data, std::size_t index) {
    T t;
    std::memcpy(&t, data + index * sizeof(T), sizeof(T));
    return t;
}

// A polygon's record, in two copies of sizes the processor moves in a few
// registers: one copy of its 44 bytes becomes a string move, whose start
// costs more than the record.
PolygonRecord polygonRecordAt(const unsigned char* data, std::size_t index) {
    PolygonRecord r;
    const unsigned char* at = data + index * sizeof(PolygonRecord);
    // The two copies must cover the whole record, so a change of its size stops the build here
    // instead of leaving bytes uncopied.
    static_assert(sizeof(PolygonRecord) == 32 + 12);
    std::memcpy(&r, at, 32);
    std::memcpy(reinterpret_cast<unsigned char*>(&r) + 32, at + 32, 12);
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// The export's side.

void gatherVertexRecords(const InstanceMesh& mesh, SideBlock& block) {
    std::vector<char> used(mesh.vertexCount, 0);
    for (std::size_t i = 0; i < mesh.polygonCount; ++i) {
        const MeshPolygon& p = mesh.polygons[i];
        // Goes by cornerCount(), so the spare fourth index of a triangle does not count as a use.
        for (int k = 0; k < p.cornerCount(); ++k) used[p.vertexIndex[k]] = 1;
    }
    for (std::size_t v = 0; v < mesh.vertexCount; ++v) {
        if (!used[v]) {
            // No primitive holds an unused vertex, so it is kept whole, its normal included. That
            // is why a vertex lands in at most one of the two lists.
            block.unused.push_back({static_cast<std::uint32_t>(v), mesh.vertices[v]});
        } else if (!isUnit(normalOf(mesh.vertices[v]))) {
            // glTF wants normals of unit length, so one of any other length is kept here as the
            // game has it.
            block.normals.push_back({static_cast<std::uint32_t>(v), normalOf(mesh.vertices[v])});
        }
    }
}

void addSideBlock(const SideBlock& block, const InstanceMesh& mesh, BufferLayout& layout,
                  tinygltf::Model& model) {
    const std::size_t size =
        sideBlockSize(block.primitiveCounts.size(), block.polygons.size(),
                      block.gameVertexOf.size(), block.unused.size(), block.normals.size());
    // An empty block gets no view, as glTF allows none of zero length: -1 stands in the
    // description, which findBlock accepts only when the counts also come to zero bytes.
    const int view = size == 0 ? -1 : addView(model, layout.add(size), size, 0);
    model.extras =
        description(mesh.polygonCount, mesh.vertexCount, block.primitiveCounts.size(),
                    block.gameVertexOf.size(), block.unused.size(), block.normals.size(), view);
}

void writeSideBlock(const SideBlock& block, BufferWriter& out) {
    // The same sum as in addSideBlock: the bytes put below must fill exactly the room laid out
    // there.
    const std::size_t size =
        sideBlockSize(block.primitiveCounts.size(), block.polygons.size(),
                      block.gameVertexOf.size(), block.unused.size(), block.normals.size());
    if (size == 0) return;
    out.align();
    // importOwn finds each region by this order, so the two must change together.
    out.put(block.primitiveCounts.data(), block.primitiveCounts.size() * 4);
    out.put(block.polygons.data(), block.polygons.size() * kPolygonRecordSize);
    out.put(block.gameVertexOf.data(), block.gameVertexOf.size() * 2);
    out.align();  // the vertex records start at a 4-byte boundary
    out.put(block.unused.data(), block.unused.size() * sizeof(UnusedVertex));
    out.put(block.normals.data(), block.normals.size() * sizeof(NormalRecord));
}

// ---------------------------------------------------------------------------
// The import's side.

BlockState findBlock(const tinygltf::Model& model, Block& b) {
    if (!model.extras.IsObject() || !model.extras.Has(kExtrasKey)) return BlockState::Absent;
    const tinygltf::Value& o = model.extras.Get(kExtrasKey);
    long version, polygons, vertices, primitives, gltfVertices, unused, normals, view;
    if (!hasNumber(o, "version", version) || version != kBlockVersion ||
        !hasNumber(o, "polygons", polygons) || !hasNumber(o, "vertices", vertices) ||
        !hasNumber(o, "primitives", primitives) || !hasNumber(o, "gltfVertices", gltfVertices) ||
        !hasNumber(o, "unusedVertices", unused) || !hasNumber(o, "normals", normals) ||
        !hasNumber(o, "bufferView", view))
        return BlockState::Mismatch;
    // Polygon and vertex counts must fit the mesh's 16-bit fields, and glTF vertices come to at
    // most one for each corner of 65535 quads. The bounds also keep the size worked out below from
    // overflowing.
    const auto inRange = [](long v, long max) { return v >= 0 && v <= max; };
    if (!inRange(polygons, 65535) || !inRange(vertices, 65535) || !inRange(primitives, 65535) ||
        !inRange(gltfVertices, 4 * 65535) || !inRange(unused, vertices) ||
        !inRange(normals, vertices))
        return BlockState::Mismatch;
    b = {static_cast<std::size_t>(polygons),
         static_cast<std::size_t>(vertices),
         static_cast<std::size_t>(primitives),
         static_cast<std::size_t>(gltfVertices),
         static_cast<std::size_t>(unused),
         static_cast<std::size_t>(normals),
         nullptr};
    const std::size_t size =
        sideBlockSize(b.primitives, b.polygons, b.gltfVertices, b.unused, b.normals);
    if (view < 0) return size == 0 ? BlockState::Usable : BlockState::Mismatch;
    if (static_cast<std::size_t>(view) >= model.bufferViews.size()) return BlockState::Mismatch;
    const tinygltf::BufferView& v = model.bufferViews[static_cast<std::size_t>(view)];
    if (v.buffer < 0 || static_cast<std::size_t>(v.buffer) >= model.buffers.size())
        return BlockState::Mismatch;
    const std::vector<unsigned char>& bytes =
        model.buffers[static_cast<std::size_t>(v.buffer)].data;
    // The offset is compared first so that the subtraction cannot wrap: with 100 bytes and an
    // offset of 120 it would give a huge number. The length must match exactly, which lets
    // importOwn read every region without checking its end.
    if (v.byteOffset > bytes.size() || v.byteLength > bytes.size() - v.byteOffset ||
        v.byteLength != size)
        return BlockState::Mismatch;
    // Points into the model's buffer, so the model must outlive the block.
    b.data = bytes.data() + v.byteOffset;
    return BlockState::Usable;
}

// Returns false with `refused` unset when the block does not match the scene, and with it set when
// the file itself is refused. Either way the mesh may be partly filled.
bool importOwn(const tinygltf::Model& model, const Block& b, const std::string& path,
               InstanceMesh& mesh, bool& refused) {
    refused = false;
    bool anyMesh;
    PlacedEnd end;
    const std::vector<PlacedPrimitive> placed = placedPrimitives(model, anyMesh, end);
    if (end != PlacedEnd::Whole || placed.size() != b.primitives) return false;
    // Positions are taken below without any node's transform, so every node must leave them where
    // they are.
    for (const tinygltf::Node& node : model.nodes)
        if (!isIdentity(node) || node.extensions.count("EXT_mesh_gpu_instancing") != 0)
            return false;
    const unsigned char* counts = b.data;
    const unsigned char* records = counts + b.primitives * 4;
    const unsigned char* gameOf = records + b.polygons * kPolygonRecordSize;
    // The size of a block without vertex records is where they start, padding included: 1
    // primitive, 2 polygons of 44 bytes and 3 vertices take 4 + 88 + 6 = 98 bytes, so they start
    // at 100.
    const unsigned char* unused =
        b.data + sideBlockSize(b.primitives, b.polygons, b.gltfVertices, 0, 0);
    const unsigned char* normals = unused + b.unused * sizeof(UnusedVertex);

    GatherLimit limit(path);
    std::vector<PrimitiveData> data(b.primitives);
    std::vector<std::size_t> firstVertex(b.primitives);
    std::size_t total = 0;
    for (std::size_t i = 0; i < b.primitives; ++i) {
        if (!readPrimitive(model, *placed[i].primitive, path, limit, data[i])) {
            refused = true;
            return false;
        }
        const auto expected = recordAt<std::uint32_t>(counts, i);
        // The loops below read all three attributes of each primitive, and index them by the
        // block's counts.
        if (!data[i].hasNormal || !data[i].hasUv || !data[i].hasColor ||
            data[i].vertexCount != expected)
            return false;
        // A running sum: primitives of 4 and 6 vertices start at 0 and 4, with 10 in total.
        firstVertex[i] = total;
        total += expected;
    }
    // Keeps every index into `gameOf` below within its region.
    if (total != b.gltfVertices) return false;

    mesh.polygonCount = static_cast<std::uint16_t>(b.polygons);
    mesh.vertexCount = static_cast<std::uint16_t>(b.vertices);
    mesh.allocate();
    std::vector<char> assigned(b.vertices, 0);
    for (std::size_t u = 0; u < b.unused; ++u) {
        const auto r = recordAt<UnusedVertex>(unused, u);
        if (r.index >= b.vertices) return false;
        mesh.vertices[r.index] = r.vertex;
        assigned[r.index] = 1;
    }
    for (std::size_t p = 0; p < b.primitives; ++p) {
        const PrimitiveData& d = data[p];
        const bool floats = plainFloats(d.position) && plainFloats(d.normal);
        for (std::size_t v = 0; v < d.vertexCount; ++v) {
            const auto game = recordAt<std::uint16_t>(gameOf, firstVertex[p] + v);
            if (game >= b.vertices) return false;
            const Point position =
                floats ? readFloatPoint(d.position, v) : readPoint(d.position, v);
            const Point normal = floats ? readFloatPoint(d.normal, v) : readPoint(d.normal, v);
            if (!finite(position) || !finite(normal)) {
                refused = true;
                return refuse(path, kNotFinite);
            }
            // Several glTF vertices may stand for one game vertex; the last one read sets it.
            setVertex(mesh.vertices[game], turned(position), turned(normal));
            assigned[game] = 1;
        }
    }
    // Each game vertex must come from the unused records or from a primitive, or the block does
    // not describe the whole mesh.
    if (std::find(assigned.begin(), assigned.end(), 0) != assigned.end()) return false;
    // Must follow the primitives' vertices, since setVertex would write the unit normal over
    // these.
    for (std::size_t n = 0; n < b.normals; ++n) {
        const auto r = recordAt<NormalRecord>(normals, n);
        if (r.index >= b.vertices) return false;
        mesh.vertices[r.index].normal = vec3Of(r.normal);
    }
    std::vector<std::size_t> triangles(b.primitives, 0);
    for (std::size_t i = 0; i < b.polygons; ++i) {
        const PolygonRecord r = polygonRecordAt(records, i);
        if (r.primitive >= b.primitives) return false;
        const PrimitiveData& d = data[r.primitive];
        MeshPolygon& polygon = mesh.polygons[i];
        polygon.flags = r.flags;
        polygon.texture = r.texture;
        const int corners = polygon.cornerCount();
        // A triangle counts as one and a quad as two, as glTF draws it.
        triangles[r.primitive] += static_cast<std::size_t>(corners - 2);
        // The export's own attributes (every primitive has colours and
        // texture coordinates here) read the short way.
        const bool ownColors = shortColors(d.color);
        const bool floatUvs = plainFloats(d.uv);
        for (int k = 0; k < corners; ++k) {
            const std::uint32_t v = r.corner[k];
            if (v >= d.vertexCount) return false;
            // Corners count within their primitive: corner 2 of one starting at 4 is entry 6. The
            // entry was checked against the vertex count in the loop over the primitives.
            polygon.vertexIndex[k] = recordAt<std::uint16_t>(gameOf, firstVertex[r.primitive] + v);
            const std::optional<std::uint32_t> color =
                ownColors ? std::optional<std::uint32_t>(readShortColor(d.color, v))
                          : readColor(d, v);
            const TexCoord uv = floatUvs ? readFloatUv(d.uv, v) : readUv(d, v);
            if (!color || !std::isfinite(uv.u) || !std::isfinite(uv.v)) {
                refused = true;
                return refuse(path, kNotFinite);
            }
            polygon.color[k] = *color;
            polygon.uv[k] = uv;
        }
        // A triangle's fourth slot is in no glTF attribute, so it comes back from the record.
        if (corners == 3) {
            polygon.vertexIndex[3] = r.spareIndex;
            polygon.color[3] = r.spareColor;
            polygon.uv[3] = r.spareUv;
        }
        mesh.extraValue[i] = r.extraValue;
        mesh.surfaceType[i] = r.surfaceType;
    }
    // A quad and a triangle need 3 triangles in their primitive; another number means its faces
    // are no longer those of the block.
    for (std::size_t p = 0; p < b.primitives; ++p)
        if (triangles[p] != data[p].triangleCount) return false;
    return true;
}

}  // namespace gltfparts

}  // namespace zo
