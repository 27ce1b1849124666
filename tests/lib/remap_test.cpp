// Unit tests of applying remap pairs to polygons: matching, tolerance,
// mapping, clamping, rotation, chaining, '*' sheets and untextured polygons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "remap_test_support.h"

using namespace zo;

using remaptest::printedBy;

namespace {

constexpr std::uint16_t kTriangle = 0;
constexpr std::uint16_t kQuad = MeshPolygon::kQuad;

// A polygon with recognisable fields outside `texture` and `uv`.
MeshPolygon polygon(std::int16_t texture, std::uint16_t flags, std::initializer_list<TexCoord> uv) {
    MeshPolygon p{};
    p.flags = static_cast<std::uint16_t>(flags | 0x0404);
    p.texture = texture;
    for (int i = 0; i < 4; ++i) {
        p.vertexIndex[i] = static_cast<std::uint16_t>(100 + i);
        p.color[i] = 0x80112233u + static_cast<std::uint32_t>(i);
    }
    int i = 0;
    for (const TexCoord& c : uv) p.uv[i++] = c;
    for (; i < 4; ++i) p.uv[i] = TexCoord{NAN, 7.5f};  // never to be read
    return p;
}

bool sameBytes(const MeshPolygon& a, const MeshPolygon& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The polygon after the run's visitor has applied `specs`, in order.
MeshPolygon remapped(const std::vector<std::string>& specs, MeshPolygon p) {
    remapList.release();
    for (const auto& spec : specs) {
        EXPECT_EQ(printedBy([&] { EXPECT_TRUE(addSpec(spec)) << spec; }), "") << spec;
    }
    std::uint32_t extraValue = 0xDEADBEEF;
    std::int32_t surfaceType = -2;
    remapVisitor(p, extraValue, surfaceType, nullptr);
    EXPECT_EQ(extraValue, 0xDEADBEEF);
    EXPECT_EQ(surfaceType, -2);
    remapList.release();
    return p;
}

// Expects a polygon that differs from `before` only in its sheet and its
// first `corners` texture coordinates, which must equal `uv` exactly.
void expectMoved(const MeshPolygon& before, const MeshPolygon& after, std::int16_t sheet,
                 std::initializer_list<TexCoord> uv) {
    EXPECT_EQ(after.texture, sheet);
    MeshPolygon expected = before;
    expected.texture = sheet;
    int i = 0;
    for (const TexCoord& c : uv) expected.uv[i++] = c;
    for (int k = 0; k < i; ++k) {
        EXPECT_EQ(after.uv[k].u, expected.uv[k].u) << "corner " << k;
        EXPECT_EQ(after.uv[k].v, expected.uv[k].v) << "corner " << k;
    }
    EXPECT_TRUE(sameBytes(after, expected)) << "only the sheet and the used coordinates may change";
}

TEST(Remap, WholeSheetMoveChangesOnlyTheSheet) {
    const MeshPolygon before = polygon(0, kTriangle, {{0.1f, 0.2f}, {0.5f, 0.5f}, {0.9f, 0.1f}});
    expectMoved(before, remapped({"a:*:*=b:*:*"}, before), 1,
                {{0.1f, 0.2f}, {0.5f, 0.5f}, {0.9f, 0.1f}});
}

TEST(Remap, ToleranceOfHalfAPixelThenClamp) {
    const float tol = 1.0f / 512;
    struct Case {
        TexCoord corner;  // the third corner; the others lie well inside
        bool moved;
        TexCoord result;  // its coordinate afterwards, when moved
    };
    const Case cases[] = {
        {{1.001f, 0.5f}, true, {1.0f, 0.5f}},
        {{1.002f, 0.5f}, false, {}},
        {{1.0f + tol, 0.5f}, true, {1.0f, 0.5f}},
        {{std::nextafter(1.0f + tol, 2.0f), 0.5f}, false, {}},
        {{-tol, -tol}, true, {0.0f, 0.0f}},
        {{0.5f, std::nextafter(-tol, -1.0f)}, false, {}},
        {{NAN, 0.5f}, false, {}},
        {{1.5f, 0.5f}, false, {}},  // a tiled texture reaching beyond the sheet
    };
    for (const Case& c : cases) {
        const MeshPolygon before = polygon(0, kTriangle, {{0.1f, 0.2f}, {0.5f, 0.5f}, c.corner});
        const MeshPolygon after = remapped({"a:*:*=b:*:*"}, before);
        if (c.moved) {
            expectMoved(before, after, 1, {{0.1f, 0.2f}, {0.5f, 0.5f}, c.result});
        } else {
            EXPECT_TRUE(sameBytes(after, before)) << c.corner.u << " " << c.corner.v;
        }
    }
}

TEST(Remap, QuarterToQuarterOnTheSameSheet) {
    const char* spec = "c:0,0:128x128=c:128,128:128x128";
    const MeshPolygon quad = polygon(2, kQuad, {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}});
    expectMoved(quad, remapped({spec}, quad), 2, {{0.5f, 0.5f}, {1, 0.5f}, {1, 1}, {0.5f, 1}});

    // One corner outside: nothing moves, not even the others.
    const MeshPolygon outside = polygon(2, kQuad, {{0, 0}, {0.6f, 0.1f}, {0.5f, 0.5f}, {0, 0.5f}});
    EXPECT_TRUE(sameBytes(remapped({spec}, outside), outside));
    // Another sheet does not match.
    const MeshPolygon other = polygon(1, kQuad, {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}});
    EXPECT_TRUE(sameBytes(remapped({spec}, other), other));
}

