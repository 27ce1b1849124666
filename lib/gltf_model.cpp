/*
 * Converts a game mesh to glTF, as .gltf text or .glb binary, and back. Export checks the mesh,
 * gathers polygons of like material into primitives, and puts geometry into one buffer together
 * with a block of records for what glTF has no place for. Import lets tinygltf parse the bytes,
 * then looks for that block: where it fits the meshes the model is rebuilt from it, otherwise the
 * triangles are taken as another tool's work and vertices are merged. The block's layout is worked
 * out in buildModel, findBlock and importOwn alike, and its primitive numbers count on export and
 * scene walk using the same order, so these must change together. Problems are printed where they
 * are found, and the functions then return false.
 */
#include "zo/gltf_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include "zo/ascii.h"
#include "zo/file_access.h"
#include "zo/platform.h"
#include "zo/report.h"
#include "zo/safe_file.h"

namespace zo {

namespace {

// ---------------------------------------------------------------------------
// What both directions share.

struct Vec3d {
    // Doubles, because differences and products of float coordinates are formed here: the square
    // of a large float would overflow a float but not a double.
    double x, y, z;
};

// Twelve bytes without padding. The code relies on that when it copies a Point to and from a
// vertex's bytes and when it writes arrays of them as glTF float triples.
struct Point {
    float x, y, z;
};

// A game vertex: position, then normal, six little-endian floats.
Point positionOf(const MeshVertex& v) {
    Point p;
    // Copied rather than cast, since the bytes of a vertex carry no promise of float alignment.
    // The copy takes the host's byte order, so it presumes a little-endian machine.
    std::memcpy(&p, v.bytes, sizeof p);
    return p;
}
Point normalOf(const MeshVertex& v) {
    Point p;
    std::memcpy(&p, v.bytes + 12, sizeof p);
    return p;
}
void setVertex(MeshVertex& v, const Point& position, const Point& normal) {
    // Position fills bytes 0 to 11 and normal bytes 12 to 23, the same split that positionOf and
    // normalOf read. importOwn also writes to offset 12 directly.
    std::memcpy(v.bytes, &position, sizeof position);
    std::memcpy(v.bytes + 12, &normal, sizeof normal);
}

// The half turn about x between the game's y-down space and glTF's y-up one;
// it is its own inverse.
Point turned(const Point& p) { return {p.x, -p.y, -p.z}; }

// A NaN or infinity in one component fails the whole point. Export applies this to the game's
// vertices, import to what it read and to what the transforms made of it.
bool finite(const Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The block that carries what glTF cannot say. Its layout, in this order:
//   per primitive: its vertex count (u32)
//   per polygon, in the model's order: a PolygonRecord
//   per glTF vertex, primitive by primitive: the game vertex it is (u16),
//     padded to 4 bytes
//   per game vertex no polygon uses: an UnusedVertex
//   per game vertex whose normal is not of unit length: a NormalRecord
struct PolygonRecord {
    // The game's raw values. A material tells apart just double-sided, transparent and the kind of
    // texture, so other flag bits and other negative texture values would be lost without this
    // copy.
    std::uint16_t flags;
    std::int16_t texture;
    std::uint32_t extraValue;
    std::int32_t surfaceType;
    std::uint16_t primitive;   // which primitive holds the polygon's triangles
    std::uint16_t spareIndex;  // a triangle's unused fourth slot ...
    // Kept in the game's order, although the triangles in the file may be turned. That is how the
    // polygon's own winding survives. For a triangle the fourth entry is 0.
    std::uint32_t corner[4];   // the corners, as vertices of that primitive
    std::uint32_t spareColor;  // ... its colour ...
    TexCoord spareUv;          // ... and its texture coordinate
};
// The whole vertex, normal included, because no glTF vertex stands for it and its bytes appear
// nowhere else in the file.
struct UnusedVertex {
    std::uint32_t index;
    MeshVertex vertex;
};
// Overrides the unit normal that the file holds for this vertex, so the game's normal comes back
// with its own length.
struct NormalRecord {
    std::uint32_t index;
    Point normal;
};
// These sizes are part of the file format. findBlock derives the expected block length from them
// and demands an exact match, so a changed record makes files written earlier fall back to the
// import of foreign models.
inline constexpr std::size_t kPolygonRecordSize = 44;
static_assert(sizeof(PolygonRecord) == kPolygonRecordSize);
static_assert(sizeof(UnusedVertex) == 28);
static_assert(sizeof(NormalRecord) == 16);
static_assert(std::is_trivially_copyable_v<PolygonRecord> &&
              std::is_trivially_copyable_v<UnusedVertex> &&
              std::is_trivially_copyable_v<NormalRecord>);

// The member of the file's top-level extras under which the block's description stands, written by
// blockDescription and looked up by findBlock.
constexpr const char* kExtrasKey = "zotools";
// findBlock takes just this version; a file with another one is read like another tool's model,
// after a warning.
constexpr int kBlockVersion = 1;
// The largest value of the mesh's 16-bit polygon and vertex counts.
constexpr std::size_t kMaxCount = 65535;
// Far beyond what a model of 65535 polygons takes, even with its pictures.
constexpr std::size_t kLargestFile = std::size_t{1} << 30;

// Rounds up to a multiple of four: 54 becomes 56, while 56 and 0 stay as they are.
std::size_t padded4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// The folder of `path` as a prefix for a name beside it: with its
// separator, or empty for a name without one.
std::string folderPrefix(const std::string& path) {
    std::string folder = platform::folderOf(path);
    // "dir" becomes "dir/", but "C:" stays "C:", because a slash there would turn the drive's
    // current folder into its root.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\' && folder.back() != ':')
        folder += '/';
    return folder;
}

// `path`'s name without its folder and extension (car of dir/car.gltf).
std::string stemOf(const std::string& path) {
    // The folder goes first, so a dot in a folder's name cannot be taken for the extension. Just
    // the last extension is cut: "a.b.gltf" gives "a.b".
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

// What kind of material a texture value asks for.
enum class Kind { Sheet, Solid, Invisible };

// Polygons with equal keys share one material and one primitive. The sheet is 0 for the other
// kinds, so it never splits a group of solid or invisible polygons.
struct MaterialKey {
    Kind kind;
    int sheet;  // for Kind::Sheet
    bool doubleSided;
    bool transparent;
    bool operator==(const MaterialKey&) const = default;
};

MaterialKey materialKeyOf(const MeshPolygon& p) {
    // Solid is the default, so a negative texture value other than the invisible one ends up here
    // too. Its exact value is kept in the polygon's record.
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

std::string sheetName(int sheet) {
    // Sheet 0 is "sheet A", 25 is "sheet Z" and 26 is "sheet 26". sheetOfName reads these names
    // back and gltfImageName cuts off the first six characters, so the prefix is fixed.
    if (sheet < 26) return std::string("sheet ") + static_cast<char>('A' + sheet);
    return "sheet " + std::to_string(sheet);
}

// Gives names such as "sheet B double-sided transparent". The sheet comes first, followed by a
// space or the end, which is the shape sheetOfName accepts.
std::string materialName(const MaterialKey& key) {
    std::string name = key.kind == Kind::Sheet   ? sheetName(key.sheet)
                       : key.kind == Kind::Solid ? std::string("solid")
                                                 : std::string("invisible");
    if (key.doubleSided) name += " double-sided";
    if (key.transparent) name += " transparent";
    return name;
}

// ---------------------------------------------------------------------------
// Export.

// One glTF vertex: a use of a game vertex with one colour and one texture
// coordinate.
struct CornerUse {
    std::uint16_t vertex;
    std::uint32_t color;
    // The texture coordinate as raw bits, so that comparing is exact: 0 and -0 make two glTF
    // vertices and both return unchanged.
    std::uint64_t uvBits;
    bool operator==(const CornerUse&) const = default;
};
// Needs TexCoord to be exactly eight bytes; the export copies these bits into the buffer as the
// two floats of TEXCOORD_0.
std::uint64_t uvBitsOf(const TexCoord& uv) {
    std::uint64_t bits;
    std::memcpy(&bits, &uv, sizeof bits);
    return bits;
}

struct Group {
    // Each group turns into one primitive with one material. Its polygons are numbers in the
    // model, its indices are numbers into its own vertices, three to a triangle.
    MaterialKey key;
    std::vector<std::uint32_t> polygons;
    std::vector<CornerUse> vertices;
    std::vector<std::uint32_t> indices;
    // Runs of quads: the first triangle of a run and how many quads (two
    // triangles each) follow on from it.
    std::vector<std::uint32_t> quadRuns;
};

// A file name as a relative URI: every byte but the unreserved ones
// percent-encoded, so that a name with blanks or '%' stays a valid reference.
std::string uriOf(const std::string& name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri;
    for (const char c : name) {
        // Made unsigned before the shift: with a signed char, a byte above 127 would give a
        // negative index into the digits. A blank, byte 0x20, becomes "%20".
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            b == '-' || b == '.' || b == '_' || b == '~') {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[b >> 4];
            uri += kHex[b & 15];
        }
    }
    return uri;
}

// Appends `size` bytes at a 4-byte boundary and returns their offset.
std::size_t append(std::vector<unsigned char>& buffer, const void* data, std::size_t size) {
    // The resize fills the gap with zeros, so padding bytes are the same in each run.
    buffer.resize(padded4(buffer.size()));
    const std::size_t at = buffer.size();
    buffer.resize(at + size);
    // An empty vector may hand over a null pointer, which memcpy must not get even for zero bytes.
    if (size != 0) std::memcpy(buffer.data() + at, data, size);
    return at;
}

// Makes room for `size` bytes at a 4-byte boundary; their offset in `at`.
unsigned char* region(std::vector<unsigned char>& buffer, std::size_t size, std::size_t& at) {
    at = padded4(buffer.size());
    buffer.resize(at + size);
    // The pointer holds just as long as the buffer does not reallocate. buildModel keeps several
    // at once and relies on having reserved the full size before.
    return buffer.data() + at;
}

// 16-bit indices while every index stays below the largest 16-bit value,
// which glTF reserves.
std::size_t indexWidth(std::size_t vertices) { return vertices <= 0xFFFF ? 2 : 4; }

// Views refer to buffer 0, the single buffer of an export. A target of 0 marks data that is
// neither vertices nor indices, as the pictures and the block are.
int addView(tinygltf::Model& model, std::size_t offset, std::size_t length, int target) {
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = offset;
    view.byteLength = length;
    view.target = target;
    model.bufferViews.push_back(view);
    return static_cast<int>(model.bufferViews.size() - 1);
}

// The accessor starts at its view's first byte, since each one gets a view of its own. The caller
// adds bounds where they are needed.
int addAccessor(tinygltf::Model& model, int view, int componentType, int type, std::size_t count,
                bool normalized = false) {
    tinygltf::Accessor accessor;
    accessor.bufferView = view;
    accessor.componentType = componentType;
    accessor.type = type;
    accessor.count = count;
    accessor.normalized = normalized;
    model.accessors.push_back(accessor);
    return static_cast<int>(model.accessors.size() - 1);
}

// A normal the glTF file may hold: unit length. The game's own is kept when it
// is one already (so it comes back bit for bit); otherwise its direction, or
// any unit vector when it has none.
bool isUnit(const Point& n) {
    const double length2 = double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z;
    // The tolerance applies to the squared length, so the length itself may be off by about
    // 0.000005. A NaN fails the comparison and counts as not unit.
    return std::fabs(length2 - 1.0) <= 1e-5;
}
Point unitNormal(const Point& n) {
    const double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
    // Written as a negated "greater than" so that a NaN length lands here as well as a zero one.
    // Without this the division below would write NaN into the file.
    if (!(length > 1e-30) || !std::isfinite(length)) return {0, 0, 1};
    return {static_cast<float>(n.x / length), static_cast<float>(n.y / length),
            static_cast<float>(n.z / length)};
}

// True when the triangle's corners, in this order, turn counter-clockwise as
// seen from where the stored normals of its vertices point. The half turn to
// glTF's space keeps this.
bool facesItsNormals(const InstanceMesh& mesh, const std::uint16_t corner[3]) {
    const Point a = positionOf(mesh.vertices[corner[0]]);
    const Point b = positionOf(mesh.vertices[corner[1]]);
    const Point c = positionOf(mesh.vertices[corner[2]]);
    // Edges are taken in double, where the difference of two floats of like size loses nothing and
    // their products cannot overflow.
    const Vec3d e1{double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    const Vec3d e2{double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    // The cross product of the two edges. For corners (0,0,0), (1,0,0), (0,1,0) it is (0,0,1):
    // with normals along +z the sum below is (0,0,3), the product 3, and the order is kept.
    const Vec3d face{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                     e1.x * e2.y - e1.y * e2.x};
    Vec3d sum{0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const Point n = normalOf(mesh.vertices[corner[k]]);
        sum.x += n.x;
        sum.y += n.y;
        sum.z += n.z;
    }
    // Zero counts as facing. A triangle without area, or with normals that cancel out, thus keeps
    // the game's corner order instead of being turned by chance.
    return face.x * sum.x + face.y * sum.y + face.z * sum.z >= 0;
}

// Must pass before buildModel runs, which uses the vertex indices without looking. It prints the
// first fault and stops there.
bool checkPolygons(const InstanceMesh& mesh, const std::string& meshPath) {
    for (std::size_t i = 0; i < mesh.polygonCount; ++i) {
        const MeshPolygon& p = mesh.polygons[i];
        // Just the corners in use are checked. A triangle's spare fourth slot and vertices no
        // polygon uses may hold anything, as they travel as raw bytes in the block.
        for (int k = 0; k < p.cornerCount(); ++k) {
            const unsigned index = p.vertexIndex[k];
            if (index >= mesh.vertexCount) {
                std::printf("Error: Polygon %zu of '%s' uses vertex %u; the model has %u.\n", i,
                            meshPath.c_str(), index, unsigned{mesh.vertexCount});
                return false;
            }
            const MeshVertex& v = mesh.vertices[index];
            // The index was checked just above, so the vertex may be read. JSON has no way to
            // write NaN or infinity, and positions end up there as bounds.
            if (!finite(positionOf(v)) || !finite(normalOf(v)) || !std::isfinite(p.uv[k].u) ||
                !std::isfinite(p.uv[k].v)) {
                std::printf(
                    "Error: Polygon %zu of '%s' has a position, normal or texture coordinate "
                    "that is not finite.\n",
                    i, meshPath.c_str());
                return false;
            }
        }
    }
    return true;
}

// The casts to int cannot overflow: polygon and vertex counts are 16-bit, and four corners to a
// polygon give at most 262140 glTF vertices. The view is -1 when there is no block.
tinygltf::Value blockDescription(std::size_t polygons, std::size_t vertices, std::size_t primitives,
                                 std::size_t gltfVertices, std::size_t unused, std::size_t normals,
                                 int view) {
    tinygltf::Value::Object o;
    o["version"] = tinygltf::Value(kBlockVersion);
    o["polygons"] = tinygltf::Value(static_cast<int>(polygons));
    o["vertices"] = tinygltf::Value(static_cast<int>(vertices));
    o["primitives"] = tinygltf::Value(static_cast<int>(primitives));
    o["gltfVertices"] = tinygltf::Value(static_cast<int>(gltfVertices));
    o["unusedVertices"] = tinygltf::Value(static_cast<int>(unused));
    o["normals"] = tinygltf::Value(static_cast<int>(normals));
    o["bufferView"] = tinygltf::Value(view);
    tinygltf::Value::Object root;
    // Wrapped in an object under the key of its own, so that other members can stand beside it in
    // the file's extras.
    root[kExtrasKey] = tinygltf::Value(std::move(o));
    return tinygltf::Value(std::move(root));
}

// Fills an empty model from a mesh that passed checkPolygons. It works in passes: group the
// polygons, collect what glTF cannot hold, make vertices and triangles, size the buffer, write
// materials and primitives, and finally the block and the scene.
void buildModel(const InstanceMesh& mesh, GltfForm form, const std::vector<GltfSheetImage>& images,
                tinygltf::Model& model) {
    // Groups in order of first use; visible ones first, as the primitives of
    // the model's mesh, then the invisible ones, of the "invisible" mesh.
    std::vector<Group> groups;
    // From a key to its place in `groups`. These places hold until the partition below reorders
    // the groups, and the map is not used after that.
    std::map<std::tuple<int, int, bool, bool>, std::size_t> groupOf;
    for (std::size_t i = 0; i < mesh.polygonCount; ++i) {
        const MaterialKey key = materialKeyOf(mesh.polygons[i]);
        // The proposed place is the size before the push, which is where a new group then lands.
        // For a known key the proposal is dropped and the old place used.
        const auto [it, added] = groupOf.try_emplace(
            {static_cast<int>(key.kind), key.sheet, key.doubleSided, key.transparent},
            groups.size());
        if (added) groups.push_back(Group{key, {}, {}, {}, {}});
        groups[it->second].polygons.push_back(static_cast<std::uint32_t>(i));
    }
    // Puts groups into the order in which the scene walk of the import meets them: the visible
    // node's primitives, then the invisible node's. The primitive numbers in the records are given
    // afterwards, from this order.
    std::stable_partition(groups.begin(), groups.end(),
                          [](const Group& g) { return g.key.kind != Kind::Invisible; });

    // Normals that glTF cannot hold as they are.
    std::vector<char> used(mesh.vertexCount, 0);
    // Marks what the corners in use refer to. The spare index of a triangle does not count as a
    // use, so a vertex named just there goes into the block.
    for (std::size_t i = 0; i < mesh.polygonCount; ++i) {
        const MeshPolygon& p = mesh.polygons[i];
        for (int k = 0; k < p.cornerCount(); ++k) used[p.vertexIndex[k]] = 1;
    }
    std::vector<NormalRecord> normalRecords;
    std::vector<UnusedVertex> unusedVertices;
    for (std::size_t v = 0; v < mesh.vertexCount; ++v) {
        // An unused vertex is stored whole, so it needs no normal record. The two lists never name
        // the same vertex.
        if (!used[v]) {
            unusedVertices.push_back({static_cast<std::uint32_t>(v), mesh.vertices[v]});
        } else if (!isUnit(normalOf(mesh.vertices[v]))) {
            normalRecords.push_back({static_cast<std::uint32_t>(v), normalOf(mesh.vertices[v])});
        }
    }

    // A group's uses of one game vertex are a chain through `next`, its head
    // in `head` (valid for the group `headGroup` names): few uses each, so a
    // short walk finds a use again.
    constexpr std::uint32_t kNone = 0xFFFFFFFF;
    std::vector<std::uint32_t> head(mesh.vertexCount, kNone);
    // Lets a chain be reset when a group first touches a vertex. Clearing `head` for each group
    // would cost the whole vertex count every time.
    std::vector<std::uint32_t> headGroup(mesh.vertexCount, kNone);
    // Runs parallel to the current group's vertices: entry n links vertex n to an earlier use of
    // the same game vertex.
    std::vector<std::uint32_t> next;
    // In the model's polygon order, though filled group by group, because the import reads record
    // i as polygon i.
    std::vector<PolygonRecord> records(mesh.polygonCount);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        Group& group = groups[g];
        next.clear();
        // A quad makes two triangles and so six indices, the most a polygon takes.
        group.indices.reserve(group.polygons.size() * 6);
        const auto vertexOf = [&](const CornerUse& use) {
            if (headGroup[use.vertex] != g) {
                headGroup[use.vertex] = static_cast<std::uint32_t>(g);
                head[use.vertex] = kNone;
            }
            for (std::uint32_t at = head[use.vertex]; at != kNone; at = next[at])
                if (group.vertices[at] == use) return at;
            const auto at = static_cast<std::uint32_t>(group.vertices.size());
            // The vertex and its link are added together; were one missing, the positions in
            // `next` would no longer match those in the group.
            group.vertices.push_back(use);
            next.push_back(head[use.vertex]);
            head[use.vertex] = at;
            return at;
        };
        for (const std::uint32_t i : group.polygons) {
            const MeshPolygon& p = mesh.polygons[i];
            PolygonRecord& r = records[i];
            // Zeroed first, so the fields that a triangle or a quad leaves unset have fixed bytes
            // in the file.
            r = PolygonRecord{};
            r.flags = p.flags;
            r.texture = p.texture;
            r.extraValue = mesh.extraValue[i];
            r.surfaceType = mesh.surfaceType[i];
            // Fits 16 bits: there are no more groups than polygons.
            r.primitive = static_cast<std::uint16_t>(g);
            const int corners = p.cornerCount();
            for (int k = 0; k < corners; ++k) {
                // Corners that share game vertex, colour and texture coordinate get one glTF
                // vertex. A game vertex used with two colours gets two.
                r.corner[k] = vertexOf({p.vertexIndex[k], p.color[k], uvBitsOf(p.uv[k])});
            }
            // The game's fourth slot of a triangle has no meaning in the triangles written, but
            // its bytes are kept so the polygon comes back whole.
            if (corners == 3) {
                r.spareIndex = p.vertexIndex[3];
                r.spareColor = p.color[3];
                r.spareUv = p.uv[3];
            }
            if (corners == 4) {
                // Indices come in threes, so this is the number of the triangle about to be added,
                // counted within the primitive.
                const auto first = static_cast<std::uint32_t>(group.indices.size() / 3);
                std::vector<std::uint32_t>& runs = group.quadRuns;
                // The last run ends where its first triangle plus two per quad points. With runs
                // [0, 1] and first 2 the quad follows on and gives [0, 2]; a triangle and then a
                // quad at 5 add [5, 1], making [0, 2, 5, 1].
                if (!runs.empty() && runs[runs.size() - 2] + 2 * runs.back() == first) {
                    ++runs.back();
                } else {
                    runs.push_back(first);
                    runs.push_back(1);
                }
            }
            // A quad is split along the diagonal from corner 0 to corner 2. Both halves begin with
            // corner 0, which quadsOf needs to join them again.
            const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
            // Three corners give one pass, four give two.
            for (int t = 0; t < corners - 2; ++t) {
                int order[3] = {triangles[t][0], triangles[t][1], triangles[t][2]};
                const std::uint16_t gameCorners[3] = {
                    p.vertexIndex[order[0]], p.vertexIndex[order[1]], p.vertexIndex[order[2]]};
                // Swaps the last two corners, never the first: {0, 2, 3} becomes {0, 3, 2}. Each
                // half is judged by itself, so one half of a bent quad may be turned and the other
                // not.
                if (!facesItsNormals(mesh, gameCorners)) std::swap(order[1], order[2]);
                // Goes through the record's corners, which are already numbers of glTF vertices,
                // while the record itself keeps the unturned order.
                for (const int k : order) group.indices.push_back(r.corner[k]);
            }
        }
    }

    model.asset.version = "2.0";
    model.asset.generator = "zoexport";
    tinygltf::Buffer buffer;
    std::vector<unsigned char>& data = buffer.data;
    // The buffer's whole size, so that it is allocated once.
    std::size_t total = 0;
    // Also the length of the block's list of 16-bit game vertices, which is why it must be summed
    // before the block is sized.
    std::size_t gltfVertices = 0;
    if (form == GltfForm::Binary)
        for (const GltfSheetImage& image : images) total += padded4(image.png.size());
    for (const Group& group : groups) {
        const std::size_t n = group.vertices.size();
        gltfVertices += n;
        // Positions, normals, texture coordinates and colours have sizes that are multiples of
        // four, so just the indices need padding: three 16-bit ones take 6 bytes and count as 8.
        total += 2 * n * sizeof(Point) + n * sizeof(TexCoord) + n * 4 +
                 padded4(group.indices.size() * indexWidth(n));
    }
    // The same sum as `blockSize` further down. If a new part of the block were left out here, the
    // buffer could grow while pointers into it are in use.
    total += padded4(groups.size() * 4 + records.size() * kPolygonRecordSize + gltfVertices * 2) +
             unusedVertices.size() * sizeof(UnusedVertex) +
             normalRecords.size() * sizeof(NormalRecord);
    // More than speed: the four attribute pointers taken below stay good while later regions are
    // added, because the buffer then never has to move.
    data.reserve(total);
    platform::adviseFilledWhole(data.data(), total);

    // Materials, one per group, each sheet's picture once.
    std::map<int, int> textureOfSheet;
    for (const GltfSheetImage& image : images) {
        tinygltf::Image gltfImage;
        gltfImage.name = sheetName(image.sheet);
        // A .glb carries the picture in the buffer; a .gltf just names it, and saveGltf writes the
        // file beside it.
        if (form == GltfForm::Binary) {
            const std::size_t at = append(data, image.png.data(), image.png.size());
            gltfImage.bufferView = addView(model, at, image.png.size(), 0);
            gltfImage.mimeType = "image/png";
        } else {
            // Encoded in the reference alone. The picture file is opened under the plain name,
            // which is what a reader gets after decoding the URI.
            gltfImage.uri = uriOf(image.uri);
        }
        model.images.push_back(gltfImage);
        tinygltf::Texture texture;
        texture.source = static_cast<int>(model.images.size() - 1);
        texture.name = gltfImage.name;
        model.textures.push_back(texture);
        // From sheet to texture, so that several materials of one sheet, say one of them
        // transparent, share its picture.
        textureOfSheet[image.sheet] = static_cast<int>(model.textures.size() - 1);
    }

    tinygltf::Mesh visibleMesh;
    visibleMesh.name = "model";
    tinygltf::Mesh invisibleMesh;
    invisibleMesh.name = "invisible";
    std::vector<std::uint32_t> primitiveCounts;
    // One entry per glTF vertex, primitive after primitive. The import finds an entry by adding
    // the vertex counts of the primitives before it.
    std::vector<std::uint16_t> gameVertexOf;
    for (const Group& group : groups) {
        tinygltf::Material material;
        material.name = materialName(group.key);
        material.doubleSided = group.key.doubleSided;
        material.alphaMode = group.key.transparent ? "BLEND" : "OPAQUE";
        // glTF's default is fully metallic, which would show the sheets as dark metal. Not
        // metallic and fully rough comes closest to a plain painted surface.
        material.pbrMetallicRoughness.metallicFactor = 0;
        material.pbrMetallicRoughness.roughnessFactor = 1;
        if (group.key.kind == Kind::Sheet) {
            tinygltf::Value::Object extras;
            // The number survives even when a modeller renames the material: MaterialTable looks
            // here before it looks at the name.
            extras["sheet"] = tinygltf::Value(group.key.sheet);
            material.extras = tinygltf::Value(std::move(extras));
            const auto texture = textureOfSheet.find(group.key.sheet);
            if (texture != textureOfSheet.end())
                material.pbrMetallicRoughness.baseColorTexture.index = texture->second;
        }
        model.materials.push_back(material);

        const std::size_t n = group.vertices.size();
        // Written straight into the buffer, which has room for all of it.
        std::size_t positionAt, normalAt, uvAt, colorAt;
        // Taken as typed pointers for the arithmetic, but filled by memcpy, so no Point object is
        // assumed to exist in the byte buffer.
        auto* positions = reinterpret_cast<Point*>(region(data, n * sizeof(Point), positionAt));
        auto* normals = reinterpret_cast<Point*>(region(data, n * sizeof(Point), normalAt));
        unsigned char* uvs = region(data, n * sizeof(TexCoord), uvAt);
        unsigned char* colors = region(data, n * 4, colorAt);
        // Starting from the infinities lets the first vertex set both bounds. A group has at least
        // one polygon and therefore a vertex, so no infinity is left.
        std::vector<double> low(3, INFINITY);
        std::vector<double> high(3, -INFINITY);
        for (std::size_t v = 0; v < n; ++v) {
            const CornerUse& use = group.vertices[v];
            const MeshVertex& vertex = mesh.vertices[use.vertex];
            const Point position = turned(positionOf(vertex));
            const Point normal = normalOf(vertex);
            // A normal that is already unit is written as it is, apart from the turn. The turn
            // just flips signs and loses no bits, so the import gets the game's value back
            // exactly.
            const Point written = turned(isUnit(normal) ? normal : unitNormal(normal));
            std::memcpy(positions + v, &position, sizeof position);
            std::memcpy(normals + v, &written, sizeof written);
            std::memcpy(uvs + v * 8, &use.uvBits, 8);
            // ARGB word to the bytes R, G, B, A.
            const std::uint32_t c = use.color;
            // For example 0x80FF4020 becomes FF 40 20 80: red, green, blue, then the alpha from
            // the top byte.
            const unsigned char rgba[4] = {
                static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 24)};
            std::memcpy(colors + v * 4, rgba, 4);
            const float xyz[3] = {position.x, position.y, position.z};
            for (std::size_t a = 0; a < 3; ++a) {
                // Taken from the turned floats that were written, not from the game's, so the
                // bounds agree exactly with the data they describe.
                low[a] = std::min(low[a], double(xyz[a]));
                high[a] = std::max(high[a], double(xyz[a]));
            }
            gameVertexOf.push_back(use.vertex);
        }
        primitiveCounts.push_back(static_cast<std::uint32_t>(n));
        tinygltf::Primitive primitive;
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        // The material pushed for this same group, hence the last one.
        primitive.material = static_cast<int>(model.materials.size() - 1);
        // Which triangle pairs were quads, for a tool that keeps a
        // primitive's extras while it changes the rest of the file.
        if (!group.quadRuns.empty()) {
            // A flat list in which first triangle and quad count alternate; quadsOf reads it in
            // steps of two. importOwn does not need it, as the polygon records hold the quads.
            tinygltf::Value::Array runs;
            runs.reserve(group.quadRuns.size());
            for (const std::uint32_t value : group.quadRuns)
                runs.emplace_back(static_cast<int>(value));
            tinygltf::Value::Object extras;
            extras["quads"] = tinygltf::Value(std::move(runs));
            primitive.extras = tinygltf::Value(std::move(extras));
        }
        const auto attribute = [&](std::size_t at, std::size_t size, int componentType, int type,
                                   bool normalized) {
            // A view per attribute, all with the same count n, since a glTF primitive demands
            // equal counts from its attributes.
            const int view = addView(model, at, size, TINYGLTF_TARGET_ARRAY_BUFFER);
            return addAccessor(model, view, componentType, type, n, normalized);
        };
        const int position = attribute(positionAt, n * sizeof(Point), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                       TINYGLTF_TYPE_VEC3, false);
        // Set by number after adding, because glTF requires bounds on positions and no other
        // attribute here has them.
        model.accessors[static_cast<std::size_t>(position)].minValues = low;
        model.accessors[static_cast<std::size_t>(position)].maxValues = high;
        primitive.attributes["POSITION"] = position;
        primitive.attributes["NORMAL"] = attribute(
            normalAt, n * sizeof(Point), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, false);
        primitive.attributes["TEXCOORD_0"] = attribute(
            uvAt, n * sizeof(TexCoord), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, false);
        // Normalised, so a reader sees byte 255 as 1.0. readColor undoes exactly this.
        primitive.attributes["COLOR_0"] = attribute(
            colorAt, n * 4, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_VEC4, true);
        // Goes by the number of vertices, not of indices: the largest index is n - 1, so 65535
        // vertices still fit two bytes and 65536 need four.
        const std::size_t width = indexWidth(n);
        const std::size_t indexBytes = group.indices.size() * width;
        std::size_t at;
        unsigned char* indices = region(data, indexBytes, at);
        for (std::size_t i = 0; i < group.indices.size(); ++i) {
            if (width == 2) {
                // Loses nothing, as this width was chosen because each index is below 65535.
                const auto narrow = static_cast<std::uint16_t>(group.indices[i]);
                std::memcpy(indices + 2 * i, &narrow, 2);
            } else {
                std::memcpy(indices + 4 * i, &group.indices[i], 4);
            }
        }
        const int indexType = width == 2 ? TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT
                                         : TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
        const int view = addView(model, at, indexBytes, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        primitive.indices =
            addAccessor(model, view, indexType, TINYGLTF_TYPE_SCALAR, group.indices.size());
        (group.key.kind == Kind::Invisible ? invisibleMesh : visibleMesh)
            .primitives.push_back(primitive);
    }

    // The block: counts, polygon records, game vertex per glTF vertex, unused
    // vertices, normals.
    const std::size_t blockSize =
        padded4(primitiveCounts.size() * 4 + records.size() * kPolygonRecordSize +
                gameVertexOf.size() * 2) +
        unusedVertices.size() * sizeof(UnusedVertex) + normalRecords.size() * sizeof(NormalRecord);
    // Stays -1 for a model with no polygons and no vertices. findBlock accepts a negative view
    // when the counts also come to zero bytes.
    int blockView = -1;
    if (blockSize != 0) {
        std::size_t at;
        unsigned char* block = region(data, blockSize, at);
        // Writes at a moving position. The size test keeps the null pointer of an empty list away
        // from memcpy.
        const auto put = [&block](const void* bytes, std::size_t size) {
            if (size != 0) std::memcpy(block, bytes, size);
            block += size;
        };
        put(primitiveCounts.data(), primitiveCounts.size() * 4);
        put(records.data(), records.size() * kPolygonRecordSize);
        put(gameVertexOf.data(), gameVertexOf.size() * 2);
        // Skips the padding after the 16-bit list, so the records that follow start at a multiple
        // of four. One primitive, one polygon and three glTF vertices take 4 + 44 + 6 = 54 bytes,
        // so the unused vertices start at 56.
        block = data.data() + at +
                padded4(primitiveCounts.size() * 4 + records.size() * kPolygonRecordSize +
                        gameVertexOf.size() * 2);
        put(unusedVertices.data(), unusedVertices.size() * sizeof(UnusedVertex));
        put(normalRecords.data(), normalRecords.size() * sizeof(NormalRecord));
        blockView = addView(model, at, blockSize, 0);
    }
    model.extras =
        blockDescription(mesh.polygonCount, mesh.vertexCount, groups.size(), gameVertexOf.size(),
                         unusedVertices.size(), normalRecords.size(), blockView);

    tinygltf::Scene scene;
    // The model's node is there even when nothing of it is visible: readers
    // expect a scene with a node.
    for (tinygltf::Mesh* m : {&visibleMesh, &invisibleMesh}) {
        // Just the invisible node may be left out. If both are present the visible one comes
        // first, which gives the primitive order the records were numbered in.
        if (m->primitives.empty() && m == &invisibleMesh) continue;
        tinygltf::Node node;
        // Read before the mesh is moved away below. The name "invisible" is what the scene walk
        // recognises such polygons by when the block is of no use.
        node.name = m->name;
        if (!m->primitives.empty()) {
            model.meshes.push_back(std::move(*m));
            node.mesh = static_cast<int>(model.meshes.size() - 1);
        }
        model.nodes.push_back(node);
        scene.nodes.push_back(static_cast<int>(model.nodes.size() - 1));
    }
    model.scenes.push_back(scene);
    model.defaultScene = 0;
    // With nothing stored the model gets no buffer at all, and saveGltf tests for that before it
    // takes the bytes out.
    if (!data.empty()) {
        // Ends the buffer at a multiple of four, the alignment that the chunks of a .glb have.
        data.resize(padded4(data.size()));
        model.buffers.push_back(std::move(buffer));
    }
}

// Serialises `model` in `form` to `stream`.
void writeModel(const tinygltf::Model& model, GltfForm form, std::ostream& stream) {
    tinygltf::TinyGLTF writer;
    // The two flags ask for indented JSON and for the binary container; exactly the one that
    // matches the form is set, and neither for a form of None.
    writer.WriteGltfSceneToStream(&model, stream, form == GltfForm::Text, form == GltfForm::Binary);
}

// A stream buffer that hands every byte to a safe save; its failures are the
// save's, reported by its commit.
class SafeFileBuffer : public std::streambuf {
public:
    // Keeps a reference, so the file must outlive both this buffer and the stream on top of it.
    explicit SafeFileBuffer(SafeFile& file) : file_(file) {}

protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        file_.write(data, static_cast<std::size_t>(size));
        // Claims the full size in any case. A short count would put the stream into a failed state
        // and the writer's later output would be dropped.
        return size;
    }
    // No buffer area is ever set, so each single character put to the stream arrives here. An
    // end-of-file value is a request to flush: nothing is written, and a value that means success
    // is returned.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        file_.write(&byte, 1);
        return c;
    }

private:
    SafeFile& file_;
};

// ---------------------------------------------------------------------------
// Import.

// Reports a problem of the file once, naming it.
bool refuse(const std::string& path, const std::string& cause) {
    // The cause goes on from the words "File 'name'", so it must read as the rest of that
    // sentence. The result is always false, which lets callers write `return refuse(...)`.
    std::printf("Error: File '%s' %s.\n", path.c_str(), cause.c_str());
    return false;
}

// A view of one accessor's elements in a buffer, checked to lie inside it.
struct Elements {
    // Points into a buffer of the tinygltf model, or at kZeros, with the offsets of view and
    // accessor already added. It owns nothing, so the model must stay alive and unchanged.
    const unsigned char* data = nullptr;
    // Bytes from one element to the next. It is 0 for an accessor without data, so each element
    // then reads the same zeros.
    std::size_t stride = 0;
    std::size_t count = 0;
    int componentType = 0;
    int components = 0;
    bool normalized = false;

    // Does not check its arguments: the element must be below `count` and c below `components`.
    // viewAccessor has made sure that those bounds lie in the buffer.
    double component(std::size_t element, int c) const {
        const unsigned char* at =
            data + element * stride + static_cast<std::size_t>(c) * componentSize(componentType);
        switch (componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f;
                std::memcpy(&f, at, 4);
                return f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return normalized ? *at / 255.0 : *at;
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                const auto v = static_cast<signed char>(*at);
                // Signed values run from -128 to 127, so -128 would give about -1.008; the maximum
                // holds it at -1.
                return normalized ? std::max(v / 127.0, -1.0) : v;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t v;
                std::memcpy(&v, at, 2);
                return normalized ? v / 65535.0 : v;
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                std::int16_t v;
                std::memcpy(&v, at, 2);
                return normalized ? std::max(v / 32767.0, -1.0) : v;
            }
            // Reached by unsigned 32-bit integers alone, as viewAccessor refuses the other types.
            // The normalised flag plays no part for them.
            default: {
                std::uint32_t v;
                std::memcpy(&v, at, 4);
                return v;
            }
        }
    }
    // Floats are copied as stored. Other types go through component, so a normalised byte 51 gives
    // 0.2.
    float real(std::size_t element, int c) const {
        if (componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
            float f;
            std::memcpy(&f, data + element * stride + static_cast<std::size_t>(c) * 4, 4);
            return f;
        }
        return static_cast<float>(component(element, c));
    }
    // Going through double is harmless: it holds each 32-bit integer exactly.
    std::uint32_t index(std::size_t element) const {
        return static_cast<std::uint32_t>(component(element, 0));
    }

    static std::size_t componentSize(int type) {
        switch (type) {
            case TINYGLTF_COMPONENT_TYPE_BYTE:
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return 1;
            case TINYGLTF_COMPONENT_TYPE_SHORT:
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
                return 2;
            // Covers unsigned int and float. An unknown type would be taken for four bytes too,
            // which is why componentTypeKnown is asked before this.
            default:
                return 4;
        }
    }
};

// An accessor without a buffer view holds zeros: every element reads this.
const unsigned char kZeros[16] = {};

// The types that Elements::component can read. tinygltf also knows signed 32-bit integers and
// doubles; they are refused here, as component would read them wrongly.
bool componentTypeKnown(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
            return true;
        default:
            return false;
    }
}

// Checks accessor `index` against its buffer and gives its elements; the
// cause of a refusal in `why`.
bool viewAccessor(const tinygltf::Model& model, int index, Elements& out, std::string& why) {
    if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) {
        why = "refers to an accessor it does not have";
        return false;
    }
    const tinygltf::Accessor& accessor = model.accessors[static_cast<std::size_t>(index)];
    if (accessor.sparse.isSparse) {
        why = "holds a sparse accessor, which this program does not read";
        return false;
    }
    // Matrix types give more than four components (a 3 x 3 one gives 9) and unknown types a
    // negative number, so one range test refuses both.
    const int components =
        tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type));
    if (!componentTypeKnown(accessor.componentType) || components < 1 || components > 4) {
        why = "holds an accessor of an unknown type";
        return false;
    }
    out.componentType = accessor.componentType;
    out.components = components;
    out.normalized = accessor.normalized;
    out.count = accessor.count;
    const std::size_t elementSize =
        Elements::componentSize(accessor.componentType) * static_cast<std::size_t>(components);
    if (accessor.bufferView < 0) {
        // Four components of four bytes are the largest element let through, which is just what
        // the 16 bytes of kZeros cover.
        out.data = kZeros;
        out.stride = 0;
        return true;
    }
    if (static_cast<std::size_t>(accessor.bufferView) >= model.bufferViews.size()) {
        why = "refers to a buffer view it does not have";
        return false;
    }
    const tinygltf::BufferView& view =
        model.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size()) {
        why = "refers to a buffer it does not have";
        return false;
    }
    const std::vector<unsigned char>& bytes =
        model.buffers[static_cast<std::size_t>(view.buffer)].data;
    // A stride of 0 in a view means that elements follow each other without a gap.
    const std::size_t stride = view.byteStride != 0 ? view.byteStride : elementSize;
    // All in 64 bits with bounded factors, so nothing can wrap.
    const auto fits = [&]() {
        // The length is compared with what is left after the offset, instead of adding the two,
        // since a sum of numbers from the file could wrap.
        if (view.byteOffset > bytes.size() || view.byteLength > bytes.size() - view.byteOffset)
            return false;
        // An empty accessor reads nothing, but its offset must still lie in the view. It returns
        // here because `count - 1` below would wrap for 0.
        if (out.count == 0) return accessor.byteOffset <= view.byteLength;
        if (stride > view.byteLength || out.count > view.byteLength) return false;
        // The last element needs just its own size and not a full stride: three elements of 12
        // bytes at stride 16 end at 16 * 2 + 12 = 44, not 48.
        const std::uint64_t end = std::uint64_t{accessor.byteOffset} +
                                  std::uint64_t{stride} * (out.count - 1) + elementSize;
        return end <= view.byteLength;
    };
    // A stride smaller than the element would make neighbours overlap, so it is refused as well.
    if (stride < elementSize || !fits()) {
        why = "is truncated: an accessor reaches beyond its buffer";
        return false;
    }
    out.data = bytes.data() + view.byteOffset + accessor.byteOffset;
    out.stride = stride;
    return true;
}

