// Program-level tests of the round trip through zoexport and zoimport: every
// model, made by hand, the largest the form holds or random, comes back byte
// for byte through either container.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gltf_files.h"
#include "largest_mesh.h"
#include "random_mesh.h"

using namespace gltffiles;

namespace {

TEST(GltfRoundTrip, SampleAndHandMadeModelsComeBackByteForByte) {
    PolygonSpec quad;
    quad.flags = 0x0001 | 0x0002 | 0x0004 | 0x0100 | 0x0400 | 0x8000;
    quad.texture = 4;
    quad.extraValue = 0xDEADBEEF;
    quad.surfaceType = -2;
    PolygonSpec triangle;  // a spare fourth slot of arbitrary bytes
    triangle.texture = -7;
    triangle.vertexIndex[3] = 999;
    triangle.color[3] = 0x12345678;
    triangle.uv[6] = NAN;
    triangle.uv[7] = -INFINITY;
    triangle.extraValue = 1;
    triangle.surfaceType = 39;
    PolygonSpec invisible;
    invisible.texture = -2;
    invisible.vertexIndex[0] = 3;
    PolygonSpec sheet30 = quad;
    sheet30.texture = 30;
    sheet30.flags = 0x0001;
    const std::vector<std::string> vertices = {
        vertex(0, 0, 0, 0, 0, -1), vertex(1, 0, 0, 0, 0.6f, 0.8f),
        vertex(1, 1, 0, 2, 0, 0),   // a normal longer than 1
        vertex(0, 1, 0, 0, 0, 0),   // a normal of no direction
        vertex(0, 0, 0, 0, 0, -1),  // a duplicate of vertex 0, kept apart
        std::string(24, '\xFF'),    // unused, and no numbers at all
    };
    std::vector<PolygonSpec> polygons = {quad, triangle, invisible, sheet30};
    polygons[3].vertexIndex[0] = 4;
    struct Model {
        const char* name;
        std::string bytes;
    } models[] = {
        {"car.prm", readBytes(ZO_SAMPLE_MODEL)},
        {"car.prm", meshBytes(polygons, vertices, false)},
        {"car.i-p", meshBytes(polygons, vertices, true)},
        {"EMPTY.PRM", meshBytes({}, {}, false)},
        {"unused.i-p", meshBytes({}, vertices, true)},
        {"hidden.prm", meshBytes({invisible}, vertices, false)},
    };
    for (const Model& m : models) {
        for (const char* gltf : {"out.glb", "out.gltf", "OUT.GLTF", "100% 'q'+\xC3\xA9.gltf"}) {
            SCOPED_TRACE(std::string(m.name) + " by " + gltf);
            EXPECT_EQ(roundTrip(m.name, m.bytes, gltf), m.bytes);
        }
    }
}

TEST(GltfRoundTrip, EveryColourByteComesBackInEveryChannel) {
    // 64 quads of 4 corners: corner v holds the byte v in alpha and red,
    // 255 - v in green and v ^ 0x5A in blue; the colours go out as linear
    // 16-bit values and come back as the bytes.
    std::vector<PolygonSpec> polygons(64);
    for (std::uint32_t q = 0; q < 64; ++q) {
        polygons[q].flags = 0x0001;
        polygons[q].texture = -1;
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t v = 4 * q + k;
            polygons[q].color[k] = v << 24 | v << 16 | (255 - v) << 8 | (v ^ 0x5A);
        }
    }
    const std::vector<std::string> vertices = {vertex(0, 0, 0, 0, 0, -1), vertex(1, 0, 0, 0, 0, -1),
                                               vertex(1, 1, 0, 0, 0, -1),
                                               vertex(0, 1, 0, 0, 0, -1)};
    const std::string bytes = meshBytes(polygons, vertices, false);
    EXPECT_EQ(roundTrip("colours.prm", bytes, "colours.glb"), bytes);
    EXPECT_EQ(roundTrip("colours.prm", bytes, "colours.gltf"), bytes);
}

TEST(GltfRoundTrip, LargestModelComesBackByteForByte) {
    const std::string bytes = largestMesh();
    EXPECT_EQ(roundTrip("big.prm", bytes, "big.glb"), bytes);
    std::string ip(16, '\0');
    ip += bytes.substr(0, 4);
    for (std::size_t i = 0; i < 65535; ++i) {
        ip += bytes.substr(4 + 60 * i, 60);
        putU32(ip, static_cast<std::uint32_t>(i * 77));
        putU32(ip, static_cast<std::uint32_t>(i % 40));
    }
    ip += bytes.substr(4 + 60 * 65535);
    EXPECT_EQ(roundTrip("big.i-p", ip, "big.gltf"), ip);
}

// A few thousand random models in both forms, in eight parts that CTest runs
// side by side.
class GltfRandomRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(GltfRandomRoundTrip, ComesBackByteForByte) {
    // Under memcheck or wine every run takes a second or so: a sample of
    // each part there.
    const char* memcheck = std::getenv("ZO_TOOL_MEMCHECK");
    const bool slow =
        (memcheck != nullptr && std::string(memcheck) == "1") || toolsRunUnderPrefix();
    const int perPart = slow ? 6 : 300;
    RandomMesh random(20261223u + static_cast<std::uint32_t>(GetParam()));
    for (int i = 0; i < perPart; ++i) {
        const bool intermediate = i % 2 == 1;
        const std::string bytes = random.next(intermediate);
        const std::string name = intermediate ? "m.i-p" : "m.prm";
        const std::string gltf = i % 4 < 2 ? "m.glb" : "m.gltf";
        const std::string back = roundTrip(name, bytes, gltf);
        ASSERT_EQ(back, bytes) << "part " << GetParam() << ", model " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, GltfRandomRoundTrip, ::testing::Range(0, 8));

}  // namespace
