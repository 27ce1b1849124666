// The game's mesh models ("instances") in memory, and their two file forms:
// the game's .prm and the suite's intermediate .i-p, which adds a zero header
// and two 32-bit values behind every polygon.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "zo/file_array.h"
#include "zo/file_kind.h"
#include "zo/vec3.h"

namespace zo {

// Which of the two file forms of a mesh an operation uses.
enum class MeshForm {
    Prm = 0,           // the game's own .prm layout
    Intermediate = 1,  // the suite's .i-p layout
    Unspecified = 2,   // load: choose by extension; save: write both forms
};

// The kind of file a form's files are (Unknown for Unspecified), and back
// (Unspecified for a kind that is no mesh).
constexpr FileKind fileKindOfForm(MeshForm form) {
    switch (form) {
        case MeshForm::Prm:
            return FileKind::Prm;
        case MeshForm::Intermediate:
            return FileKind::Intermediate;
        case MeshForm::Unspecified:
            break;
    }
    return FileKind::Unknown;
}
constexpr MeshForm meshFormOfKind(FileKind kind) {
    if (kind == FileKind::Prm) return MeshForm::Prm;
    if (kind == FileKind::Intermediate) return MeshForm::Intermediate;
    return MeshForm::Unspecified;
}

// The form a file named `name` is in, by its kind (zo/file_kind.h): Prm for
// ".prm", Intermediate for ".i-p", else Unspecified.
inline MeshForm meshFormOf(std::string_view name) { return meshFormOfKind(fileKindOf(name)); }

struct TexCoord {
    float u;  // across the sheet from its left edge, 0 to 1
    float v;  // down the sheet from its top edge, 0 to 1
};

// One polygon, laid out exactly as in both files.
struct MeshPolygon {
    static constexpr std::uint16_t kQuad = 0x0001;  // four corners, else three
    static constexpr std::uint16_t kDoubleSided = 0x0002;
    static constexpr std::uint16_t kTransparent = 0x0004;
    static constexpr std::uint16_t kEnvMappingOff = 0x0400;

    static constexpr std::int16_t kTextureSolid = -1;      // solid colour, no sheet
    static constexpr std::int16_t kTextureInvisible = -2;  // not drawn

    std::uint16_t flags;
    std::int16_t texture;  // sheet number from 0, or one of the values above
    std::uint16_t vertexIndex[4];
    std::uint32_t color[4];  // per corner: alpha 24-31, red 16-23, green 8-15, blue 0-7
    TexCoord uv[4];

    int cornerCount() const { return (flags & kQuad) ? 4 : 3; }
};

// One vertex, laid out exactly as in both files: where it is, and the
// direction its surface faces. Only the glTF conversion reads the two; every
// other program carries their bytes unchanged.
struct MeshVertex {
    Vec3 position;
    Vec3 normal;
};

inline constexpr std::size_t kPolygonSize = 60;
inline constexpr std::size_t kVertexSize = 24;
inline constexpr std::size_t kCountHeaderSize = 4;
inline constexpr std::size_t kIntermediateHeaderSize = 16;
inline constexpr std::size_t kIntermediatePolygonSize = kPolygonSize + 8;
static_assert(sizeof(TexCoord) == 8);
static_assert(sizeof(MeshPolygon) == kPolygonSize);
static_assert(sizeof(MeshVertex) == kVertexSize);
static_assert(offsetof(MeshVertex, position) == 0 && offsetof(MeshVertex, normal) == 12);
static_assert(std::is_trivially_copyable_v<MeshPolygon> &&
              std::is_trivially_copyable_v<MeshVertex>);

// One polygon as the .i-p form stores it: the polygon, then its two extra
// values. The .prm form stores the polygon alone.
struct IntermediatePolygon {
    MeshPolygon polygon;
    std::uint32_t extraValue;
    std::int32_t surfaceType;
};
static_assert(sizeof(IntermediatePolygon) == kIntermediatePolygonSize);
static_assert(offsetof(IntermediatePolygon, extraValue) == kPolygonSize &&
              offsetof(IntermediatePolygon, surfaceType) == kPolygonSize + 4);
static_assert(std::is_trivially_copyable_v<IntermediatePolygon>);

// Called once per polygon by InstanceMesh::forEachPolygon with the polygon,
// its extra value and its surface type (each changeable in place) and the
// whole vertex array. The programs' visitors are plain functions of this
// type, whose settings are program-wide values; forEachPolygon takes any
// callable of the same arguments as well, so a visit may carry what it
// applies or counts with it.
using PolygonVisitor = void (*)(MeshPolygon& polygon, std::uint32_t& extraValue,
                                std::int32_t& surfaceType, MeshVertex* vertices);

// What forEachPolygon can call: a PolygonVisitor, a lambda, a function object.
template <class Visitor>
concept PolygonVisit =
    std::invocable<Visitor&, MeshPolygon&, std::uint32_t&, std::int32_t&, MeshVertex*>;

class InstanceMesh {
public:
    InstanceMesh() = default;
    InstanceMesh(const InstanceMesh&) = delete;
    InstanceMesh& operator=(const InstanceMesh&) = delete;
    ~InstanceMesh() { release(); }

