// Builds mesh files byte by byte, independently of the library, so that tests
// compare the library's output with an encoding written out by hand.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

inline void putU16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
inline void putU32(std::string& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}
inline void putF32(std::string& out, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    putU32(out, bits);
}
inline std::uint32_t getU32(const std::string& bytes, std::size_t offset) {
    std::uint32_t v = 0;
    for (std::size_t i = 4; i-- > 0;)
        v = (v << 8) | static_cast<unsigned char>(bytes.at(offset + i));
    return v;
}
inline std::uint16_t getU16(const std::string& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(offset)) |
                                      (static_cast<unsigned char>(bytes.at(offset + 1)) << 8));
}
inline float getF32(const std::string& bytes, std::size_t offset) {
    const std::uint32_t bits = getU32(bytes, offset);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// One polygon with the two values the intermediate form stores behind it.
struct PolygonSpec {
    std::uint16_t flags = 0;
    std::int16_t texture = 0;
    std::uint16_t vertexIndex[4] = {0, 1, 2, 3};
    std::uint32_t color[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};  // u0 v0 u1 v1 ...
    std::uint32_t extraValue = 0;
    std::int32_t surfaceType = 0;
};

// The 60 bytes of a polygon record: flags, texture, 4 vertex indices,
// 4 colours, 4 (u, v) pairs.
inline std::string polygonBytes(const PolygonSpec& p) {
    std::string out;
    putU16(out, p.flags);
    putU16(out, static_cast<std::uint16_t>(p.texture));
    for (auto index : p.vertexIndex) putU16(out, index);
    for (auto c : p.color) putU32(out, c);
    for (auto f : p.uv) putF32(out, f);
    return out;
}

// A vertex of 24 recognisable bytes; `seed` makes each one different.
inline std::string vertexBytes(int seed) {
    std::string out;
    for (int i = 0; i < 24; ++i) out += static_cast<char>((seed * 31 + i * 7) & 0xFF);
    return out;
}

// A mesh's records as its files hold them: each polygon's 60 bytes with its
// two values, and each vertex's 24 bytes.
struct MeshRecords {
    std::vector<std::string> polygons;
    std::vector<std::uint32_t> extraValue;
    std::vector<std::int32_t> surfaceType;
    std::vector<std::string> vertices;
};

// The one encoder of mesh files the tests and the fuzz targets hold the
// library to: the .i-p form's 16 zero header bytes, the two counts, the
// polygons (in the .i-p form each followed by its two values), the vertices.
inline std::string meshFileBytes(const MeshRecords& mesh, bool intermediate) {
    std::string out(intermediate ? 16 : 0, '\0');
    putU16(out, static_cast<std::uint16_t>(mesh.polygons.size()));
    putU16(out, static_cast<std::uint16_t>(mesh.vertices.size()));
    for (std::size_t i = 0; i < mesh.polygons.size(); ++i) {
        out += mesh.polygons[i];
        if (intermediate) {
            putU32(out, mesh.extraValue[i]);
            putU32(out, static_cast<std::uint32_t>(mesh.surfaceType[i]));
        }
    }
    for (const std::string& vertex : mesh.vertices) out += vertex;
    return out;
}

// The records of `polygons` and `vertexCount` vertices of vertexBytes.
inline MeshRecords recordsOf(const std::vector<PolygonSpec>& polygons, int vertexCount) {
    MeshRecords mesh;
    for (const auto& p : polygons) {
        mesh.polygons.push_back(polygonBytes(p));
        mesh.extraValue.push_back(p.extraValue);
        mesh.surfaceType.push_back(p.surfaceType);
    }
    for (int i = 0; i < vertexCount; ++i) mesh.vertices.push_back(vertexBytes(i));
    return mesh;
}

inline std::string prmBytes(const std::vector<PolygonSpec>& polygons, int vertexCount) {
    return meshFileBytes(recordsOf(polygons, vertexCount), false);
}

inline std::string ipBytes(const std::vector<PolygonSpec>& polygons, int vertexCount) {
    return meshFileBytes(recordsOf(polygons, vertexCount), true);
}

// The small mesh most tests start from: a textured quad on `quadSheet` and a
// solid triangle, with the encoder's corners and colours. A test sets what
// its case needs on top.
inline std::vector<PolygonSpec> quadAndSolidTriangle(std::int16_t quadSheet = 3) {
    PolygonSpec quad;
    quad.flags = 0x0001;
    quad.texture = quadSheet;
    PolygonSpec triangle;
    triangle.texture = -1;
    return {quad, triangle};
}

// Offsets inside the files, for tests that look at single fields.
inline constexpr std::size_t kPrmPolygonsAt = 4;
inline constexpr std::size_t kIpPolygonsAt = 20;
inline constexpr std::size_t kIpPolygonStride = 68;

}  // namespace testsupport