// A column-major 4 x 4 transform.
using Matrix = std::array<double, 16>;
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The product applies b first and a second. placedPrimitives puts the parent on the left, so a
// child's own transform acts before its parent's.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (std::size_t c = 0; c < 4; ++c)
        for (std::size_t r = 0; r < 4; ++r) {
            double s = 0;
            for (std::size_t k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
            m[c * 4 + r] = s;
        }
    return m;
}

Matrix localTransform(const tinygltf::Node& node) {
    // A node with a full matrix uses it alone; translation, rotation and scale are then not looked
    // at.
    if (node.matrix.size() == 16) {
        Matrix m;
        std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
        return m;
    }
    Matrix t = kIdentity;
    if (node.translation.size() == 3) {
        // Column-major storage puts the fourth column, the translation, at 12 to 14.
        t[12] = node.translation[0];
        t[13] = node.translation[1];
        t[14] = node.translation[2];
    }
    Matrix r = kIdentity;
    if (node.rotation.size() == 4) {
        const double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2],
                     w = node.rotation[3];
        // The matrix of a unit quaternion x, y, z, w, column by column. The quaternion is used as
        // given and not brought to unit length. (0, 0, 0, 1) gives exactly the identity, so
        // isIdentity still holds for such a node.
        r = {1 - 2 * (y * y + z * z),
             2 * (x * y + z * w),
             2 * (x * z - y * w),
             0,
             2 * (x * y - z * w),
             1 - 2 * (x * x + z * z),
             2 * (y * z + x * w),
             0,
             2 * (x * z + y * w),
             2 * (y * z - x * w),
             1 - 2 * (x * x + y * y),
             0,
             0,
             0,
             0,
             1};
    }
    Matrix s = kIdentity;
    if (node.scale.size() == 3) {
        s[0] = node.scale[0];
        s[5] = node.scale[1];
        s[10] = node.scale[2];
    }
    // A point is scaled, then rotated, then moved. Another order would let the scale stretch the
    // translation.
    return multiply(t, multiply(r, s));
}