TEST(Remap, FourthPairOfATriangleIsNeverRead) {
    // A quad with an unusable fourth pair never matches; the same polygon as
    // a triangle moves and keeps that pair's bytes.
    const MeshPolygon triangle =
        polygon(0, kTriangle, {{0.25f, 0.25f}, {0.5f, 0.25f}, {0.5f, 0.5f}});
    MeshPolygon quad = triangle;
    quad.flags |= kQuad;
    EXPECT_TRUE(sameBytes(remapped({"a:*:*=b:0,0:128x128"}, quad), quad));
    expectMoved(triangle, remapped({"a:*:*=b:0,0:128x128"}, triangle), 1,
                {{0.125f, 0.125f}, {0.25f, 0.125f}, {0.25f, 0.25f}});
}

TEST(Remap, RotatedTargets) {
    const MeshPolygon d = polygon(3, kTriangle, {{0.2f, 0.1f}, {0, 0}, {1, 1}});
    expectMoved(d, remapped({"d:*:*=e:*:*rot"}, d), 4, {{0.1f, 1.0f - 0.2f}, {0, 1}, {1, 0}});

    const MeshPolygon c = polygon(2, kTriangle, {{0.25f, 0.1f}, {0, 0}, {0.5f, 0.5f}});
    expectMoved(c, remapped({"c:0,0:128x128=d:*:*rot"}, c), 3,
                {{0.1f, 0.25f}, {0, 0.5f}, {0.5f, 0}});
}

TEST(Remap, RotatedTargetReceivesThePictureTurnedLeft) {
    // Source: the top-left quarter of C. Target: u 0.5-0.75, v 0-0.5 of D.
    // Top-left goes to bottom-left, top-right to top-left, bottom-right to
    // top-right, bottom-left to bottom-right.
    const MeshPolygon quad = polygon(2, kQuad, {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}});
    expectMoved(quad, remapped({"c:0,0:128x128=d:128,0:64x128rot"}, quad), 3,
                {{0.5f, 0.5f}, {0.5f, 0}, {0.75f, 0}, {0.75f, 0.5f}});
    const MeshPolygon inner =
        polygon(2, kTriangle, {{0.25f, 0.125f}, {0.125f, 0.25f}, {0.5f, 0.25f}});
    expectMoved(inner, remapped({"c:0,0:128x128=d:128,0:64x128rot"}, inner), 3,
                {{0.5625f, 0.25f}, {0.625f, 0.375f}, {0.625f, 0}});
}

TEST(Remap, RotationStartsFromClampedValues) {
    // u 1.001 clamps to 1 before the turn, so the new v is exactly 0.
    const MeshPolygon p = polygon(3, kTriangle, {{1.001f, 0.5f}, {0, 0}, {0.5f, -0.001f}});
    expectMoved(p, remapped({"d:*:*=e:*:*rot"}, p), 4, {{0.5f, 0}, {0, 1}, {0, 0.5f}});
}

