// The remap engine: each pair prepared for fast application, and the walk
// of a polygon through the list's index. Private to the library: it works on
// the compiler's vector types (GCC's and Clang's), which the installed
// zo/remap.h leaves out so that any C++20 compiler can include it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "zo/instance_mesh.h"
#include "zo/remap.h"
#include "zo/texture_area.h"

namespace zo {

// One pair as remapPolygon applies it, with its bounds and factors worked out
// once, so that applying it gives the same bytes as remapPolygon with its two
// areas: the mapping computed in double and stored as float.
class PreparedPair {
    // Vectors of the compiler (GCC's and Clang's alike), whose operations
    // work on every lane at once: two corners' (u, v), and one corner's.
    using Quad = float __attribute__((vector_size(4 * sizeof(float))));
    using Corner = float __attribute__((vector_size(2 * sizeof(float))));
    using WideCorner = double __attribute__((vector_size(2 * sizeof(double))));
    using Mask = std::int32_t __attribute__((vector_size(4 * sizeof(std::int32_t))));

public:
    PreparedPair() = default;
    PreparedPair(const TextureArea& source, const TextureArea& target);

    // remapPolygon with this pair's areas.
    bool apply(MeshPolygon& polygon) const {
        const int corners = polygon.cornerCount();
        if (sourceSheet_ != kAnySheet && sourceSheet_ != polygon.texture) return false;
        // All corners tested at once, without a branch per corner: which
        // polygons match varies too much for a branch to be guessed right.
        // A NaN, for which every comparison is false, is outside.
        bool inside = true;
        for (int i = 0; i < 4; ++i) {
            const float u = polygon.uv[i].u, v = polygon.uv[i].v;
            inside &=
                ((u >= uLow_) & (u <= uHigh_) & (v >= vLow_) & (v <= vHigh_)) | (i >= corners);
        }
        if (!inside) return false;
        CornerBounds moved;
        move(polygon, moved);
        return true;
    }

    // The least texture coordinates of a polygon's corners and the
    // greatest negated, (low u, low v, -high u, -high v), so that one
    // comparison tells whether a pair holds them; NaN lanes when a corner has
    // a NaN, which no pair holds.
    struct CornerBounds {
        Quad lowAndNegatedHigh;
    };
    static CornerBounds boundsOf(const MeshPolygon& polygon) {
        const int corners = polygon.cornerCount();
        float lowU = polygon.uv[0].u, lowV = polygon.uv[0].v, highU = lowU, highV = lowV;
        bool nan = false;
        for (int i = 0; i < corners; ++i) {
            const float u = polygon.uv[i].u, v = polygon.uv[i].v;
            nan |= (u != u) | (v != v);
            lowU = u < lowU ? u : lowU;
            highU = u > highU ? u : highU;
            lowV = v < lowV ? v : lowV;
            highV = v > highV ? v : highV;
        }
        if (nan) return CornerBounds{Quad{NAN, NAN, NAN, NAN}};
        return CornerBounds{Quad{lowU, lowV, -highU, -highV}};
    }
    // Whether every corner of a polygon with these bounds lies in the source
    // area: what apply() tests besides the sheet.
    bool holds(const CornerBounds& b) const {
        const Mask inside = b.lowAndNegatedHigh >= lowAndNegatedHigh_;
        std::uint64_t halves[2];
        std::memcpy(halves, &inside, sizeof halves);
        return (halves[0] & halves[1]) == ~std::uint64_t{0};
    }

    // Whether a whole-sheet pair without rotation leaves every used texture
    // coordinate of the polygon as it is: each one lies in [+0, 1]. A -0 is
    // not plain, as the mapping writes +0 for it, nor is a NaN.
    static bool isPlain(const MeshPolygon& polygon) {
        // Non-negative floats order as their bits do; a sign bit or a NaN
        // makes the bits greater than those of 1.
        std::uint32_t bits[8];
        std::memcpy(bits, polygon.uv, sizeof bits);
        const auto used = static_cast<std::size_t>(2 * polygon.cornerCount());
        return *std::max_element(bits, bits + used) <= kBitsOfOne;
    }
    // Whether the pair takes the whole sheet to the whole sheet, unrotated:
    // a plain polygon it catches changes its sheet alone.
    bool relabels() const { return relabels_; }
    // Whether every polygon the pair moves comes out plain.
    bool leavesPlain() const { return leavesPlain_; }