// A primitive reached from the scene, with the transform of its node.
struct PlacedPrimitive {
    // Points into the model's meshes, so the model must not change while the list is in use.
    const tinygltf::Primitive* primitive;
    Matrix transform;
    bool invisible;  // under a node named "invisible"
};

// Every mesh node of the default scene (else of the first, else every root
// node), in depth-first order. A node met a second time is not entered again.
std::vector<PlacedPrimitive> placedPrimitives(const tinygltf::Model& model, bool& anyMesh) {
    // `anyMesh` is set by a mesh without primitives too, so the caller can tell an empty mesh from
    // a scene that has none. The order of the result matters: importOwn matches it with the
    // block's primitive numbers.
    std::vector<int> roots;
    const int sceneIndex = model.defaultScene >= 0 ? model.defaultScene : 0;
    if (static_cast<std::size_t>(sceneIndex) < model.scenes.size()) {
        roots = model.scenes[static_cast<std::size_t>(sceneIndex)].nodes;
    } else if (model.scenes.empty()) {
        // Without scenes, the roots are the nodes that no node lists as its child. Child numbers
        // out of range are passed over here, and again in the walk.
        std::vector<char> isChild(model.nodes.size(), 0);
        for (const tinygltf::Node& node : model.nodes)
            for (const int child : node.children)
                if (child >= 0 && static_cast<std::size_t>(child) < model.nodes.size())
                    isChild[static_cast<std::size_t>(child)] = 1;
        for (std::size_t i = 0; i < model.nodes.size(); ++i)
            if (!isChild[i]) roots.push_back(static_cast<int>(i));
    }
    std::vector<PlacedPrimitive> placed;
    // Makes the walk end even when nodes name each other in a circle. A node reached by two ways
    // is placed once, under the parent that came first.
    std::vector<char> seen(model.nodes.size(), 0);
    struct Pending {
        int node;
        Matrix parent;
        bool invisible;
    };
    // A list instead of recursion, so the depth of a file's node tree cannot exhaust the call
    // stack.
    std::vector<Pending> stack;
    // Pushed backwards, because the last one pushed is taken first; the roots are thus visited in
    // the scene's order. The children below follow the same rule.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        stack.push_back({*it, kIdentity, false});
    anyMesh = false;
    while (!stack.empty()) {
        const Pending pending = stack.back();
        stack.pop_back();
        // A node number that does not exist is skipped without a message; the rest of the scene is
        // still read.
        if (pending.node < 0 || static_cast<std::size_t>(pending.node) >= model.nodes.size() ||
            seen[static_cast<std::size_t>(pending.node)])
            continue;
        seen[static_cast<std::size_t>(pending.node)] = 1;
        const tinygltf::Node& node = model.nodes[static_cast<std::size_t>(pending.node)];
        const Matrix transform = multiply(pending.parent, localTransform(node));
        // Passed down, so the children of a node named "invisible" are invisible as well, whatever
        // their own names.
        const bool invisible = pending.invisible || node.name == "invisible";
        if (node.mesh >= 0 && static_cast<std::size_t>(node.mesh) < model.meshes.size()) {
            anyMesh = true;
            for (const tinygltf::Primitive& primitive :
                 model.meshes[static_cast<std::size_t>(node.mesh)].primitives)
                placed.push_back({&primitive, transform, invisible});
        }
        for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
            stack.push_back({*child, transform, invisible});
    }
    return placed;
}

