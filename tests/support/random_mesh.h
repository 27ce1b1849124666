// Random mesh files for property tests of the glTF conversion: every flag
// bit, texture values of all kinds, quads and triangles, shared, duplicated
// and unused vertices, normals of unit and other lengths, arbitrary bytes
// wherever a model carries bytes unused.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mesh_bytes.h"

namespace testsupport {

class RandomMesh {
public:
    explicit RandomMesh(std::uint32_t seed) : random_(seed) {}

    // One file's bytes in the .prm form, or in the .i-p form (with random
    // values behind every polygon) when `intermediate`.
    std::string next(bool intermediate) {
        const int vertexCount = pick(0, 3) == 0 ? pick(0, 3) : pick(1, 40);
        const int polygonCount = vertexCount == 0 ? 0 : pick(0, 30);
        std::vector<PolygonSpec> polygons(static_cast<std::size_t>(polygonCount));
        for (PolygonSpec& p : polygons) {
            p.flags = static_cast<std::uint16_t>(bits());
            p.texture = texture();
            const int corners = (p.flags & 1) ? 4 : 3;
            for (int k = 0; k < 4; ++k) {
                p.vertexIndex[k] = static_cast<std::uint16_t>(
                    k < corners ? static_cast<std::uint32_t>(pick(0, vertexCount - 1))
                                : bits() & 0xFFFF);
                p.color[k] = bits();
                p.uv[2 * k] = k < corners ? finiteFloat() : anyFloat();
                p.uv[2 * k + 1] = k < corners ? finiteFloat() : anyFloat();
            }
            if (intermediate) {
                p.extraValue = bits();
                p.surfaceType = static_cast<std::int32_t>(bits());
            }
        }
        MeshRecords mesh = recordsOf(polygons, 0);
        std::vector<char> used(static_cast<std::size_t>(vertexCount), 0);
        for (const PolygonSpec& p : polygons)
            for (int k = 0; k < ((p.flags & 1) ? 4 : 3); ++k) used[p.vertexIndex[k]] = 1;
        std::vector<std::string> numbers;  // the vertices of finite numbers so far
        for (int v = 0; v < vertexCount; ++v) {
            if (used[std::size_t(v)] || pick(0, 1)) {
                numbers.push_back(vertex(numbers));
                mesh.vertices.push_back(numbers.back());
            } else {
                mesh.vertices.push_back(rawVertex());
            }
        }
        return meshFileBytes(mesh, intermediate);
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    std::uint32_t bits() { return static_cast<std::uint32_t>(random_()); }

    std::int16_t texture() {
        switch (pick(0, 5)) {
            case 0:
                return -1;
            case 1:
                return -2;
            case 2:
                return static_cast<std::int16_t>(pick(-32768, -3));
            case 3:
                return static_cast<std::int16_t>(pick(26, 32767));
            default:
                return static_cast<std::int16_t>(pick(0, 9));
        }
    }

    float finiteFloat() {
        switch (pick(0, 7)) {
            case 0:
                return 0.0f;
            case 1:
                return -0.0f;
            case 2:
                return std::ldexp(static_cast<float>(pick(1, 1000)), -140);  // subnormal
            case 3:
                return static_cast<float>(pick(-1, 1)) * 3.0e38f;
            default:
                return std::uniform_real_distribution<float>(-100, 100)(random_);
        }
    }
    float anyFloat() {
        const std::uint32_t b = bits();
        float f;
        std::memcpy(&f, &b, 4);
        return f;
    }

    // 24 bytes of any kind, for a vertex no polygon uses: they need not be
    // numbers at all.
    std::string rawVertex() {
        std::string out;
        for (int i = 0; i < 6; ++i) putU32(out, bits());
        return out;
    }

    // A vertex of finite numbers, sometimes a copy of an earlier one.
    std::string vertex(const std::vector<std::string>& earlier) {
        if (!earlier.empty() && pick(0, 9) == 0)
            return earlier[std::size_t(pick(0, int(earlier.size()) - 1))];
        std::string out;
        for (int a = 0; a < 3; ++a) putF32(out, finiteFloat());
        float n[3] = {std::uniform_real_distribution<float>(-1, 1)(random_),
                      std::uniform_real_distribution<float>(-1, 1)(random_),
                      std::uniform_real_distribution<float>(-1, 1)(random_)};
        switch (pick(0, 5)) {
            case 0:
                n[0] = n[1] = n[2] = 0;
                break;  // no direction
            case 1:
                break;  // not of unit length
            case 2:
                n[0] = 1;
                n[1] = 0;
                n[2] = -0.0f;
                break;  // an axis
            default: {
                const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                if (length > 0)
                    for (float& c : n) c /= length;
            }
        }
        for (float c : n) putF32(out, c);
        return out;
    }

    std::mt19937 random_;
};

}  // namespace testsupport
