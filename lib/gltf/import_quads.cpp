/*
 * Turns the runs listed in a primitive's extras into one role per triangle. Each run is walked
 * pair by pair: the corners of triangles t and t + 1 are fetched with cornerIndex, matched on
 * their shared diagonal, and claimed in the result, which later runs consult. Whatever cannot be
 * read or matched leaves its triangles at kNone.
 */
#include "gltf/import_quads.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zo {

namespace gltfparts {

std::vector<QuadCorners> quadsOf(const tinygltf::Primitive& primitive, const PrimitiveData& d) {
    std::vector<QuadCorners> quads(d.triangleCount);
    if (!primitive.extras.IsObject() || !primitive.extras.Has("quads")) return quads;
    const tinygltf::Value& runs = primitive.extras.Get("quads");
    if (!runs.IsArray()) return quads;
    const auto number = [&runs](std::size_t i, std::size_t& out) {
        const tinygltf::Value& v = runs.Get(static_cast<int>(i));
        if (!v.IsInt() || v.Get<int>() < 0) return false;
        out = static_cast<std::size_t>(v.Get<int>());
        return true;
    };
    // The run 4, 2 covers triangles 4 and 5, then 6 and 7. A last number without a partner is
    // ignored.
    for (std::size_t r = 0; r + 1 < runs.ArrayLen(); r += 2) {
        std::size_t first, count;
        if (!number(r, first) || !number(r + 1, count)) continue;
        for (std::size_t q = 0; q < count && first + 2 * q + 1 < d.triangleCount; ++q) {
            const std::size_t t = first + 2 * q;
            // Where runs overlap, the pair claimed first keeps its triangles.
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
            if (one[0] != two[0] || one[0] == one[1] || one[0] == one[2] || one[1] == one[2])
                continue;
            // The corner that ends the diagonal shows which way the first triangle is turned: (5,
            // 6, 7) and (5, 7, 6), each with (5, 7, 8), both give 5, 6, 7, 8. If the second
            // triangle holds both corners or neither, there is no single diagonal.
            const bool endIsSecond = holds(one[2]) && !holds(one[1]);
            const bool endIsFirst = holds(one[1]) && !holds(one[2]);
            if (!endIsSecond && !endIsFirst) continue;
            const std::uint32_t end = endIsSecond ? one[2] : one[1];
            const std::uint32_t side = endIsSecond ? one[1] : one[2];
            const std::uint32_t own = two[1] == end ? two[2] : two[1];
            // A second triangle such as (5, 7, 7) or (5, 7, 5) has no corner of its own to give
            // the quad.
            if (own == one[0] || own == end || own == side || (two[1] != end && two[2] != end))
                continue;
            quads[t].role = QuadCorners::kFirst;
            quads[t].corner[0] = one[0];
            quads[t].corner[1] = side;
            quads[t].corner[2] = end;
            quads[t].corner[3] = own;
            quads[t + 1].role = QuadCorners::kSecond;
        }
    }
    return quads;
}

}  // namespace gltfparts

}  // namespace zo
