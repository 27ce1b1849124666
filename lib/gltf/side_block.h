// The side block: what glTF cannot say of a game model (flag bits, texture
// values, the .i-p values, unused fourth slots, corner order, which glTF
// vertices were one game vertex, unused vertices, the polygon order), in a
// binary view that the root's extras name. The export writes it and the
// import rebuilds the model from it, byte for byte when the file is
// unedited. Private to the glTF library.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "gltf/common.h"
#include "gltf/export_buffer.h"

namespace zo {

namespace gltfparts {

// The block's layout, in this order:
//   per primitive: its vertex count (u32)
//   per polygon, in the model's order: a PolygonRecord
//   per glTF vertex, primitive by primitive: the game vertex it is (u16),
//     padded to 4 bytes
//   per game vertex no polygon uses: an UnusedVertex
//   per game vertex whose normal is not of unit length: a NormalRecord
struct PolygonRecord {
    std::uint16_t flags;
    std::int16_t texture;
    std::uint32_t extraValue;
    std::int32_t surfaceType;
    std::uint16_t primitive;   // which primitive holds the polygon's triangles
    std::uint16_t spareIndex;  // a triangle's unused fourth slot ...
    std::uint32_t corner[4];   // the corners, as vertices of that primitive
    std::uint32_t spareColor;  // ... its colour ...
    TexCoord spareUv;          // ... and its texture coordinate
};
struct UnusedVertex {
    std::uint32_t index;
    MeshVertex vertex;
};
struct NormalRecord {
    std::uint32_t index;
    Point normal;
};
inline constexpr std::size_t kPolygonRecordSize = 44;
static_assert(sizeof(PolygonRecord) == kPolygonRecordSize);
static_assert(sizeof(UnusedVertex) == 28);
static_assert(sizeof(NormalRecord) == 16);
static_assert(std::is_trivially_copyable_v<PolygonRecord> &&
              std::is_trivially_copyable_v<UnusedVertex> &&
              std::is_trivially_copyable_v<NormalRecord>);

// The block's size in bytes for these counts.
inline std::size_t sideBlockSize(std::size_t primitives, std::size_t polygons,
                                 std::size_t gltfVertices, std::size_t unused,
                                 std::size_t normals) {
    return padded4(primitives * 4 + polygons * kPolygonRecordSize + gltfVertices * 2) +
           unused * sizeof(UnusedVertex) + normals * sizeof(NormalRecord);
}

// The block as the export gathers it.
struct SideBlock {
    std::vector<std::uint32_t> primitiveCounts;
    BigVector<PolygonRecord> polygons;
    BigVector<std::uint16_t> gameVertexOf;
    std::vector<UnusedVertex> unused;
    std::vector<NormalRecord> normals;
};

// The vertices of `mesh` that no polygon uses, and the normals glTF cannot
// hold as they are, into `block`.
void gatherVertexRecords(const InstanceMesh& mesh, SideBlock& block);

// Plans `block` as the last region of `layout`, a view of the buffer, and
// names it in the root's extras.
void addSideBlock(const SideBlock& block, const InstanceMesh& mesh, BufferLayout& layout,
                  tinygltf::Model& model);

// Writes the bytes of the region addSideBlock planned.
void writeSideBlock(const SideBlock& block, BufferWriter& out);

// The block of a file our export wrote, as found in it.
struct Block {
    std::size_t polygons, vertices, primitives, gltfVertices, unused, normals;
    const unsigned char* data;
};

// Absent: the file has none. Mismatch: it has one that no longer fits the
// file's buffers (a tool kept it but changed the rest).
enum class BlockState { Absent, Mismatch, Usable };

BlockState findBlock(const tinygltf::Model& model, Block& b);

// Rebuilds the model our export wrote. Returns false with `refused` set when
// the file itself is at fault (already reported), false with it clear when
// the block does not match the meshes.
bool importOwn(const tinygltf::Model& model, const Block& b, const std::string& path,
               InstanceMesh& mesh, bool& refused);

}  // namespace gltfparts

}  // namespace zo
