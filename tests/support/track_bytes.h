// Builds track files (.fin placements, .pan pos nodes, .fan AI nodes) byte by
// byte, independently of the library, for tests that compare its output with
// an encoding written out by hand.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mesh_bytes.h"

namespace testsupport {

struct Point {
    float x = 0, y = 0, z = 0;
};

inline void putPoint(std::string& out, const Point& p) {
    putF32(out, p.x);
    putF32(out, p.y);
    putF32(out, p.z);
}

// `count` recognisable bytes that differ with `seed`, for the parts of a
// record that are not interpreted.
inline std::string fillerBytes(std::size_t count, int seed) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += static_cast<char>((static_cast<std::size_t>(seed) * 53 + i * 11 + 1) & 0xFF);
    return out;
}

struct PlacementSpec {
    std::string name;  // padded to 24 bytes with `namePadding`
    Point position;
    std::array<float, 9> rotation{};  // row after row
    char namePadding = '\0';
};

// The 72 bytes of a record: the name field, the position, the rotation. A
// name of 24 characters or more fills the field with no terminator.
inline std::string placementBytes(const PlacementSpec& r) {
    std::string out = r.name.substr(0, 24);
    if (out.size() < 24) out += '\0';
    while (out.size() < 24) out += r.namePadding;
    putPoint(out, r.position);
    for (float f : r.rotation) putF32(out, f);
    return out;
}

inline std::string finBytes(const std::vector<PlacementSpec>& records) {
    std::string out;
    putU32(out, static_cast<std::uint32_t>(records.size()));
    for (const auto& r : records) out += placementBytes(r);
    return out;
}

// The 12-byte node-file header: the count, then ten bytes of `rest`.
inline std::string nodeHeaderBytes(std::uint16_t count, const std::string& rest) {
    std::string out;
    putU16(out, count);
    out += rest.substr(0, 10);
    out.resize(12, '\0');
    return out;
}

inline std::string posNodeBytes(const Point& position, int seed) {
    std::string out;
    putPoint(out, position);
    return out + fillerBytes(36, seed);
}

// 40 bytes, the first point, 4 bytes, the second point, 8 bytes.
inline std::string aiNodeBytes(const Point& first, const Point& second, int seed) {
    const std::string filler = fillerBytes(52, seed);
    std::string out = filler.substr(0, 40);
    putPoint(out, first);
    out += filler.substr(40, 4);
    putPoint(out, second);
    return out + filler.substr(44, 8);
}

// `bytes` with `delta` added, in single precision, to the point stored at each
// of `offsets`: what a translate must make of a file, byte for byte.
inline std::string movePoints(std::string bytes, const std::vector<std::size_t>& offsets,
                              const Point& delta) {
    for (std::size_t at : offsets) {
        const float moved[3] = {getF32(bytes, at) + delta.x, getF32(bytes, at + 4) + delta.y,
                                getF32(bytes, at + 8) + delta.z};
        std::string encoded;
        for (float f : moved) putF32(encoded, f);
        bytes.replace(at, 12, encoded);
    }
    return bytes;
}

inline constexpr std::size_t kFinRecordsAt = 4;
inline constexpr std::size_t kNodesAt = 12;

}  // namespace testsupport