TEST(Remap, MappingIsComputedInDoubleAndStoredAsFloat) {
    // Source u 0-3 pixels onto the whole sheet: u' = u * 256 / 3. In single
    // precision the quotient and the product round twice.
    const float u = 0.00390625f * 1.3f;
    const float expectedU = static_cast<float>(double{u} * (1.0 / (3.0 / 256.0)));
    const float singleU = u * (1.0f / (3.0f / 256.0f));
    ASSERT_NE(expectedU, singleU) << "the case must tell the two apart";
    const MeshPolygon p = polygon(0, kTriangle, {{u, 0}, {0, 0}, {0, 0}});
    const MeshPolygon after = remapped({"a:0,0:3x256=a:*:256x256"}, p);
    EXPECT_EQ(after.uv[0].u, expectedU);
}

// The mapping in double as the engine must give it, written out plainly: a
// check of the engine's own shortcuts (figures in float where they give the
// same float).
TexCoord mappedInDouble(const TextureArea& s, const TextureArea& t, TexCoord c) {
    const auto axis = [](float x, float sLow, float sHigh, float tLow, float tHigh) {
        const double scale = (double{tHigh} - double{tLow}) / (double{sHigh} - double{sLow});
        const float m = static_cast<float>(double{tLow} + (double{x} - double{sLow}) * scale);
        return m < 0.0f ? 0.0f : (m > 1.0f ? 1.0f : m);
    };
    const float nu = axis(c.u, s.left, s.right, t.left, t.right);
    const float nv = axis(c.v, s.top, s.bottom, t.top, t.bottom);
    return t.rotated ? TexCoord{nv, 1.0f - nu} : TexCoord{nu, nv};
}

TEST(Remap, EveryKindOfPairMapsAsInDouble) {
    // Sources at the sheet's origin or elsewhere, targets at 0 or elsewhere,
    // scales of powers of two and others, rotated or not.
    const char* specs[] = {"a:*:*=b:*:*",
                           "c:0,0:128x128=c:128,128:128x128",
                           "c:128,128:128x128=c:0,0:128x128",
                           "*:0,0:64x64=*:*:*",
                           "d:*:*=e:*:*rot",
                           "f:0,0:128x256=g:128,0:*",
                           "a:64,32:32x32=b:0,0:128x128",
                           "a:0,0:16x16=b:3,5:128x128rot",
                           "a:200,7:8x16=a:0,0:*rot",
                           "a:10,10:100x30=b:7,9:33x77",
                           "a:1,0:3x256=a:*:256x256",
                           "a:0,0:3x256=a:*:256x256",
                           "a:1,1:3x3=b:0,0:255x255",
                           "c:64,64:64x64=c:128,192:64x64"};
    std::mt19937 random(20261224);
    for (const char* spec : specs) {
        RemapList list;
        ASSERT_EQ(printedBy([&] { EXPECT_TRUE(addSpec(list, spec)); }), "") << spec;
        const TextureArea& s = list.source(0);
        const TextureArea& t = list.target(0);
        // Coordinates a source holds: its edges, just inside and outside
        // them, the tolerance's ends, signed zeros, the least floats, and
        // random ones between.
        const auto along = [&](float low, float high) {
            const float wideLow = std::nextafter(static_cast<float>(low - kMatchTolerance), 1.0f);
            const float wideHigh =
                std::nextafter(static_cast<float>(high + kMatchTolerance), -1.0f);
            std::vector<float> xs = {low,
                                     high,
                                     std::nextafter(low, -1.0f),
                                     std::nextafter(high, 2.0f),
                                     std::nextafter(low, 2.0f),
                                     wideLow,
                                     wideHigh};
            if (low == 0) {
                const float least = std::numeric_limits<float>::denorm_min();
                xs.insert(xs.end(), {0.0f, -0.0f, least, -least, 1e-30f, -1e-30f});
            }
            std::uniform_real_distribution<float> between(wideLow, wideHigh);
            for (int i = 0; i < 200; ++i) xs.push_back(between(random));
            return xs;
        };
        const std::vector<float> us = along(s.left, s.right), vs = along(s.top, s.bottom);
        for (std::size_t i = 0; i < us.size(); ++i) {
            for (std::size_t j = 0; j < 4; ++j) {
                const TexCoord corner{us[i], vs[(i * 7 + j * 13) % vs.size()]};
                MeshPolygon p = polygon(0, kTriangle, {corner, {us[0], vs[0]}, {us[1], vs[1]}});
                p.texture = s.sheet == kAnySheet ? std::int16_t{3} : s.sheet;
                const MeshPolygon before = p;
                ASSERT_TRUE(remapPolygon(p, s, t)) << spec << " u " << corner.u;
                for (int c = 0; c < 3; ++c) {
                    const TexCoord want = mappedInDouble(s, t, before.uv[c]);
                    ASSERT_EQ(std::memcmp(&p.uv[c], &want, sizeof want), 0)
                        << spec << ": (" << before.uv[c].u << ", " << before.uv[c].v << ") gave ("
                        << p.uv[c].u << ", " << p.uv[c].v << "), not (" << want.u << ", " << want.v
                        << ")";
                }
                ASSERT_EQ(std::memcmp(&p.uv[3], &before.uv[3], sizeof p.uv[3]), 0) << spec;
            }
        }
    }
}