    // The polygon moved by this pair, once it is known to match; `bounds`
    // becomes its corners' bounds after the move.
    void move(MeshPolygon& polygon, CornerBounds& bounds) const {
        moveCorners(polygon, bounds);
        if (targetSheet_ != kAnySheet) polygon.texture = targetSheet_;
    }
    // move() but for the sheet, which the caller sets.
    void moveCorners(MeshPolygon& polygon, CornerBounds& bounds) const {
        // Two corners at a time, u and v side by side, each step on all of
        // their lanes at once. A triangle's fourth pair is kept as it is; its
        // lanes work on a copy of the first corner meanwhile, which keeps the
        // bounds true.
        Quad first, second;
        std::memcpy(&first, &polygon.uv[0], sizeof first);
        std::memcpy(&second, &polygon.uv[2], sizeof second);
        const bool quad = polygon.cornerCount() == 4;
        const Quad kept = second;
        if (!quad) second = __builtin_shufflevector(second, first, 0, 1, 4, 5);
        first = mapped(first);
        second = mapped(second);
        const Quad low = first < second ? first : second;
        const Quad high = first > second ? first : second;
        const Quad lowest = __builtin_shufflevector(low, low, 2, 3, 0, 1);
        const Quad highest = __builtin_shufflevector(high, high, 2, 3, 0, 1);
        const Quad lows = low < lowest ? low : lowest;
        const Quad highs = high > highest ? high : highest;
        bounds.lowAndNegatedHigh = __builtin_shufflevector(lows, -highs, 0, 1, 4, 5);
        if (!quad) second = __builtin_shufflevector(second, kept, 0, 1, 6, 7);
        std::memcpy(&polygon.uv[0], &first, sizeof first);
        std::memcpy(&polygon.uv[2], &second, sizeof second);
    }

private:
    // The bits of the float 1 (IEEE 754 single precision).
    static constexpr std::uint32_t kBitsOfOne = 0x3F800000;
    static_assert(std::numeric_limits<float>::is_iec559);
    // TextureArea::contains's bounds, the source widened by kMatchTolerance
    // in double, as the floats nearest inside them: for a float u, u >= B
    // exactly when u >= the least float not below B, and so on.
    float uLow_ = 0, uHigh_ = 0, vLow_ = 0, vHigh_ = 0;
    // The same as (uLow_, vLow_, -uHigh_, -vHigh_), for holds().
    Quad lowAndNegatedHigh_{};
    // Two corners mapped, clamped and, for a rotated target, turned.
    Quad mapped(Quad corners) const {
        Quad m = inFloat_ ? floatTarget_ + (corners - floatSource_) * floatScale_
                          : mappedInDouble(corners);
        // A corner inside only by the tolerance would land off the sheet.
        const Quad zero{}, one = zero + 1.0f;
        m = zero > m ? zero : m;
        m = one < m ? one : m;
        if (!rotated_) return m;
        // A quarter turn anticlockwise back out of the turned target rectangle.
        const Quad turned = __builtin_shufflevector(m, m, 1, 0, 3, 2);
        const Quad flipped = one - m;
        return __builtin_shufflevector(turned, flipped, 0, 4, 2, 6);
    }
    Quad mappedInDouble(Quad corners) const {
        const Corner a = __builtin_shufflevector(corners, corners, 0, 1);
        const Corner b = __builtin_shufflevector(corners, corners, 2, 3);
        const WideCorner wideA = __builtin_convertvector(a, WideCorner);
        const WideCorner wideB = __builtin_convertvector(b, WideCorner);
        const Corner mappedA =
            __builtin_convertvector(target_ + (wideA - source_) * scale_, Corner);
        const Corner mappedB =
            __builtin_convertvector(target_ + (wideB - source_) * scale_, Corner);
        return __builtin_shufflevector(mappedA, mappedB, 0, 1, 2, 3);
    }

    // The mapping's figures for u and v: source and target origin and scale.
    WideCorner source_{}, target_{}, scale_{};
    // The same figures in float, for two corners, where the mapping in float
    // gives the very float the mapping in double rounds to (inFloat_; which
    // pairs those are, and why, mapsExactlyInFloat in remap.cpp says).
    Quad floatSource_{}, floatTarget_{}, floatScale_{};
    bool inFloat_ = false;
    std::int16_t sourceSheet_ = kAnySheet;
    std::int16_t targetSheet_ = kAnySheet;
    bool rotated_ = false;
    bool relabels_ = false;
    bool leavesPlain_ = false;
};

struct RemapList::Prepared {
    std::array<PreparedPair, kMaxRemapSpecs> pairs{};
};

template <typename Caught>
void RemapList::applyIndexed(MeshPolygon& polygon, Caught&& caught) const {
    std::size_t sheetIndex = indexOf(polygon.texture);
    std::size_t at = 0;
    while (at < indexSize_[sheetIndex]) {
        const int pair = index_[sheetIndex][at];
        ++at;
        if (!prepared_->pairs[static_cast<std::size_t>(pair)].apply(polygon)) continue;
        caught(pair);
        const std::size_t now = indexOf(polygon.texture);
        if (now == sheetIndex) continue;
        // On to the first pair after this one that the new sheet's index holds.
        sheetIndex = now;
        at = 0;
        while (at < indexSize_[sheetIndex] && index_[sheetIndex][at] <= pair) ++at;
    }
}

}  // namespace zo