// A primitive's data, read and checked.
struct PrimitiveData {
    // The optional ones may be used just when their flag is set. Position is always there once
    // readPrimitive has succeeded.
    Elements position, normal, uv, color, indices;
    bool hasNormal = false, hasUv = false, hasColor = false, hasIndices = false;
    std::size_t vertexCount = 0;
    std::size_t triangleCount = 0;
};

// On success each corner index is below the vertex count and the attributes have matching lengths,
// so the importers can read elements without checks. On failure the cause has been printed.
bool readPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive,
                   const std::string& path, PrimitiveData& d) {
    if (primitive.mode != TINYGLTF_MODE_TRIANGLES) {
        return refuse(path, "holds primitives that are not triangles (mode " +
                                std::to_string(primitive.mode) + ")");
    }
    std::string why;
    const auto attribute = [&](const char* name, Elements& e, bool& has, int minComponents,
                               int maxComponents) {
        const auto it = primitive.attributes.find(name);
        has = it != primitive.attributes.end();
        // An absent attribute is no error. The caller decides what stands in for it, or, in
        // importOwn, that the block does not fit.
        if (!has) return true;
        if (!viewAccessor(model, it->second, e, why)) return refuse(path, why);
        if (e.components < minComponents || e.components > maxComponents ||
            e.count != d.vertexCount)
            return refuse(path, std::string("has a ") + name + " attribute of the wrong shape");
        return true;
    };
    // Read before the others, because the shared check compares with the vertex count that just
    // the positions can give.
    const auto positions = primitive.attributes.find("POSITION");
    if (positions == primitive.attributes.end())
        return refuse(path, "has a primitive without positions");
    if (!viewAccessor(model, positions->second, d.position, why)) return refuse(path, why);
    if (d.position.components != 3) return refuse(path, "has positions that are not 3-D");
    d.vertexCount = d.position.count;
    bool ignored;
    // Stops at the first attribute that fails, so no more than one message is printed for the
    // primitive.
    if (!attribute("POSITION", d.position, ignored, 3, 3) ||
        !attribute("NORMAL", d.normal, d.hasNormal, 3, 3) ||
        !attribute("TEXCOORD_0", d.uv, d.hasUv, 2, 2) ||
        !attribute("COLOR_0", d.color, d.hasColor, 3, 4))
        return false;
    if (primitive.indices >= 0) {
        d.hasIndices = true;
        if (!viewAccessor(model, primitive.indices, d.indices, why)) return refuse(path, why);
        if (d.indices.components != 1 ||
            (d.indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
             d.indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
             d.indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
            return refuse(path, "has indices of a wrong type");
        // One pass over the indices here lets cornerIndex and the arrays sized by vertex count be
        // used unchecked later.
        for (std::size_t i = 0; i < d.indices.count; ++i)
            if (d.indices.index(i) >= d.vertexCount)
                return refuse(path, "has an index beyond its vertices");
        if (d.indices.count % 3 != 0)
            return refuse(path, "has a triangle list with a partial triangle");
        d.triangleCount = d.indices.count / 3;
    } else {
        // Without indices the vertices themselves are the corners, three by three: seven vertices
        // would leave one over.
        if (d.vertexCount % 3 != 0)
            return refuse(path, "has a triangle list with a partial triangle");
        d.triangleCount = d.vertexCount / 3;
    }
    return true;
}

// The vertex at corner i of the triangle list; triangle t has the corners 3t, 3t + 1 and 3t + 2.
std::uint32_t cornerIndex(const PrimitiveData& d, std::size_t i) {
    return d.hasIndices ? d.indices.index(i) : static_cast<std::uint32_t>(i);
}

Point readPoint(const Elements& e, std::size_t i) {
    return {e.real(i, 0), e.real(i, 1), e.real(i, 2)};
}

TexCoord readUv(const PrimitiveData& d, std::size_t i) {
    // Without texture coordinates the corner gets (0, 0), which the game's polygon must store in
    // any case.
    if (!d.hasUv) return {0, 0};
    return {d.uv.real(i, 0), d.uv.real(i, 1)};
}

// RGBA components to the game's ARGB word; -1 (no colour) when one is not
// finite.
std::optional<std::uint32_t> readColor(const PrimitiveData& d, std::size_t i) {
    // A file without colours gives opaque white, which is a valid colour. The empty optional is
    // kept for a component that is not finite.
    if (!d.hasColor) return 0xFFFFFFFFu;
    // Alpha starts at 255, so a colour of three components comes out opaque.
    std::uint32_t byte[4] = {255, 255, 255, 255};
    for (int c = 0; c < d.color.components; ++c) {
        const double value = d.color.component(i, c);
        if (!std::isfinite(value)) return std::nullopt;
        // Held to 0 to 1 first, so values above 1 become 255 and do not spill into the next byte.
        // A byte read as value / 255 rounds back to itself, so exported colours return unchanged.
        byte[c] = static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
    }
    // The game's order, alpha in the top byte: the reverse of the R, G, B, A bytes that buildModel
    // writes.
    return byte[3] << 24 | byte[0] << 16 | byte[1] << 8 | byte[2];
}

// Leaves `out` alone when it returns false. Callers rely on the short circuit of their conditions
// and do not read the number then.
bool hasNumber(const tinygltf::Value& object, const char* key, long& out) {
    if (!object.IsObject() || !object.Has(key)) return false;
    const tinygltf::Value& v = object.Get(key);
    if (v.IsInt()) {
        out = v.Get<int>();
        return true;
    }
    // A tool may write 3 as 3.0, so a real number without a fraction is accepted.
    if (v.IsReal()) {
        const double d = v.Get<double>();
        // The negated range test also turns NaN away, and it comes before the cast because long
        // may have just 32 bits.
        if (!(d >= -2147483648.0 && d <= 2147483647.0) || d != std::floor(d)) return false;
        out = static_cast<long>(d);
        return true;
    }
    return false;
}

// The sheet a material's name gives: "sheet A" to "sheet Z", or "sheet" and a
// number, followed by nothing, a space or a '.' (as modellers add ".001").
std::optional<int> sheetOfName(const std::string& name) {
    // Six characters of prefix and at least one more, so name[6] exists.
    if (name.rfind("sheet ", 0) != 0 || name.size() < 7) return std::nullopt;
    const auto endsWord = [&](std::size_t at) {
        return at == name.size() || name[at] == ' ' || name[at] == '.';
    };
    const char c = name[6];
    // "sheet B.001" gives 1. In "sheet Bumper" the letter is followed by another one, so it is a
    // word and not a sheet.
    if (c >= 'A' && c <= 'Z' && endsWord(7)) return c - 'A';
    std::size_t at = 6;
    long value = 0;
    // Stops as soon as the value passes 32767, the most a 16-bit texture value holds. However many
    // digits follow, the number cannot overflow.
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && value <= 32767)
        value = value * 10 + (name[at++] - '0');
    // At least one digit is needed. "sheet 26 transparent" gives 26, while "sheet 99999" ends the
    // loop above the limit and is refused.
    if (at > 6 && value <= 32767 && endsWord(at)) return static_cast<int>(value);
    return std::nullopt;
}

// In the widths of the polygon's own fields, so they can be stored there as they are.
struct MaterialTraits {
    std::int16_t texture;
    std::uint16_t flags;
};

// Texture value and flags of the polygons of a material other tools made.
class MaterialTable {
public:
    explicit MaterialTable(const tinygltf::Model& model) : model_(model) {}

    // The sheet comes from the extras' number, else from the name, else from a number dealt out
    // here for a material with a texture. Without any of these the polygons are solid. As numbers
    // are dealt out on the first request, the order of calls affects the result.
    MaterialTraits traitsOf(int material) {
        if (material < 0 || static_cast<std::size_t>(material) >= model_.materials.size())
            return {MeshPolygon::kTextureSolid, 0};
        const tinygltf::Material& m = model_.materials[static_cast<std::size_t>(material)];
        MaterialTraits traits{MeshPolygon::kTextureSolid, 0};
        if (m.doubleSided) traits.flags |= MeshPolygon::kDoubleSided;
        // The game's polygon is either transparent or not, so a cut-out "MASK" material is treated
        // as opaque.
        if (m.alphaMode == "BLEND") traits.flags |= MeshPolygon::kTransparent;
        long sheet;
        // A number outside the 16-bit range is not an error; the name is tried next.
        if (hasNumber(m.extras, "sheet", sheet) && sheet >= 0 && sheet <= 32767) {
            traits.texture = static_cast<std::int16_t>(sheet);
        } else if (const auto named = sheetOfName(m.name)) {
            traits.texture = static_cast<std::int16_t>(*named);
        } else if (m.pbrMetallicRoughness.baseColorTexture.index >= 0) {
            // The same material gets the same number again. Two textured materials without a
            // number or a telling name become sheets 0 and 1, in the order they are first asked
            // for.
            const auto [it, added] = firstUse_.try_emplace(material, nextSheet_);
            if (added) ++nextSheet_;
            traits.texture = static_cast<std::int16_t>(std::min(it->second, 32767));
        }
        return traits;
    }

private:
    const tinygltf::Model& model_;
    // From material to the sheet number dealt out for it. Materials whose sheet came from extras
    // or name are not entered.
    std::map<int, int> firstUse_;
    int nextSheet_ = 0;
};

// Bits instead of floats, so that equality and hash agree: keys that compare equal have equal
// words and so the same hash.
struct VertexKey {
    std::array<std::uint32_t, 6> bits;
    bool operator==(const VertexKey&) const = default;
};
struct VertexKeyHash {
    std::size_t operator()(const VertexKey& k) const {
        std::uint64_t h = 0xCBF29CE484222325ull;
        for (const std::uint32_t b : k.bits) h = (h ^ b) * 0x100000001B3ull;
        // The multiplication carries differences upward alone, so the low bits would depend on
        // just the low bits of the input. The shift brings the high ones down, where tables look
        // first.
        return static_cast<std::size_t>(h ^ (h >> 31));
    }
};
std::uint32_t keyBits(float f) {
    // Needed because the turn makes -0 out of 0: without it two vertices at the same place could
    // differ in the sign bit and not be merged.
    if (f == 0) f = 0;  // -0 and 0 are one position
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

Point transformPoint(const Matrix& m, const Point& p) {
    // Computed in double and narrowed at the end. The caller tests the result again, since a large
    // scale can take a finite point out of float's range.
    return {static_cast<float>(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]),
            static_cast<float>(m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]),
            static_cast<float>(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14])};
}