TEST(Remap, AnySheetTargetKeepsTheSheet) {
    const MeshPolygon p = polygon(0, kTriangle, {{0.5f, 1}, {1, 0}, {0, 0}});
    expectMoved(p, remapped({"a:*:*=*:0,0:128x128"}, p), 0, {{0.25f, 0.5f}, {0.5f, 0}, {0, 0}});
}

TEST(Remap, WhichPolygonsASheetReaches) {
    struct Case {
        const char* spec;
        std::int16_t texture;
        std::int16_t after;  // the sheet afterwards
    };
    const Case cases[] = {
        {"a:*:*=b:*:*", 0, 1},
        {"a:*:*=b:*:*", 2, 2},
        {"a:*:*=b:*:*", MeshPolygon::kTextureSolid, MeshPolygon::kTextureSolid},
        {"a:*:*=b:*:*", kAnySheet, kAnySheet},
        {"*:*:*=b:*:*", 7, 1},
        {"*:*:*=b:*:*", MeshPolygon::kTextureSolid, 1},
        {"*:*:*=b:*:*", MeshPolygon::kTextureInvisible, 1},
        {"*:*:*=b:*:*", -300, 1},
        {"*:*:*=*:*:*", MeshPolygon::kTextureSolid, MeshPolygon::kTextureSolid},
    };
    for (const Case& c : cases) {
        const MeshPolygon p =
            polygon(c.texture, kTriangle, {{0.1f, 0.2f}, {0.5f, 0.5f}, {0.9f, 0.1f}});
        EXPECT_EQ(remapped({c.spec}, p).texture, c.after) << c.spec << " on " << c.texture;
    }
    // Coordinates beyond the sheet keep even the '*' source away.
    const MeshPolygon tiled = polygon(-1, kTriangle, {{0.1f, 0.2f}, {0.5f, 2.0f}, {0.9f, 0.1f}});
    EXPECT_TRUE(sameBytes(remapped({"*:*:*=b:*:*"}, tiled), tiled));
}

TEST(Remap, IdentityPairOnlyClamps) {
    const MeshPolygon p = polygon(5, kTriangle, {{1.001f, 0.3f}, {0.2f, -0.0015f}, {0.7f, 0.9f}});
    expectMoved(p, remapped({"*:*:*=*:*:*"}, p), 5, {{1, 0.3f}, {0.2f, 0}, {0.7f, 0.9f}});
}