    // Replaces the arrays by new ones of the lengths the counts give; their
    // contents are not set.
    void allocate();
    // Frees the arrays; the counts stay.
    void release();
    // True when all four arrays are present, as after a successful load.
    bool isValid() const;

    // A model holds at most this many polygons, and as many vertices.
    static constexpr std::size_t kMaxPolygons = 65535;
    static constexpr std::size_t kMaxVertices = 65535;

    // Making and changing the size. Each replaces the arrays by new ones and
    // the counts by their lengths; on a refusal the message is printed and
    // the mesh is left as it was. The messages: "Error: A model holds at
    // most 65535 polygons; this one would hold <n>." (vertices likewise),
    // "Error: Polygon <n> is not in the model; it holds <count>." (vertices
    // likewise; numbers from 0), "Error: Vertex <v> is used by polygon <p>;
    // a vertex that polygons use is not removed.", "Error: Not enough memory
    // for a model of <p> polygons and <v> vertices.". A mesh without arrays
    // (new, or after a failed load) counts as one of no polygons and no
    // vertices. Vertex indices are taken as they are: a polygon may name a
    // vertex that is appended later (zocheck finds those that stay past the
    // last one).
    //
    // make: the mesh from nothing, with extra values and surface types 0.
    bool make(std::span<const MeshPolygon> polygons, std::span<const MeshVertex> vertices);
    // appendPolygons: behind the last one, with extra value and surface type
    // 0; appendVertices: behind the last one.
    bool appendPolygons(std::span<const MeshPolygon> polygons);
    bool appendVertices(std::span<const MeshVertex> vertices);
    // removePolygons: `count` polygons from polygon `first` on, with their
    // extra values and surface types.
    bool removePolygons(std::size_t first, std::size_t count);
    // removeVertices: `count` vertices from vertex `first` on. Refused when a
    // corner a polygon uses (three of a triangle, four of a quad) names one
    // of them; otherwise every vertex index past them is renumbered down by
    // `count`, so each polygon keeps its vertices. The unused fourth index of
    // a triangle is renumbered too when it lies past them, and kept as it is
    // when it names a removed vertex.
    bool removeVertices(std::size_t first, std::size_t count);

    // Reads `path` in `form`; Unspecified chooses the form by the extension.
    // On failure the message is printed, the arrays are released and false
    // returned; the counts keep what was read. The messages (through
    // zo/report.h): "Error: File '<path>' is no instance. (Neither *.prm nor
    // *.i-p)" for Unspecified and a name with neither extension; the system's
    // report for "Cant read file"; "File '<path>' is truncated or corrupt."
    // or the system's report for "Error while read '<path>'" (readBlock);
    // "Error: Not enough memory to load '<path>'."; and, for an .i-p file whose
    // 16-byte header is not all zero, the warning "Warning: Intermediate file
    // '<path>' has improper header. May be a corrupt file." before a load that
    // goes on.
    bool load(const std::string& path, MeshForm form);

    // As load, for a file found in a folder rather than named by the user (a
    // model a track places): only a regular file is read (links followed). A
    // folder, a device or a named pipe is refused unopened for reading, and a
    // pipe's writer never waited for: "Error: File '<path>' is a named pipe,
    // not a regular file." (a folder, a device, a socket).
    bool loadRegularFile(const std::string& path, MeshForm form);

    // Writes the mesh to `path` in `form`, through a transaction that leaves
    // an existing file intact on failure. Unspecified writes the .prm and then
    // the .i-p file next to `path` (the extension of `path` replaced). Needs a
    // loaded (or allocated and filled) mesh. False on failure, after the
    // system's report for "Cant write file '<path>'" (SafeFile).
    bool save(const std::string& path, MeshForm form) const;

    // Calls `visitor` for every polygon in stored order; no call for a mesh
    // without polygons.
    template <PolygonVisit Visitor>
    void forEachPolygon(Visitor&& visitor) {
        for (std::size_t i = 0; i < polygonCount; ++i) {
            visitor(polygons[i], extraValue[i], surfaceType[i], vertices.get());
        }
    }

    // The form the last successful load read, chosen by the caller or by the
    // name; Unspecified before one and after a failed one.
    MeshForm loadedForm = MeshForm::Unspecified;
    std::uint16_t polygonCount = 0;
    std::uint16_t vertexCount = 0;
    FileArray<MeshPolygon> polygons;
    FileArray<std::uint32_t> extraValue;  // stored only in .i-p; never interpreted
    FileArray<std::int32_t> surfaceType;  // stored only in .i-p
    FileArray<MeshVertex> vertices;

private:
    // The arrays for `polygons` polygons and `vertices` vertices, the first
    // `keptPolygons` and `keptVertices` of the old ones copied in front;
    // false, reported, without the memory.
    bool resized(std::size_t polygons, std::size_t vertices, std::size_t keptPolygons,
                 std::size_t keptVertices, InstanceMesh& into) const;
    void adopt(InstanceMesh& from);
    bool loadFile(const std::string& path, MeshForm form, bool regularOnly);
    bool loadPolygons(std::FILE* stream, const std::string& path, MeshForm form);
    void writeTo(class SafeFile& file, MeshForm form) const;
};

}  // namespace zo