// Normals follow the inverse transpose of the transform's 3 x 3 part: its
// cofactors, with the determinant's sign.
Vec3d transformNormal(const Matrix& m, const Vec3d& n) {
    const double a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6],
                 i = m[10];
    // Not divided by the determinant, as unitOf sets the length later; so a transform that
    // flattens an axis causes no division by zero. Scaling x by 2 gives cofactors 1, 2, 2, and (1,
    // 1, 0) becomes (1, 2, 0), upright on the stretched surface.
    const double c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
    const double c10 = c * h - b * i, c11 = a * i - c * g, c12 = b * g - a * h;
    const double c20 = b * f - c * e, c21 = c * d - a * f, c22 = a * e - b * d;
    const double det = a * c00 + b * c01 + c * c02;
    // A mirroring transform has a negative determinant, and its cofactors alone would point the
    // normal to the other side.
    const double sign = det < 0 ? -1 : 1;
    return {sign * (c00 * n.x + c10 * n.y + c20 * n.z), sign * (c01 * n.x + c11 * n.y + c21 * n.z),
            sign * (c02 * n.x + c12 * n.y + c22 * n.z)};
}

Point unitOf(const Vec3d& v, const Point& fallback) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Catches a zero normal, a NaN and an overflow; the caller says what stands in for the
    // direction that is missing.
    if (!(length > 1e-30) || !std::isfinite(length)) return fallback;
    return {static_cast<float>(v.x / length), static_cast<float>(v.y / length),
            static_cast<float>(v.z / length)};
}