TEST(Remap, PairsChainInListOrder) {
    const MeshPolygon a = polygon(0, kTriangle, {{0.1f, 0.2f}, {0.5f, 0.5f}, {0.9f, 0.1f}});
    const MeshPolygon b = polygon(1, kTriangle, {{0.1f, 0.2f}, {0.5f, 0.5f}, {0.9f, 0.1f}});
    EXPECT_EQ(remapped({"a:*:*=b:*:*", "b:*:*=c:*:*"}, a).texture, 2);
    EXPECT_EQ(remapped({"b:*:*=c:*:*", "a:*:*=b:*:*"}, a).texture, 1);
    EXPECT_EQ(remapped({"a:*:*=b:*:*", "b:*:*=a:*:*"}, a).texture, 0);
    EXPECT_EQ(remapped({"a:*:*=b:*:*", "b:*:*=a:*:*"}, b).texture, 0);

    // Coordinates chain too: top-left quarter to bottom-right, then on to bottom-left.
    const MeshPolygon q = polygon(2, kTriangle, {{0.125f, 0.25f}, {0, 0}, {0.5f, 0.5f}});
    expectMoved(
        q, remapped({"c:0,0:128x128=c:128,128:128x128", "c:128,128:128x128=c:0,128:128x128"}, q), 2,
        {{0.125f, 0.75f}, {0, 0.5f}, {0.5f, 1}});
}

TEST(Remap, PolygonIsMovedCompletelyOrNotAtAll) {
    // remapPolygon on its own, with a pair whose target lies elsewhere.
    TextureArea source = remaptest::area(0, 0.5f, 0, 0.5f, 2);
    TextureArea target = remaptest::area(0.5f, 1, 0.5f, 1, 6);
    MeshPolygon p = polygon(2, kQuad, {{0, 0}, {0.25f, 0.25f}, {0.5f, 0.5f}, {0.502f, 0}});
    const MeshPolygon before = p;
    remapPolygon(p, source, target);
    EXPECT_TRUE(sameBytes(p, before));
    p.uv[3] = TexCoord{0.5f, 0};
    remapPolygon(p, source, target);
    expectMoved(before, p, 6, {{0.5f, 0.5f}, {0.75f, 0.75f}, {1, 1}, {1, 0.5f}});
}

// The list's indexed application against the plain loop that offers the
// polygon to every pair in turn: on random lists of up to 100 pairs (few
// sheets, so that pairs chain often) and random polygons of every sheet,
// both give the same bytes and the same pairs catch the polygon.
TEST(Remap, IndexedApplicationEqualsEveryPairInTurn) {
    std::mt19937 random(20261223);
    const auto pick = [&](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    const auto sheetText = [&](bool source) {
        const int s = pick(5);
        if (s == 4 || (source && pick(4) == 0)) return std::string("*");
        return std::string(1, static_cast<char>("abcj"[s % 4]));
    };
    const auto areaText = [&] {
        if (pick(3) == 0) return std::string("*:*");
        const int x = 64 * pick(4), y = 64 * pick(4);
        return std::to_string(x) + "," + std::to_string(y) + ":" +
               std::to_string(64 * (1 + pick(4 - x / 64))) + "x" +
               std::to_string(64 * (1 + pick(4 - y / 64)));
    };
    const std::int16_t sheets[] = {-1, 0, 1, 2, 9, 5, 12, -10};
    for (int round = 0; round < 200; ++round) {
        RemapList list;
        const int pairs = 1 + pick(kMaxRemapSpecs);
        for (int i = 0; i < pairs; ++i) {
            const std::string spec = sheetText(true) + ":" + areaText() + "=" + sheetText(false) +
                                     ":" + areaText() + (pick(4) == 0 ? "rot" : "");
            ASSERT_EQ(printedBy([&] { EXPECT_TRUE(addSpec(list, spec)) << spec; }), "");
        }
        for (int k = 0; k < 200; ++k) {
            MeshPolygon p = polygon(sheets[pick(8)], pick(2) ? kQuad : kTriangle, {});
            for (TexCoord& uv : p.uv) {
                uv = TexCoord{static_cast<float>(pick(9)) / 8, static_cast<float>(pick(9)) / 8};
            }
            MeshPolygon plain = p;
            std::vector<int> plainCaught, indexedCaught;
            for (int i = 0; i < list.count(); ++i) {
                if (remapPolygon(plain, list.source(i), list.target(i))) plainCaught.push_back(i);
            }
            list.apply(p, [&](int i) { indexedCaught.push_back(i); });
            ASSERT_TRUE(sameBytes(p, plain)) << "round " << round << ", polygon " << k;
            ASSERT_EQ(indexedCaught, plainCaught) << "round " << round << ", polygon " << k;
        }
    }
}

// A large mesh remapped two polygons side by side gives what one polygon at a
// time gives.
TEST(Remap, ApplyToAllEqualsApplyingEachPolygon) {
    RemapList list;
    const char* specs[] = {"a:*:*=b:*:*",
                           "c:0,0:128x128=c:128,128:128x128",
                           "d:*:*=e:*:*rot",
                           "b:*:*=a:*:*",
                           "*:0,0:64x64=*:*:*",
                           "e:*:*=d:*:*",
                           "f:0,0:128x256=g:128,0:*",
                           "g:128,0:128x256=f:0,0:*",
                           "h:*:*=h:*:*rot"};
    for (const char* spec : specs)
        ASSERT_EQ(printedBy([&] { EXPECT_TRUE(addSpec(list, spec)); }), "");
    std::vector<MeshPolygon> all;
    for (int i = 0; i < 50001; ++i) {
        const float u = static_cast<float>(i % 256) / 256,
                    v = static_cast<float>(i / 256 % 256) / 256;
        all.push_back(polygon(static_cast<std::int16_t>(i % 7 ? i % 10 : -1),
                              i % 2 ? kQuad : kTriangle,
                              {{u, v}, {u + 0.25f, v}, {u, v + 0.25f}, {u + 0.25f, v + 0.25f}}));
    }
    std::vector<MeshPolygon> one = all;
    for (MeshPolygon& p : one) list.apply(p);
    list.applyToAll(all.data(), all.size());
    ASSERT_EQ(std::memcmp(all.data(), one.data(), all.size() * sizeof(MeshPolygon)), 0);
}

}  // namespace

