// The vertices of other tools' glTF as the import keeps them: the key that
// makes equal ones one, the slots of a placement's corners, and the normals
// it makes. Private to the glTF library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "gltf/common.h"

namespace zo {

namespace gltfparts {

// A vertex as the import tells vertices apart: the bits of its position and
// its normal (keyBits).
struct VertexKey {
    std::array<std::uint32_t, 6> bits;
    bool operator==(const VertexKey&) const = default;
};
struct VertexKeyHash {
    std::size_t operator()(const VertexKey& k) const {
        std::uint64_t h = 0xCBF29CE484222325ull;
        for (const std::uint32_t b : k.bits) h = (h ^ b) * 0x100000001B3ull;
        return static_cast<std::size_t>(h ^ (h >> 31));
    }
};
// The bits of one coordinate in a VertexKey.
std::uint32_t keyBits(float f);

// True when the triangle has no area: its edges' cross product is zero.
bool flat(const Point& a, const Point& b, const Point& c);

// `v` of length one, or `fallback` for a vector of no (or no finite) length.
Point unitOf(const Vec3d& v, const Point& fallback);

// A normal the import made, with no component -0: the sign of a zero
// depends on the order of the corners a triangle's edges start at, and the
// same normal is always written the same.
Point madeNormal(const Point& n);

// Slots for the glTF vertices one placement's corners use: a table over all
// of a primitive's vertices while they are few beside its corners, else a
// hash of the used ones, so that a placement costs what its corners cost.
class VertexSlots {
public:
    VertexSlots(std::size_t vertexCount, std::size_t corners) : dense_(vertexCount <= 4 * corners) {
        if (dense_) table_.assign(vertexCount, kNone);
    }

    // The slot of glTF vertex `v`, a new one at its first use.
    std::uint32_t slotOf(std::uint32_t v) {
        const auto next = static_cast<std::uint32_t>(used_.size());
        std::uint32_t slot;
        if (dense_) {
            if (table_[v] == kNone) table_[v] = next;
            slot = table_[v];
        } else {
            slot = hash_.try_emplace(v, next).first->second;
        }
        if (slot == next) used_.push_back(v);
        return slot;
    }
    // The glTF vertex of each slot.
    const std::vector<std::uint32_t>& vertices() const { return used_; }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    bool dense_;
    std::vector<std::uint32_t> table_;
    std::unordered_map<std::uint32_t, std::uint32_t> hash_;
    std::vector<std::uint32_t> used_;
};

}  // namespace gltfparts

}  // namespace zo