constexpr const char* kNotFinite = "holds a number that is not finite";
// Completes the sentence that refuse starts, so the name of the things counted goes in as a
// plural.
std::string tooMany(const char* what) {
    return std::string("holds more than 65535 ") + what + "; a model holds at most 65535";
}

// A triangle of a primitive as part of a quad: the first of its two
// triangles (with the quad's corners), the second, or neither.
struct QuadCorners {
    static constexpr int kNone = 0, kFirst = 1, kSecond = 2;
    int role = kNone;
    // Filled just for the first triangle of a pair, as glTF vertex numbers in the order around the
    // quad.
    std::uint32_t corner[4] = {};
};

// The quads a primitive's extras name ("quads": runs of a first triangle and
// a number of triangle pairs), where each pair still shares the diagonal from
// the first corner: the two triangles (a, b, c) and (a, c, d), either of
// them turned, make the quad a, b, c, d again. A pair that no longer fits
// stays two triangles.
std::vector<QuadCorners> quadsOf(const tinygltf::Primitive& primitive, const PrimitiveData& d) {
    // One entry per triangle, at first with no role, so an early return leaves them as separate
    // triangles.
    std::vector<QuadCorners> quads(d.triangleCount);
    if (!primitive.extras.IsObject() || !primitive.extras.Has("quads")) return quads;
    const tinygltf::Value& runs = primitive.extras.Get("quads");
    if (!runs.IsArray()) return quads;
    // Refuses negative numbers, which would turn into huge ones when made unsigned.
    const auto number = [&runs](std::size_t i, std::size_t& out) {
        const tinygltf::Value& v = runs.Get(static_cast<int>(i));
        if (!v.IsInt() || v.Get<int>() < 0) return false;
        out = static_cast<std::size_t>(v.Get<int>());
        return true;
    };
    // Looks for a complete pair, so a lone number at the end of the list is left out.
    for (std::size_t r = 0; r + 1 < runs.ArrayLen(); r += 2) {
        std::size_t first, count;
        if (!number(r, first) || !number(r + 1, count)) continue;
        // Ends at the last full pair of triangles, whatever count the file claims, since a tool
        // may have removed triangles but kept the extras.
        for (std::size_t q = 0; q < count && first + 2 * q + 1 < d.triangleCount; ++q) {
            const std::size_t t = first + 2 * q;
            // When runs overlap, the pair claimed first stays, so no triangle belongs to two
            // quads.
            if (quads[t].role != QuadCorners::kNone || quads[t + 1].role != QuadCorners::kNone)
                continue;
            const std::uint32_t one[3] = {cornerIndex(d, 3 * t), cornerIndex(d, 3 * t + 1),
                                          cornerIndex(d, 3 * t + 2)};
            const std::uint32_t two[3] = {cornerIndex(d, 3 * t + 3), cornerIndex(d, 3 * t + 4),
                                          cornerIndex(d, 3 * t + 5)};
            // The second triangle holds the first corner, one of the other
            // two (the diagonal's end) and a corner of its own.
            const auto holds = [&two](std::uint32_t v) {
                return v == two[0] || v == two[1] || v == two[2];
            };
            // Export starts both halves with corner 0, so a pair with different first corners was
            // changed since. A triangle that repeats a corner has no clear diagonal.
            if (one[0] != two[0] || one[0] == one[1] || one[0] == one[2] || one[1] == one[2])
                continue;
            // Triangles (5, 6, 7) and (5, 7, 8) share 7, the second corner after the first: end 7,
            // side 6, own 8. Both turned, (5, 7, 6) and (5, 8, 7), 7 is found in the other place
            // and the same values result.
            const bool endIsSecond = holds(one[2]) && !holds(one[1]);
            const bool endIsFirst = holds(one[1]) && !holds(one[2]);
            // Sharing both corners would be the same triangle twice, sharing none two triangles
            // that just touch; neither makes a quad.
            if (!endIsSecond && !endIsFirst) continue;
            const std::uint32_t end = endIsSecond ? one[2] : one[1];
            const std::uint32_t side = endIsSecond ? one[1] : one[2];
            const std::uint32_t own = two[1] == end ? two[2] : two[1];
            // The second triangle must truly hold the diagonal's end and bring a corner that is
            // new, or the quad would have fewer than four different corners.
            if (own == one[0] || own == end || own == side || (two[1] != end && two[2] != end))
                continue;
            quads[t].role = QuadCorners::kFirst;
            // Around the quad: first corner, side, end of the diagonal, own corner. For the
            // numbers above that is 5, 6, 7, 8, even if the file had the halves turned.
            quads[t].corner[0] = one[0];
            quads[t].corner[1] = side;
            quads[t].corner[2] = end;
            quads[t].corner[3] = own;
            quads[t + 1].role = QuadCorners::kSecond;
        }
    }
    return quads;
}