// The same for random lists rich in whole-sheet pairs, which pass a sheet's
// plain polygons on without looking at them, on polygons whose coordinates
// lie where plain ends: -0 and +0, 1, within the tolerance outside, beyond
// it, NaN, a subnormal.
TEST(Remap, ApplyToAllEqualsApplyingEachPolygonForRandomLists) {
    std::mt19937 random(20261224);
    const auto pick = [&](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    const auto sheetText = [&] {
        const int s = pick(5);
        return s == 4 ? std::string("*") : std::string(1, "abcj"[s]);
    };
    const char* const areas[] = {"*:*", "*:*", "*:*", "0,0:128x128", "64,0:192x256", "0,0:64x64"};
    const float coordinates[] = {0.0f,  -0.0f,       1.0f,         0.5f,
                                 0.25f, 1.0f / 1024, -1.0f / 1024, 1.0f + 1.0f / 1024,
                                 1.5f,  -0.25f,      NAN,          1e-40f};
    const std::int16_t sheets[] = {-1, 0, 1, 2, 9, 5, 12, -10};
    for (int round = 0; round < 60; ++round) {
        RemapList list;
        const int pairs = 4 + pick(kMaxRemapSpecs - 3);
        for (int i = 0; i < pairs; ++i) {
            const std::string spec = sheetText() + ":" + areas[pick(6)] + "=" + sheetText() + ":" +
                                     areas[pick(3)] + (pick(4) == 0 ? "rot" : "");
            ASSERT_EQ(printedBy([&] { EXPECT_TRUE(addSpec(list, spec)) << spec; }), "");
        }
        std::vector<MeshPolygon> all;
        for (int k = 0; k < 2500; ++k) {
            MeshPolygon p = polygon(sheets[pick(8)], pick(2) ? kQuad : kTriangle, {});
            for (TexCoord& uv : p.uv) {
                // Mostly plain, so that the polygons take every path.
                uv = pick(8) ? TexCoord{static_cast<float>(pick(9)) / 8,
                                        static_cast<float>(pick(9)) / 8}
                             : TexCoord{coordinates[pick(12)], coordinates[pick(12)]};
            }
            all.push_back(p);
        }
        std::vector<MeshPolygon> one = all;
        for (MeshPolygon& p : one) list.apply(p);
        list.applyToAll(all.data(), all.size());
        for (std::size_t k = 0; k < all.size(); ++k) {
            ASSERT_TRUE(sameBytes(all[k], one[k])) << "round " << round << ", polygon " << k;
        }
    }
}
