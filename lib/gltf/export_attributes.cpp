/*
 * Turns polygon groups into glTF attributes in two passes that must agree. addPrimitive claims
 * regions in the layout and describes them with views and accessors; writePrimitive later fills
 * them in the same order: positions, normals, texture coordinates, colours, indices. Both take
 * positions and normals from the arrays writtenVertices makes once for the whole mesh, and both
 * let indexWidth choose the index size. Quad runs go a separate way: noteQuadRuns collects them,
 * markQuadRuns leaves a mark in the document for each list, and withQuadRuns replaces the marks in
 * the dumped text with the numbers.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "gltf/colors.h"
#include "gltf/export.h"

namespace zo {

namespace gltfparts {

namespace {

// A vertex's colour: four normalised 16-bit values.
constexpr std::size_t kColorBytes = 8;

// An accessor of `count` elements of `type` in a view of its own: `length`
// bytes from `offset` of the buffer. Only the colours' bytes stand for
// fractions of one (normalized); every other accessor keeps glTF's default.
int addAccessor(tinygltf::Model& model, std::size_t offset, std::size_t length, int target,
                int componentType, int type, std::size_t count, bool normalized = false) {
    tinygltf::Accessor accessor;
    accessor.bufferView = addView(model, offset, length, target);
    accessor.componentType = componentType;
    accessor.type = type;
    accessor.count = count;
    if (normalized) accessor.normalized = true;
    model.accessors.push_back(accessor);
    return static_cast<int>(model.accessors.size() - 1);
}

// The direction of a normal that is not of unit length, or any unit vector
// when it has none.
Point unitNormal(const Point& n) {
    // In doubles, so that large floats do not overflow when squared: 1e30 squared is 1e60, far
    // beyond a float's range.
    const double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
    // Written as a negated comparison so that a NaN length takes this branch too. Otherwise the
    // parts are divided by the length: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
    if (!(length > 1e-30) || !std::isfinite(length)) return {0, 0, 1};
    return {static_cast<float>(n.x / length), static_cast<float>(n.y / length),
            static_cast<float>(n.z / length)};
}

}  // namespace

int addView(tinygltf::Model& model, std::size_t offset, std::size_t length, int target) {
    tinygltf::BufferView view;
    // buildModel adds this buffer only after all views are made, so the index names a buffer that
    // may not be in the model yet.
    view.buffer = 0;
    view.byteOffset = offset;
    view.byteLength = length;
    view.target = target;
    model.bufferViews.push_back(view);
    return static_cast<int>(model.bufferViews.size() - 1);
}

bool isUnit(const Point& n) {
    const double length2 = double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z;
    // The tolerance is on the squared length, so about half as much on the length itself: 1.000004
    // squares to about 1.000008 and passes, 1.00001 to about 1.00002 and does not. A NaN fails the
    // comparison and counts as not unit.
    return std::fabs(length2 - 1.0) <= 1e-5;
}

std::size_t attributeBytes(const Group& group) {
    const std::size_t n = group.vertices.size();
    // A vertex takes 12 + 12 + 8 + 8 = 40 bytes. Only the indices can end off a multiple of four:
    // a lone triangle has 3 vertices and 3 two-byte indices, so 120 bytes and 6 padded to 8, 128
    // in all.
    return 2 * n * sizeof(Point) + n * sizeof(TexCoord) + n * kColorBytes +
           padded4(group.indices.size() * indexWidth(n));
}

WrittenVertices writtenVertices(const InstanceMesh& mesh) {
    WrittenVertices written;
    // Both arrays are indexed by game vertex, not by glTF vertex, so a vertex shared by many
    // corners or groups is converted once.
    written.positions.resize(mesh.vertexCount);
    written.normals.resize(mesh.vertexCount);
    for (std::size_t v = 0; v < mesh.vertexCount; ++v) {
        written.positions[v] = turned(positionOf(mesh.vertices[v]));
        const Point normal = normalOf(mesh.vertices[v]);
        written.normals[v] = turned(isUnit(normal) ? normal : unitNormal(normal));
    }
    return written;
}

tinygltf::Primitive addPrimitive(tinygltf::Model& model, const WrittenVertices& written,
                                 const Group& group, int material, BufferLayout& layout,
                                 BigVector<std::uint16_t>& gameVertexOf) {
    const std::size_t n = group.vertices.size();
    // The regions in the order writePrimitive writes them.
    const std::size_t positionAt = layout.add(n * sizeof(Point));
    const std::size_t normalAt = layout.add(n * sizeof(Point));
    const std::size_t uvAt = layout.add(n * sizeof(TexCoord));
    const std::size_t colorAt = layout.add(n * kColorBytes);
    // The exact length, without padding, as the view must state it. 65,535 vertices still get
    // two-byte indices, the highest being 65,534; one vertex more and they take four bytes.
    const std::size_t indexBytes = group.indices.size() * indexWidth(n);
    const std::size_t indexAt = layout.add(indexBytes);
    // The bounds in floats, then widened: the same values, as every float is
    // a double.
    float low[3] = {INFINITY, INFINITY, INFINITY};
    // Starting from the infinities, the first vertex replaces both bounds. A group must have at
    // least one vertex, or the infinities would end up in the accessor.
    float high[3] = {-INFINITY, -INFINITY, -INFINITY};
    const std::size_t first = gameVertexOf.size();
    gameVertexOf.resize(first + n);
    // Taken after the resize, which may move the storage. `first` is where this group's part
    // starts: after a group of 4 vertices, the next writes from entry 4.
    std::uint16_t* game = gameVertexOf.data() + first;
    for (const CornerUse& use : group.vertices) {
        const Point& position = written.positions[use.vertex];
        const float xyz[3] = {position.x, position.y, position.z};
        for (std::size_t a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], xyz[a]);
            high[a] = std::max(high[a], xyz[a]);
        }
        *game++ = use.vertex;
    }
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.material = material;
    const auto attribute = [&](std::size_t at, std::size_t size, int componentType, int type,
                               bool normalized) {
        return addAccessor(model, at, size, TINYGLTF_TARGET_ARRAY_BUFFER, componentType, type, n,
                           normalized);
    };
    const int position = attribute(positionAt, n * sizeof(Point), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                   TINYGLTF_TYPE_VEC3, false);
    // glTF demands these bounds for POSITION. The accessor is reached by its index, as a reference
    // kept across the calls below could dangle when the list grows.
    model.accessors[static_cast<std::size_t>(position)].minValues = {low[0], low[1], low[2]};
    model.accessors[static_cast<std::size_t>(position)].maxValues = {high[0], high[1], high[2]};
    primitive.attributes["POSITION"] = position;
    primitive.attributes["NORMAL"] = attribute(
        normalAt, n * sizeof(Point), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, false);
    primitive.attributes["TEXCOORD_0"] = attribute(
        uvAt, n * sizeof(TexCoord), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, false);
    primitive.attributes["COLOR_0"] = attribute(
        colorAt, n * kColorBytes, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC4, true);
    // Must follow the same test as writePrimitive, or a reader would take the index bytes at the
    // wrong width.
    const int indexType = indexWidth(n) == 2 ? TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT
                                             : TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    primitive.indices =
        addAccessor(model, indexAt, indexBytes, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER, indexType,
                    TINYGLTF_TYPE_SCALAR, group.indices.size());
    return primitive;
}

void noteQuadRuns(QuadRuns& quads, std::size_t mesh, std::size_t primitive, const Group& group) {
    // Keeps a pointer to the group's own list, so the group must outlive `quads` and not move. A
    // group without quads gets no entry, and so no extras.
    if (!group.quadRuns.empty()) quads.push_back({mesh, primitive, &group.quadRuns});
}

void putQuadRuns(nlohmann::json& document, const QuadRuns& quads) {
    for (const PrimitiveQuads& q : quads) {
        nlohmann::json runs = nlohmann::json::array();
        runs.get_ref<nlohmann::json::array_t&>().reserve(q.runs->size());
        for (const std::uint32_t value : *q.runs) runs.push_back(static_cast<int>(value));
        // Replaces whatever extras the primitive had. The inner braces hold a string and a value,
        // which nlohmann::json reads as one member of an object rather than as an array.
        document["meshes"][q.mesh]["primitives"][q.primitive]["extras"] =
            nlohmann::json{{"quads", std::move(runs)}};
    }
}

namespace {

// The mark of the runs of `quads`' entry `index` as a string value, and as
// the document's text has it: a character no name or URI of ours holds,
// escaped.
std::string runsMark(std::size_t index) { return "\x01quads " + std::to_string(index); }
std::string runsMarkText(std::size_t index) {
    // The quotes are part of what is searched for and replaced: the closing one keeps mark 1 from
    // matching the start of mark 10, and with both gone the array does not end up inside a string.
    return "\"\\u0001quads " + std::to_string(index) + "\"";
}

}  // namespace

void markQuadRuns(nlohmann::json& document, const QuadRuns& quads) {
    for (std::size_t i = 0; i < quads.size(); ++i) {
        const PrimitiveQuads& q = quads[i];
        // The mark carries the entry's place in `quads`, so withQuadRuns must be given the same
        // list in the same order.
        document["meshes"][q.mesh]["primitives"][q.primitive]["extras"] =
            nlohmann::json{{"quads", runsMark(i)}};
    }
}

std::string withQuadRuns(const std::string& text, const QuadRuns& quads, bool pretty) {
    std::vector<std::pair<std::size_t, std::size_t>> marks;  // where, and whose
    std::size_t runs = 0;
    for (std::size_t i = 0; i < quads.size(); ++i) {
        const std::size_t at = text.find(runsMarkText(i));
        // An entry whose mark is not in the text is passed over, and its runs are not written.
        if (at != std::string::npos) marks.emplace_back(at, i);
        runs += quads[i].runs->size();
    }
    // By position in the text, as the loop below copies forward from one mark to the next and
    // cannot go back.
    std::sort(marks.begin(), marks.end());
    std::string out;
    // Twelve characters a number is only an estimate for the room; a longer result makes the
    // string grow.
    out.reserve(text.size() + runs * 12);
    std::size_t from = 0;
    char digits[16];
    for (const auto& [at, i] : marks) {
        out.append(text, from, at - from);
        from = at + runsMarkText(i).size();
        // As the document's own array: compact, or each value on a line of
        // its own two spaces in from the member's, the bracket back at it.
        std::string inner, outer;
        if (pretty) {
            // Without a newline before the mark, rfind gives npos, and adding 1 wraps to 0, the
            // start of the text. For a primitive's extras in a document indented by two, the
            // member stands 12 spaces in, so the values get 14 and the closing bracket 12.
            const std::size_t line = text.rfind('\n', at) + 1;
            const std::size_t indent = text.find_first_not_of(' ', line) - line;
            outer.assign(1, '\n').append(indent, ' ');
            inner.assign(outer).append(2, ' ');
        }
        const std::vector<std::uint32_t>& values = *quads[i].runs;
        out += '[';
        for (std::size_t v = 0; v < values.size(); ++v) {
            if (v != 0) out += ',';
            out += inner;
            // Cast to int as putQuadRuns does, so both ways give the same digits. An int takes at
            // most 11 characters, which fits the 16; to_chars writes no terminator, so the end
            // pointer bounds the append.
            const auto end =
                std::to_chars(digits, digits + sizeof digits, static_cast<int>(values[v])).ptr;
            out.append(digits, end);
        }
        // An empty list stays "[]" even when pretty, as the dump writes it. In compact form
        // `inner` and `outer` are empty, and runs 0 and 2 give "[0,2]".
        if (!values.empty()) out += outer;
        out += ']';
    }
    // The text after the last mark, or the whole of it when no mark was found.
    out.append(text, from, std::string::npos);
    return out;
}

namespace {

// Puts `count` elements of `size` bytes (at most 16) into `out`, element `i`
// written by `put(i, at)`, in blocks of room taken at once.
template <typename Put>
void putEach(BufferWriter& out, std::size_t count, std::size_t size, Put put) {
    constexpr std::size_t kBlock = 2048;
    for (std::size_t first = 0; first < count; first += kBlock) {
        // The last block may be short: 5,000 elements go in blocks of 2,048, 2,048 and 904. With a
        // count of 0 no room is asked for.
        const std::size_t end = std::min(count, first + kBlock);
        unsigned char* at = out.room((end - first) * size);
        for (std::size_t i = first; i < end; ++i, at += size) put(i, at);
    }
}

}  // namespace

void writePrimitive(const WrittenVertices& written, const Group& group, BufferWriter& out) {
    const CornerUse* uses = group.vertices.data();
    const std::size_t n = group.vertices.size();
    // The writer is aligned before each region to meet the offsets the layout gave out. The values
    // are copied in the machine's own byte order, which has to be little-endian, as glTF's buffers
    // are.
    out.align();
    putEach(out, n, 12, [&](std::size_t i, unsigned char* at) {
        std::memcpy(at, &written.positions[uses[i].vertex], 12);
    });
    out.align();
    putEach(out, n, 12, [&](std::size_t i, unsigned char* at) {
        std::memcpy(at, &written.normals[uses[i].vertex], 12);
    });
    out.align();
    // The bits are those uvBitsOf took from the texture coordinate, so its two floats go out
    // unchanged.
    putEach(out, n, 8,
            [&](std::size_t i, unsigned char* at) { std::memcpy(at, &uses[i].uvBits, 8); });
    out.align();
    putEach(out, n, kColorBytes, [&](std::size_t i, unsigned char* at) {
        // ARGB word to the linear values of R, G, B, and A (gltf/colors.h).
        const std::uint32_t c = uses[i].color;
        // For 0xFF804020, red is 0x80, green 0x40, blue 0x20 and alpha 0xFF. Alpha has its own
        // conversion, and needs no mask as the shift leaves only its byte.
        const std::uint16_t rgba[4] = {shortOfColorByte(c >> 16 & 0xFF),
                                       shortOfColorByte(c >> 8 & 0xFF), shortOfColorByte(c & 0xFF),
                                       shortOfAlphaByte(c >> 24)};
        std::memcpy(at, rgba, kColorBytes);
    });
    out.align();
    if (indexWidth(n) == 2) {
        const std::uint32_t* indices = group.indices.data();
        putEach(out, group.indices.size(), 2, [&](std::size_t i, unsigned char* at) {
            // Loses nothing: the indices count the group's own vertices, and in this branch there
            // are at most 65,535 of them.
            const auto narrow = static_cast<std::uint16_t>(indices[i]);
            std::memcpy(at, &narrow, 2);
        });
    } else {
        // Four-byte indices already have the file's form, so they go out in one piece.
        out.put(group.indices.data(), group.indices.size() * 4);
    }
}

}  // namespace gltfparts

}  // namespace zo