// Import of glTF that other tools made: every triangle a polygon, vertices
// merged where position and normal are equal.
bool importForeign(const tinygltf::Model& model, const std::string& path, InstanceMesh& mesh) {
    bool anyMesh;
    const std::vector<PlacedPrimitive> placed = placedPrimitives(model, anyMesh);
    if (!anyMesh) return refuse(path, "holds no mesh");
    MaterialTable materials(model);
    std::vector<MeshPolygon> polygons;
    std::vector<MeshVertex> vertices;
    // Shared by all primitives, so a vertex on the seam between two materials becomes one game
    // vertex again.
    std::unordered_map<VertexKey, std::uint16_t, VertexKeyHash> known;
    for (const PlacedPrimitive& p : placed) {
        PrimitiveData d;
        if (!readPrimitive(model, *p.primitive, path, d)) return false;
        // Positions and normals in the game's space, one per glTF vertex.
        std::vector<Point> positions(d.vertexCount);
        std::vector<Point> normals(d.vertexCount);
        for (std::size_t v = 0; v < d.vertexCount; ++v) {
            const Point local = readPoint(d.position, v);
            if (!finite(local)) return refuse(path, kNotFinite);
            // The node's transform is worked into the point, since the game's mesh has no nodes.
            // The turn to the game's axes follows when the vertex is stored.
            positions[v] = transformPoint(p.transform, local);
            // Tested once more, because a finite point times a large matrix may exceed a float.
            if (!finite(positions[v])) return refuse(path, kNotFinite);
        }
        std::vector<Vec3d> sums;
        if (!d.hasNormal) {
            // Each vertex gets the sum of its triangles' area-weighted normals.
            sums.assign(d.vertexCount, Vec3d{0, 0, 0});
            for (std::size_t t = 0; t < d.triangleCount; ++t) {
                const std::uint32_t c[3] = {cornerIndex(d, 3 * t), cornerIndex(d, 3 * t + 1),
                                            cornerIndex(d, 3 * t + 2)};
                const Point& a = positions[c[0]];
                const Point& b = positions[c[1]];
                const Point& e = positions[c[2]];
                const Vec3d e1{double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
                const Vec3d e2{double(e.x) - a.x, double(e.y) - a.y, double(e.z) - a.z};
                // The length of this cross product is twice the triangle's area, which makes large
                // triangles weigh more in the sum without extra work.
                const Vec3d f{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                              e1.x * e2.y - e1.y * e2.x};
                // Summed per glTF vertex. Vertices that the file splits, at a texture seam for
                // instance, are not smoothed across.
                for (const std::uint32_t k : c) {
                    sums[k].x += f.x;
                    sums[k].y += f.y;
                    sums[k].z += f.z;
                }
            }
        }
        for (std::size_t v = 0; v < d.vertexCount; ++v) {
            Vec3d n;
            if (d.hasNormal) {
                const Point local = readPoint(d.normal, v);
                if (!finite(local)) return refuse(path, kNotFinite);
                n = transformNormal(p.transform, {local.x, local.y, local.z});
            } else {
                // Made from positions that are already transformed, so the node's matrix must not
                // be applied again.
                n = sums[v];
            }
            // A vertex without a usable normal points up in glTF's space; the turn makes that (0,
            // -1, 0), which is up in the game's y-down space too.
            normals[v] = unitOf(n, {0, 1, 0});
        }
        const MaterialTraits traits = materials.traitsOf(p.primitive->material);
        const std::vector<QuadCorners> quads = quadsOf(*p.primitive, d);
        // Remembers the game vertex of each glTF vertex within this primitive. Vertices that no
        // triangle uses stay at -1 and are never added to the model.
        std::vector<int> gameIndex(d.vertexCount, -1);
        for (std::size_t t = 0; t < d.triangleCount; ++t) {
            // The first triangle of the pair has already added all four corners.
            if (quads[t].role == QuadCorners::kSecond) continue;
            const bool quad = quads[t].role == QuadCorners::kFirst;
            MeshPolygon polygon{};
            polygon.flags =
                static_cast<std::uint16_t>(traits.flags | (quad ? MeshPolygon::kQuad : 0));
            // The node decides over the material: under "invisible" even a textured material gives
            // invisible polygons.
            polygon.texture = p.invisible ? MeshPolygon::kTextureInvisible : traits.texture;
            for (int k = 0; k < (quad ? 4 : 3); ++k) {
                const std::uint32_t v =
                    quad ? quads[t].corner[k] : cornerIndex(d, 3 * t + static_cast<std::size_t>(k));
                if (gameIndex[v] < 0) {
                    const Point position = turned(positions[v]);
                    const Point normal = turned(normals[v]);
                    // Keyed on the turned and narrowed values that will be stored. Colour and
                    // texture coordinate are left out, as the game keeps them per corner and not
                    // per vertex.
                    VertexKey key{{keyBits(position.x), keyBits(position.y), keyBits(position.z),
                                   keyBits(normal.x), keyBits(normal.y), keyBits(normal.z)}};
                    const auto [it, added] =
                        known.try_emplace(key, static_cast<std::uint16_t>(vertices.size()));
                    if (added) {
                        if (vertices.size() >= kMaxCount) return refuse(path, tooMany("vertices"));
                        vertices.emplace_back();
                        setVertex(vertices.back(), position, normal);
                    }
                    gameIndex[v] = it->second;
                }
                polygon.vertexIndex[k] = static_cast<std::uint16_t>(gameIndex[v]);
                const auto color = readColor(d, v);
                const TexCoord uv = readUv(d, v);
                // Checked per corner as it is read, so values of vertices that no triangle uses
                // cannot refuse the file.
                if (!color || !std::isfinite(uv.u) || !std::isfinite(uv.v))
                    return refuse(path, kNotFinite);
                polygon.color[k] = *color;
                polygon.uv[k] = uv;
            }
            if (polygons.size() >= kMaxCount) return refuse(path, tooMany("polygons"));
            polygons.push_back(polygon);
        }
    }
    // Both fit, as the loops refuse the file before either list exceeds 65535. allocate takes no
    // sizes, so the counts are set first.
    mesh.polygonCount = static_cast<std::uint16_t>(polygons.size());
    mesh.vertexCount = static_cast<std::uint16_t>(vertices.size());
    mesh.allocate();
    std::copy(polygons.begin(), polygons.end(), mesh.polygons.get());
    // glTF made by other tools says nothing about these two, so each polygon gets 0.
    std::fill_n(mesh.extraValue.get(), mesh.polygonCount, 0u);
    std::fill_n(mesh.surfaceType.get(), mesh.polygonCount, 0);
    std::copy(vertices.begin(), vertices.end(), mesh.vertices.get());
    return true;
}

// Compares exactly. A node without transform members gives exactly the identity, and the smallest
// shift made in a modeller counts as moved.
bool isIdentity(const tinygltf::Node& node) { return localTransform(node) == kIdentity; }

// The block our export wrote, read back; nullopt when the file has none or
// it no longer matches the file's meshes (a tool kept it but changed them).
struct Block {
    // The counts from the description, already checked against their ranges. `data` points into
    // the model's buffer and is null for a block of zero bytes.
    std::size_t polygons, vertices, primitives, gltfVertices, unused, normals;
    const unsigned char* data;
};

// Absent leads silently to the foreign import, Mismatch leads there with a warning, and Usable
// lets importOwn try, which can still find that the meshes do not fit.
enum class BlockState { Absent, Mismatch, Usable };

BlockState findBlock(const tinygltf::Model& model, Block& b) {
    if (!model.extras.IsObject() || !model.extras.Has(kExtrasKey)) return BlockState::Absent;
    const tinygltf::Value& o = model.extras.Get(kExtrasKey);
    long version, polygons, vertices, primitives, gltfVertices, unused, normals, view;
    // hasNumber fills its variable before the next test runs, and each must succeed, so none is
    // read unset below.
    if (!hasNumber(o, "version", version) || version != kBlockVersion ||
        !hasNumber(o, "polygons", polygons) || !hasNumber(o, "vertices", vertices) ||
        !hasNumber(o, "primitives", primitives) || !hasNumber(o, "gltfVertices", gltfVertices) ||
        !hasNumber(o, "unusedVertices", unused) || !hasNumber(o, "normals", normals) ||
        !hasNumber(o, "bufferView", view))
        return BlockState::Mismatch;
    const auto inRange = [](long v, long max) { return v >= 0 && v <= max; };
    // Ranges come before the casts, where a negative number would become huge, and keep the size
    // computed next small. Four glTF vertices per polygon are the most an export makes.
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
    // The formula by which buildModel sized the block; the two have to stay the same.
    const std::size_t size =
        padded4(b.primitives * 4 + b.polygons * kPolygonRecordSize + b.gltfVertices * 2) +
        b.unused * sizeof(UnusedVertex) + b.normals * sizeof(NormalRecord);
    if (view < 0) return size == 0 ? BlockState::Usable : BlockState::Mismatch;
    if (static_cast<std::size_t>(view) >= model.bufferViews.size()) return BlockState::Mismatch;
    const tinygltf::BufferView& v = model.bufferViews[static_cast<std::size_t>(view)];
    if (v.buffer < 0 || static_cast<std::size_t>(v.buffer) >= model.buffers.size())
        return BlockState::Mismatch;
    const std::vector<unsigned char>& bytes =
        model.buffers[static_cast<std::size_t>(v.buffer)].data;
    // An exact length is asked for, as a view that is longer or shorter was not written from these
    // counts.
    if (v.byteOffset > bytes.size() || v.byteLength > bytes.size() - v.byteOffset ||
        v.byteLength != size)
        return BlockState::Mismatch;
    b.data = bytes.data() + v.byteOffset;
    return BlockState::Usable;
}

template <typename T>
T recordAt(const unsigned char* data, std::size_t index) {
    // Copied out, because a view may start at an odd address after another tool has repacked the
    // buffer.
    T t;
    std::memcpy(&t, data + index * sizeof(T), sizeof(T));
    return t;
}

// Rebuilds the model our export wrote. Returns false with `refused` set when
// the file itself is at fault (already reported), false with it clear when
// the block does not match the meshes.
bool importOwn(const tinygltf::Model& model, const Block& b, const std::string& path,
               InstanceMesh& mesh, bool& refused) {
    // Clear until the file itself proves bad. decodeGltf uses the flag to choose between giving up
    // and trying the foreign import.
    refused = false;
    bool anyMesh;
    const std::vector<PlacedPrimitive> placed = placedPrimitives(model, anyMesh);
    // A primitive added, removed or split by a tool shows here first; the numbers in the records
    // would then mean something else.
    if (placed.size() != b.primitives) return false;
    for (const tinygltf::Node& node : model.nodes)
        if (!isIdentity(node)) return false;
    // The parts in the order buildModel put them; the padding sits between the 16-bit list and the
    // unused vertices.
    const unsigned char* counts = b.data;
    const unsigned char* records = counts + b.primitives * 4;
    const unsigned char* gameOf = records + b.polygons * kPolygonRecordSize;
    const unsigned char* unused =
        b.data + padded4(b.primitives * 4 + b.polygons * kPolygonRecordSize + b.gltfVertices * 2);
    const unsigned char* normals = unused + b.unused * sizeof(UnusedVertex);

    std::vector<PrimitiveData> data(b.primitives);
    // Where a primitive's vertices begin in the 16-bit list. With counts 4 and 3 the starts are 0
    // and 4, and vertex 2 of the second primitive is entry 6.
    std::vector<std::size_t> firstVertex(b.primitives);
    std::size_t total = 0;
    for (std::size_t i = 0; i < b.primitives; ++i) {
        if (!readPrimitive(model, *placed[i].primitive, path, data[i])) {
            // The foreign import would read the same primitive and fail the same way, so the
            // message already printed is final.
            refused = true;
            return false;
        }
        const auto expected = recordAt<std::uint32_t>(counts, i);
        // Export always writes these three attributes, so one that is missing means the file was
        // rewritten.
        if (!data[i].hasNormal || !data[i].hasUv || !data[i].hasColor ||
            data[i].vertexCount != expected)
            return false;
        firstVertex[i] = total;
        total += expected;
    }
    if (total != b.gltfVertices) return false;

    mesh.polygonCount = static_cast<std::uint16_t>(b.polygons);
    mesh.vertexCount = static_cast<std::uint16_t>(b.vertices);
    mesh.allocate();
    // Tracks which game vertices got a value from either source, the unused list or the glTF
    // vertices.
    std::vector<char> assigned(b.vertices, 0);
    for (std::size_t u = 0; u < b.unused; ++u) {
        const auto r = recordAt<UnusedVertex>(unused, u);
        if (r.index >= b.vertices) return false;
        mesh.vertices[r.index] = r.vertex;
        assigned[r.index] = 1;
    }
    for (std::size_t p = 0; p < b.primitives; ++p) {
        const PrimitiveData& d = data[p];
        for (std::size_t v = 0; v < d.vertexCount; ++v) {
            const auto game = recordAt<std::uint16_t>(gameOf, firstVertex[p] + v);
            if (game >= b.vertices) return false;
            const Point position = readPoint(d.position, v);
            const Point normal = readPoint(d.normal, v);
            if (!finite(position) || !finite(normal)) {
                refused = true;
                return refuse(path, kNotFinite);
            }
            // Positions and normals come from the file's attributes and not from the block, so an
            // edit that leaves the vertex counts alone is taken over. Several glTF vertices may
            // write the same game vertex; then the last one stands.
            setVertex(mesh.vertices[game], turned(position), turned(normal));
            assigned[game] = 1;
        }
    }
    // A game vertex that neither source set would be left with no defined content, so the block is
    // taken as not matching.
    if (std::find(assigned.begin(), assigned.end(), 0) != assigned.end()) return false;
    // Has to follow the loop over the glTF vertices, which would otherwise overwrite the game's
    // normals with the unit ones from the file.
    for (std::size_t n = 0; n < b.normals; ++n) {
        const auto r = recordAt<NormalRecord>(normals, n);
        if (r.index >= b.vertices) return false;
        std::memcpy(mesh.vertices[r.index].bytes + 12, &r.normal, sizeof r.normal);
    }
    // Counts the triangles that the records ask of each primitive, for the comparison at the end.
    std::vector<std::size_t> triangles(b.primitives, 0);
    for (std::size_t i = 0; i < b.polygons; ++i) {
        const auto r = recordAt<PolygonRecord>(records, i);
        if (r.primitive >= b.primitives) return false;
        const PrimitiveData& d = data[r.primitive];
        MeshPolygon& polygon = mesh.polygons[i];
        // Flags and texture go in first: cornerCount judges by the polygon's own fields, and the
        // loops below depend on its answer.
        polygon.flags = r.flags;
        polygon.texture = r.texture;
        const int corners = polygon.cornerCount();
        triangles[r.primitive] += static_cast<std::size_t>(corners - 2);
        for (int k = 0; k < corners; ++k) {
            const std::uint32_t v = r.corner[k];
            // Tested before it is used, both for the list of game vertices and for the attributes.
            if (v >= d.vertexCount) return false;
            polygon.vertexIndex[k] = recordAt<std::uint16_t>(gameOf, firstVertex[r.primitive] + v);
            const auto color = readColor(d, v);
            const TexCoord uv = readUv(d, v);
            if (!color || !std::isfinite(uv.u) || !std::isfinite(uv.v)) {
                refused = true;
                return refuse(path, kNotFinite);
            }
            polygon.color[k] = *color;
            polygon.uv[k] = uv;
        }
        // The fourth slot was never a corner in the file, so its three values come from the
        // record.
        if (corners == 3) {
            polygon.vertexIndex[3] = r.spareIndex;
            polygon.color[3] = r.spareColor;
            polygon.uv[3] = r.spareUv;
        }
        mesh.extraValue[i] = r.extraValue;
        mesh.surfaceType[i] = r.surfaceType;
    }
    // A tool that deleted or added triangles may leave the vertex counts as they were; this is
    // what notices it. Just the totals are compared, not which corners the triangles have.
    for (std::size_t p = 0; p < b.primitives; ++p)
        if (triangles[p] != data[p].triangleCount) return false;
    return true;
}

// tinygltf's messages span lines; a report is one.
std::string oneLine(std::string text) {
    // Line ends, blanks and full stops go from the end, since refuse adds a full stop itself. "a",
    // a line end, "b." and a line end become "a; b".
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += "; ";
        } else if (c != '\r') {
            out += c;
        }
    }
    return out.empty() ? std::string("it cannot be read") : out;
}

// Images are no part of a mesh: the loader keeps their references and never
// decodes them.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*) {
    // Reports success without filling in the image, so a missing or damaged picture does not stop
    // the mesh from loading.
    return true;
}

// Where the reader finds the files a .gltf names for its buffers: by a
// relative URI (which the reader has percent-decoded) beside the .gltf, or
// by a file: URI; no other scheme, and not in the current folder as the
// reader's own lookup would. Every failure is reported here, once, and the
// load then fails.
struct BufferFiles {
    std::string gltf;        // the .gltf, for messages
    std::string folder;      // its folder, with the separator; empty for none
    // Shared by all buffers of one load and lowered by each file read, so many small files are
    // limited as well as one large one.
    std::size_t budget = 0;  // bytes the buffers may still take
    // Once set, the callbacks fail at once and print nothing more, and decodeGltf leaves out its
    // own message.
    bool reported = false;
};

// The scheme of an absolute URI ("http" of "http://..."), empty for a
// relative one. One letter before the ':' is a drive ("C:/car.bin"), not a
// scheme.
std::string schemeOf(const std::string& uri) {
    const std::size_t colon = uri.find(':');
    // A colon at position 1 is a drive's, as in "C:/car.bin"; at position 0 there is no name
    // before it.
    if (colon == std::string::npos || colon < 2) return {};
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!letter(uri[0])) return {};
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = uri[i];
        // A character that no scheme may hold makes the text a relative name: in "my car:1.bin"
        // the blank does so.
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
    }
    return uri.substr(0, colon);
}

