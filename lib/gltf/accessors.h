// The import's reading of accessors: each one checked against its buffer
// before a byte of it is read, and a primitive's attributes and indices
// gathered from them. Private to the glTF library.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "gltf/colors.h"
#include "gltf/common.h"

namespace zo {

namespace gltfparts {

// A view of one accessor's elements in a buffer, checked to lie inside it.
struct Elements {
    const unsigned char* data = nullptr;
    std::size_t stride = 0;
    std::size_t count = 0;
    int componentType = 0;
    int components = 0;
    bool normalized = false;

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
            default: {
                std::uint32_t v;
                std::memcpy(&v, at, 4);
                return v;
            }
        }
    }
    float real(std::size_t element, int c) const {
        if (componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
            float f;
            std::memcpy(&f, data + element * stride + static_cast<std::size_t>(c) * 4, 4);
            return f;
        }
        return static_cast<float>(component(element, c));
    }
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
            default:
                return 4;
        }
    }
};

// Checks accessor `index` against its buffer and gives its elements; the
// cause of a refusal in `why`.
bool viewAccessor(const tinygltf::Model& model, int index, Elements& out, std::string& why);

// A primitive's data, read and checked.
struct PrimitiveData {
    Elements position, normal, uv, color, indices;
    bool hasNormal = false, hasUv = false, hasColor = false, hasIndices = false;
    int mode = TINYGLTF_MODE_TRIANGLES;  // a list, a strip or a fan
    std::size_t vertexCount = 0;
    std::size_t triangleCount = 0;
};

// What one import has gathered, held against what a model can hold, so that
// its work is bounded by the result and not by what the file asks for: a
// file's nodes may place one large primitive any number of times. Every
// placement (and every copy of one) is admitted before its corners are read.
class GatherLimit {
public:
    explicit GatherLimit(const std::string& path) : path_(path) {}

    // Counts `copies` placements of a primitive of `triangles` triangles.
    // False, with the file refused, once the triangles gathered pass what
    // 65535 polygons can have.
    bool admit(std::size_t triangles, std::size_t copies = 1);

private:
    const std::string& path_;
    std::size_t triangles_ = 0;
};

// Reads and checks the attributes and indices of `primitive`, with the
// texture coordinates of set `uvSet` (TEXCOORD_0 for 0), a placement `limit`
// admits before its indices are read; false, with the file refused, when one
// is missing, misshapen or beyond its buffer, or when the limit is passed.
bool readPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive,
                   const std::string& path, GatherLimit& limit, PrimitiveData& d, int uvSet = 0);

// The vertex of corner `i % 3` of triangle `i / 3`, in glTF's order: a
// strip's odd triangles turned back, so that all face one way; a fan's
// around its first vertex.
inline std::uint32_t cornerIndex(const PrimitiveData& d, std::size_t i) {
    const std::size_t t = i / 3, k = i % 3;
    std::size_t at = i;
    if (d.mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
        static constexpr std::size_t kEven[3] = {0, 1, 2}, kOdd[3] = {1, 0, 2};
        at = t + (t % 2 == 0 ? kEven[k] : kOdd[k]);
    } else if (d.mode == TINYGLTF_MODE_TRIANGLE_FAN) {
        at = k == 2 ? 0 : t + 1 + k;
    }
    return d.hasIndices ? d.indices.index(at) : static_cast<std::uint32_t>(at);
}

inline Point readPoint(const Elements& e, std::size_t i) {
    return {e.real(i, 0), e.real(i, 1), e.real(i, 2)};
}

inline TexCoord readUv(const PrimitiveData& d, std::size_t i) {
    if (!d.hasUv) return {0, 0};
    return {d.uv.real(i, 0), d.uv.real(i, 1)};
}

// The export's own colours: four (or three) normalised 16-bit values, every
// one finite; the game's ARGB word of element `i`, the bytes by a table.
inline bool shortColors(const Elements& e) {
    return e.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT && e.normalized;
}
inline std::uint32_t readShortColor(const Elements& e, std::size_t i) {
    const unsigned char* at = e.data + i * e.stride;
    if (e.components == 4) {
        // The export's four, each looked up on its own: their loads overlap.
        std::uint16_t v[4];
        std::memcpy(v, at, sizeof v);
        return byteOfShortChannel(3, v[3]) << 24 | byteOfShortChannel(0, v[0]) << 16 |
               byteOfShortChannel(1, v[1]) << 8 | byteOfShortChannel(2, v[2]);
    }
    std::uint32_t byte[4] = {255, 255, 255, 255};
    for (int c = 0; c < e.components; ++c) {
        std::uint16_t v;
        std::memcpy(&v, at + 2 * c, 2);
        byte[c] = byteOfShortChannel(c, v);
    }
    return byte[3] << 24 | byte[0] << 16 | byte[1] << 8 | byte[2];
}

// RGBA components to the game's ARGB word (see gltf/colors.h); -1 (no
// colour) when one is not finite.
inline std::optional<std::uint32_t> readColor(const PrimitiveData& d, std::size_t i) {
    if (!d.hasColor) return 0xFFFFFFFFu;
    if (shortColors(d.color)) return readShortColor(d.color, i);
    std::uint32_t byte[4] = {255, 255, 255, 255};
    for (int c = 0; c < d.color.components; ++c) {
        const double value = d.color.component(i, c);
        if (!std::isfinite(value)) return std::nullopt;
        byte[c] = byteOfChannel(c, value);
    }
    return byte[3] << 24 | byte[0] << 16 | byte[1] << 8 | byte[2];
}

// Element `i` of an attribute of `count` floats each (a position, a normal,
// a texture coordinate as the export writes them), without the conversions
// of Elements::real: the floats themselves.
inline bool plainFloats(const Elements& e) {
    return e.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT;
}
inline Point readFloatPoint(const Elements& e, std::size_t i) {
    float xyz[3];
    std::memcpy(xyz, e.data + i * e.stride, sizeof xyz);
    return {xyz[0], xyz[1], xyz[2]};
}
inline TexCoord readFloatUv(const Elements& e, std::size_t i) {
    float uv[2];
    std::memcpy(uv, e.data + i * e.stride, sizeof uv);
    return {uv[0], uv[1]};
}

}  // namespace gltfparts

}  // namespace zo
