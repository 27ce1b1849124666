// The largest model the .prm form holds, as bench/make_largest_mesh.py
// writes it: 65535 polygons, quads and triangles in turn, over 65535 vertices.
#pragma once

#include <algorithm>
#include <iterator>
#include <string>

#include "mesh_bytes.h"

namespace testsupport {

// A vertex of six floats: position, then normal.
inline std::string vertexOf(float x, float y, float z, float nx, float ny, float nz) {
    std::string out;
    for (const float f : {x, y, z, nx, ny, nz}) putF32(out, f);
    return out;
}

inline std::string largestMesh() {
    // The largest count that fits the 16 bits meshFileBytes writes it in; 65536 would be stored as
    // 0.
    constexpr int kCount = 65535;
    MeshRecords mesh;
    for (int i = 0; i < kCount; ++i) {
        PolygonSpec p;
        p.flags = i % 2 == 0 ? 1 : 0;
        p.texture = static_cast<std::int16_t>(i % 7 ? i % 10 : -1);
        for (int k = 0; k < 4; ++k) {
            // Wraps round at the end: the last polygon, 65534, uses vertices 65534, 0, 1 and 2.
            p.vertexIndex[k] = static_cast<std::uint16_t>((i + k) % kCount);
            // The unsigned product wraps modulo 2^32 and is masked to 24 bits, so the top byte
            // stays 0xFF.
            p.color[k] =
                0xFF000000u |
                ((static_cast<std::uint32_t>(i) * 2654435761u + static_cast<std::uint32_t>(k)) &
                 0xFFFFFF);
        }
        // Each polygon has its own cell of a 256 by 256 grid: i = 257 gives u = v = 1/256.
        const float u = static_cast<float>(i % 256) / 256,
                    v = static_cast<float>(i / 256 % 256) / 256, d = 1.0f / 256;
        const float uv[8] = {u, v, u + d, v, u + d, v + d, u, v + d};
        std::copy(std::begin(uv), std::end(uv), p.uv);
        mesh.polygons.push_back(polygonBytes(p));
        mesh.extraValue.push_back(0);
        mesh.surfaceType.push_back(0);
    }
    for (int i = 0; i < kCount; ++i) {
        mesh.vertices.push_back(vertexOf(static_cast<float>(i), static_cast<float>(-i),
                                         static_cast<float>(i) * 0.5f, 0, 1, 0));
    }
    // Without the two values behind each polygon the result is 4 + 65535 * (60 + 24) = 5504944
    // bytes.
    return meshFileBytes(mesh, false);
}

}  // namespace testsupport