// The path of a file: URI (file:/path, file:///path, file://localhost/path;
// a drive comes after the root's slash, file:///C:/car.bin); empty for one of
// another host.
std::string pathOfFileUri(const std::string& uri) {
    std::string path = uri.substr(5);
    if (path.rfind("//", 0) == 0) {
        const std::size_t slash = path.find('/', 2);
        if (slash == std::string::npos) return {};
        const std::string host = path.substr(2, slash - 2);
        if (!host.empty() && !equalIgnoringCase(host, "localhost")) return {};
        path.erase(0, slash);
    }
    // A file: URI without a root, such as "file:car.bin", names no definite place and gives the
    // empty path.
    if (path.empty() || path[0] != '/') return {};
    if (path.size() > 2 && path[2] == ':') path.erase(0, 1);
    return path;
}

std::string expandBufferPath(const std::string& uri, void* user) {
    BufferFiles& files = *static_cast<BufferFiles*>(user);
    // An empty result is how this callback refuses: bufferFileExists then answers no, and the load
    // fails.
    if (files.reported || uri.empty()) return {};
    const std::string scheme = schemeOf(uri);
    if (scheme.empty()) {
        // Absolute names are used as they are. A name like "C:car.bin" has no slash after the
        // drive and so does not count as absolute.
        const bool absolute =
            uri[0] == '/' || uri[0] == '\\' ||
            (uri.size() > 2 && uri[1] == ':' && (uri[2] == '/' || uri[2] == '\\'));
        return absolute ? uri : files.folder + uri;
    }
    if (equalIgnoringCase(scheme, "file")) {
        std::string path = pathOfFileUri(uri);
        if (!path.empty()) return path;
    }
    std::printf("Error: File '%s' names the buffer '%s', which is no file it can read.\n",
                files.gltf.c_str(), uri.c_str());
    // Reached for other schemes and for file: URIs of another host. The message is out, so the
    // flag silences the ones that would follow.
    files.reported = true;
    return {};
}

// Does not touch the disk. Saying yes makes the reader go on to readBufferFile, which can give the
// system's reason when the file will not open.
bool bufferFileExists(const std::string& path, void*) { return !path.empty(); }

bool readBufferFile(std::vector<unsigned char>* out, std::string*, const std::string& path,
                    void* user) {
    BufferFiles& files = *static_cast<BufferFiles*>(user);
    if (files.reported) return false;
    // Set ahead of the work and cleared just on success, so each way out in between leaves it set
    // after printing its own message.
    files.reported = true;
    const platform::FileHandle stream = platform::openForReading(path);
    if (!stream) {
        reportSystemError("Cant read file", path);
        return false;
    }
    const std::int64_t size = platform::remainingBytes(stream.get());
    if (size > static_cast<std::int64_t>(files.budget))
        return refuse(path, "is too large for a model's buffer");
    out->clear();
    // The size serves for an early refusal and to reserve memory. The loop reads to the real end,
    // even if the size was zero or negative.
    if (size > 0) out->reserve(static_cast<std::size_t>(size));
    unsigned char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, stream.get())) > 0) {
        // Compared by subtraction, which cannot go below zero: earlier rounds never let the
        // content exceed the budget.
        if (n > files.budget - out->size())
            return refuse(path, "is too large for a model's buffer");
        out->insert(out->end(), chunk, chunk + n);
    }
    // fread returns 0 at the end and on an error alike; without this test a half-read buffer would
    // pass as whole.
    if (std::ferror(stream.get())) {
        reportSystemError("Error while read", path);
        return false;
    }
    files.budget -= out->size();
    files.reported = false;
    return true;
}

bool refuseBufferWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
    // Completes the set of callbacks. Loading writes no files, so this one just answers that it
    // failed.
    return false;
}

}  // namespace

GltfForm gltfFormOf(const std::string& name) {
    if (hasExtension(name, "gltf")) return GltfForm::Text;
    if (hasExtension(name, "glb")) return GltfForm::Binary;
    // None also means "not a glTF name" to callers that use this as a test.
    return GltfForm::None;
}

std::string gltfImageName(const std::string& path, int sheet) {
    // For "dir/car.gltf" sheet 0 gives "car-sheet-A.png" and sheet 30 "car-sheet-30.png". The
    // folder is left out, because the name serves as a reference relative to the .gltf.
    return stemOf(path) + "-sheet-" + sheetName(sheet).substr(6) + ".png";
}

// Ascending and without repeats. Negative texture values name no sheet and are passed over.
std::vector<int> gltfSheetsUsed(const InstanceMesh& mesh) {
    std::vector<int> sheets;
    for (std::size_t i = 0; i < mesh.polygonCount; ++i)
        if (mesh.polygons[i].texture >= 0) sheets.push_back(mesh.polygons[i].texture);
    std::sort(sheets.begin(), sheets.end());
    sheets.erase(std::unique(sheets.begin(), sheets.end()), sheets.end());
    return sheets;
}

// The file as a string, without writing anything. In text form the buffer is embedded in the JSON,
// while pictures are just named and have to be stored by the caller.
bool encodeGltf(const InstanceMesh& mesh, const std::string& meshPath, GltfForm form,
                const std::vector<GltfSheetImage>& images, std::string& out) {
    if (!checkPolygons(mesh, meshPath)) return false;
    tinygltf::Model model;
    buildModel(mesh, form, images, model);
    std::ostringstream stream;
    writeModel(model, form, stream);
    // Moving the stream lets its string be taken over instead of copied.
    out = std::move(stream).str();
    return true;
}

// Tries the exact way back first and the general one after it. Until the file has been parsed the
// mesh is left untouched; after a failure beyond that point it is released.
bool decodeGltf(const std::string& bytes, const std::string& path, GltfForm form,
                InstanceMesh& mesh) {
    // The limit of 2 to the power of 30 also makes the casts to unsigned int below exact.
    if (bytes.size() > kLargestFile) return refuse(path, "is too large for a model");
    tinygltf::Model model;
    std::string error;
    std::string warning;
    tinygltf::TinyGLTF reader;
    reader.SetImageLoader(skipImage, nullptr);
    // The buffers share what the file itself leaves of the limit. The reader gets this object's
    // address, so it must live as long as the load.
    BufferFiles files{path, folderPrefix(path), kLargestFile - bytes.size()};
    reader.SetFsCallbacks(
        {bufferFileExists, expandBufferPath, readBufferFile, refuseBufferWrite, &files});
    bool read;
    try {
        // No folder for the reader: the callbacks look beside the file.
        if (form == GltfForm::Binary) {
            read = reader.LoadBinaryFromMemory(&model, &error, &warning,
                                               reinterpret_cast<const unsigned char*>(bytes.data()),
                                               static_cast<unsigned int>(bytes.size()), "");
        } else {
            read = reader.LoadASCIIFromString(&model, &error, &warning, bytes.data(),
                                              static_cast<unsigned int>(bytes.size()), "");
        }
    } catch (const std::exception& e) {
        // An exception from the parser is turned into the ordinary failure, so it is reported like
        // one and does not reach the caller.
        read = false;
        error = e.what();
    }
    // A buffer that could not be read has been reported by its callback; a second message would
    // repeat it in vaguer words.
    if (!read && files.reported) return false;
    if (!read) return refuse(path, "is no glTF model it can read: " + oneLine(error));

    Block block;
    const BlockState state = findBlock(model, block);
    if (state == BlockState::Usable) {
        bool refused;
        if (importOwn(model, block, path, mesh, refused)) return true;
        if (refused) {
            mesh.release();
            return false;
        }
    }
    // Reached with Usable too, when importOwn found that the meshes had changed without the file
    // being at fault.
    if (state != BlockState::Absent) {
        std::printf(
            "Warning: The zoexport data in '%s' does not match its meshes; it is read as a "
            "model of another tool.\n",
            path.c_str());
    }
    // importOwn may have allocated and partly filled the mesh before it gave up, so the next
    // attempt starts from an empty one.
    mesh.release();
    if (importForeign(model, path, mesh)) return true;
    mesh.release();
    return false;
}

bool loadGltf(const std::string& path, InstanceMesh& mesh) {
    const platform::FileHandle stream = platform::openForReading(path);
    if (!stream) {
        reportSystemError("Cant read file", path);
        return false;
    }
    const std::int64_t size = platform::remainingBytes(stream.get());
    // Refuses a huge file before reading any of it. The test in the loop is still needed for a
    // size that is unknown or grows meanwhile.
    if (size > static_cast<std::int64_t>(kLargestFile))
        return refuse(path, "is too large for a model");
    std::string bytes;
    if (size > 0) bytes.reserve(static_cast<std::size_t>(size));
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, stream.get())) > 0) {
        bytes.append(chunk, n);
        if (bytes.size() > kLargestFile) return refuse(path, "is too large for a model");
    }
    if (std::ferror(stream.get())) {
        reportSystemError("Error while read", path);
        return false;
    }
    // A name with another extension gives the form None, which decodeGltf reads as text.
    return decodeGltf(bytes, path, gltfFormOf(path), mesh);
}

bool saveGltf(const InstanceMesh& mesh, const std::string& meshPath, const std::string& path,
              const std::vector<GltfSheetImage>& images) {
    const GltfForm form = gltfFormOf(path);
    // Before any file is opened, so a mesh that cannot be exported leaves the disk as it was.
    if (!checkPolygons(mesh, meshPath)) return false;
    tinygltf::Model model;
    buildModel(mesh, form, images, model);
    // One transaction for the file and those beside it: all or none.
    SafeFileGroup group;
    SafeFile* file = group.open(path);
    if (!file) return false;
    if (form == GltfForm::Binary) {
        // Straight into the file: no copy of a model of megabytes in memory.
        SafeFileBuffer buffer(*file);
        // Used up within this block: the stream and its buffer refer to the file, and commit
        // follows once the writer has finished. The pictures are in the binary already, so no file
        // is written beside it.
        std::ostream stream(&buffer);
        writeModel(model, form, stream);
        return group.commit();
    }

    // A .gltf's buffer goes into <stem>.bin beside it, as it is: the writer
    // would embed it as a data URI, a third larger and slow to encode and to
    // read back. So the JSON is written without the buffer's bytes and then
    // given the file's URI and length.
    std::vector<unsigned char> data;
    // Takes the bytes out of the model without a copy, so the writer finds an empty buffer and has
    // nothing to embed.
    if (!model.buffers.empty()) data.swap(model.buffers[0].data);
    std::ostringstream text;
    writeModel(model, form, text);
    std::string json = std::move(text).str();
    const std::string binName = stemOf(path) + ".bin";
    if (!data.empty()) {
        nlohmann::json document = nlohmann::json::parse(json);
        // buildModel makes a single buffer, so entry 0 is the one the views refer to.
        nlohmann::json& buffer = document["buffers"][0];
        // The reference is encoded, but the file is opened under the plain name below: "my
        // car.bin" is written and "my%20car.bin" stands in the JSON.
        buffer["uri"] = uriOf(binName);
        buffer["byteLength"] = data.size();
        // As the writer lays it out: two spaces, and a newline at the end.
        json = document.dump(2) + "\n";
    }
    file->write(json.data(), json.size());
    const std::string folder = folderPrefix(path);
    if (!data.empty()) {
        SafeFile* bin = group.open(folder + binName);
        if (!bin) return false;
        bin->write(data.data(), data.size());
    }
    for (const GltfSheetImage& image : images) {
        // The same name that buildModel encoded into the image's URI, here unencoded and with the
        // folder in front.
        SafeFile* picture = group.open(folder + image.uri);
        if (!picture) return false;
        picture->write(image.png.data(), image.png.size());
    }
    // Nothing is committed before this, so an early return above leaves out the whole set and not
    // just the file that failed.
    return group.commit();
}

}  // namespace zo
