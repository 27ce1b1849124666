// The export of a model to glTF, in its steps: the polygons grouped by
// material (one primitive each), the materials and pictures, each group's
// attributes and indices, and the side block (gltf/side_block.h). Private to
// the glTF library.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "gltf/common.h"
#include "gltf/document.h"
#include "gltf/export_buffer.h"
#include "gltf/side_block.h"
#include "zo/gltf_model.h"

namespace zo {

namespace gltfparts {

// What kind of material a texture value asks for.
enum class Kind { Sheet, Solid, Invisible };

struct MaterialKey {
    Kind kind;
    int sheet;  // for Kind::Sheet
    bool doubleSided;
    bool transparent;
    bool operator==(const MaterialKey&) const = default;
};

inline MaterialKey materialKeyOf(const MeshPolygon& p) {
    MaterialKey key{Kind::Solid, 0, (p.flags & MeshPolygon::kDoubleSided) != 0,
                    (p.flags & MeshPolygon::kTransparent) != 0};
    if (p.texture >= 0) {
        key.kind = Kind::Sheet;
        key.sheet = p.texture;
    } else if (p.texture == MeshPolygon::kTextureInvisible) {
        key.kind = Kind::Invisible;
    }
    return key;
}

// The material's name in the file ("sheet A double-sided", "solid", ...).
std::string materialName(const MaterialKey& key);

// ---------------------------------------------------------------------------
// Grouping polygons.

// One glTF vertex: a use of a game vertex with one colour and one texture
// coordinate.
struct CornerUse {
    std::uint16_t vertex;
    std::uint32_t color;
    std::uint64_t uvBits;
    bool operator==(const CornerUse&) const = default;
};
inline std::uint64_t uvBitsOf(const TexCoord& uv) {
    std::uint64_t bits;
    std::memcpy(&bits, &uv, sizeof bits);
    return bits;
}

struct Group {
    MaterialKey key;
    BigVector<CornerUse> vertices;
    BigVector<std::uint32_t> indices;
    // Runs of quads: the first triangle of a run and how many quads (two
    // triangles each) follow on from it.
    std::vector<std::uint32_t> quadRuns;
};

// The polygons of `mesh` grouped by material, in order of first use, the
// visible groups first (the primitives of the model's mesh), then the
// invisible ones (of the "invisible" mesh); each polygon's record of the
// side block in `records`, one per polygon.
std::vector<Group> groupPolygons(const InstanceMesh& mesh, BigVector<PolygonRecord>& records);

// ---------------------------------------------------------------------------
// Materials.

// The pictures as images and textures, for a .glb in regions of the buffer
// (`embedded` the pictures in their order there); the texture of each sheet
// that has a picture.
std::map<int, int> addSheetImages(tinygltf::Model& model, GltfForm form,
                                  const std::vector<GltfSheetImage>& images, BufferLayout& layout,
                                  std::vector<const GltfSheetImage*>& embedded);

// Adds the material of a group; its index.
int addMaterial(tinygltf::Model& model, const MaterialKey& key,
                const std::map<int, int>& textureOfSheet);

// ---------------------------------------------------------------------------
// Attributes.

// 16-bit indices while every index stays below the largest 16-bit value,
// which glTF reserves.
inline std::size_t indexWidth(std::size_t vertices) { return vertices <= 0xFFFF ? 2 : 4; }

int addView(tinygltf::Model& model, std::size_t offset, std::size_t length, int target);

// A normal the glTF file may hold: unit length. The game's own is kept when it
// is one already, so that it comes back bit for bit.
bool isUnit(const Point& n);

// The bytes `group`'s attributes and indices take in the buffer.
std::size_t attributeBytes(const Group& group);

// Each game vertex's position and normal as the file holds them: turned into
// glTF's space, the normal of unit length.
struct WrittenVertices {
    std::vector<Point> positions;
    std::vector<Point> normals;
};
WrittenVertices writtenVertices(const InstanceMesh& mesh);

// The primitive of `group` (of material `material`): its attributes and
// indices as views and accessors of `model`, in regions of `layout`; each of
// its glTF vertices' game vertex appended to `gameVertexOf`. Its quad runs
// are not in it: see QuadRuns.
tinygltf::Primitive addPrimitive(tinygltf::Model& model, const WrittenVertices& written,
                                 const Group& group, int material, BufferLayout& layout,
                                 BigVector<std::uint16_t>& gameVertexOf);

// Which triangle pairs of a primitive were quads (its group's quad runs),
// for a tool that keeps a primitive's extras while it changes the rest of the
// file: its extras `{"quads": [...]}`. They go into the document as numbers
// of its own, not through the model, whose values take some 150 bytes a
// number (a grid of 32,768 quads: 10 MB of fresh memory, and a copy).
struct PrimitiveQuads {
    std::size_t mesh = 0;
    std::size_t primitive = 0;
    const std::vector<std::uint32_t>* runs = nullptr;
};
using QuadRuns = std::vector<PrimitiveQuads>;

// Records the quad runs of `group` (if any) as those of the primitive
// `primitive` of the mesh `mesh`.
void noteQuadRuns(QuadRuns& quads, std::size_t mesh, std::size_t primitive, const Group& group);

// Puts each primitive's quad runs into `document` (the model's, as
// gltfDocumentOf makes it) as its extras.
void putQuadRuns(nlohmann::json& document, const QuadRuns& quads);

// What putQuadRuns does, in two steps: a mark in each primitive's extras,
// then, in the document's text (as `pretty` gltfText or as a plain dump
// writes it), each mark replaced by the runs as the dump would have written
// them. Tens of thousands of numbers cost less as text than as values.
void markQuadRuns(nlohmann::json& document, const QuadRuns& quads);
std::string withQuadRuns(const std::string& text, const QuadRuns& quads, bool pretty);

// Writes the bytes of the regions addPrimitive planned for `group`.
void writePrimitive(const WrittenVertices& written, const Group& group, BufferWriter& out);

// ---------------------------------------------------------------------------
// The whole.

// Refuses, with a message naming the polygon, a corner whose position,
// normal or texture coordinate is not finite, or whose vertex the mesh does
// not have.
bool checkPolygons(const InstanceMesh& mesh, const std::string& meshPath);

// What buildModel plans for the model's buffer, for writeBuffer to write.
struct BufferPlan {
    WrittenVertices written;
    std::vector<Group> groups;
    SideBlock block;
    std::vector<const GltfSheetImage*> embedded;  // the pictures in the buffer
    std::size_t size = 0;                         // the buffer's length
    QuadRuns quads;                               // of the model's primitives
};

// The glTF model of `mesh` (checked) in `form`, its pictures `images` (which
// must outlive the plan). The model names its buffer (as buffer 0, when it
// has bytes) but holds none of its bytes: writeBuffer writes them.
BufferPlan buildModel(const InstanceMesh& mesh, GltfForm form,
                      const std::vector<GltfSheetImage>& images, tinygltf::Model& model);

// The bytes of the buffer `plan` describes, in order, to `out`.
void writeBuffer(const BufferPlan& plan, BufferWriter& out);

// The bytes of a model's buffer, which the model itself does not hold: their
// length, and what writes them in order.
struct BufferBytes {
    std::size_t size = 0;
    std::function<void(BufferWriter& out)> write;
};
inline BufferBytes bytesOf(const BufferPlan& plan) {
    return {plan.size, [&plan](BufferWriter& out) { writeBuffer(plan, out); }};
}

// A document as a .gltf's text: pretty-printed, as the glTF writer lays it
// out (two spaces, and a newline at the end).
std::string gltfText(const nlohmann::json& document);

// Writes `model` with its quad runs `quads` and its buffer `bytes` to `stream` as a .glb: the JSON
// chunk, then the buffer as the binary chunk, as it is made.
void writeGlb(const tinygltf::Model& model, const QuadRuns& quads, const BufferBytes& bytes,
              std::ostream& stream);

}  // namespace gltfparts

}  // namespace zo
