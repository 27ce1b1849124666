// The remapper's list of (source, target) areas, filled from the command line,
// and its application to the polygons of a mesh.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "zo/instance_mesh.h"
#include "zo/texture_area.h"

// Specifications one run accepts.
inline constexpr int kMaxRemapSpecs = 100;

// Applies one pair to one polygon: when every corner's texture coordinate
// lies in `source` (on its sheet), the polygon gets the target's sheet (unless
// that is kAnySheet) and its coordinates mapped linearly onto `target`,
// clamped to the sheet and, for a rotated target, turned back, and true comes
// back. Otherwise the polygon stays exactly as it is and the result is false.
// The fourth pair of a triangle is never used.
bool remapPolygon(MeshPolygon& polygon, const TextureArea& source, const TextureArea& target);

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

// The parsed specifications of one run, in command-line order. The areas live
// in the list itself, in two parallel arrays of kMaxRemapSpecs slots.
//
// Beside them the list keeps an index: for each sheet A to J, the positions of
// the pairs whose source can catch a polygon of that sheet (the sheet's own
// and the '*' ones), in list order, and one more for every other sheet number
// ('*' sources only). A polygon then meets only the pairs that could catch it,
// yet in the same order and with the same chaining as if it had been offered
// to every pair: a pair that gives it another sheet hands it on to the next
// later pair of that sheet's index.
class RemapList {
public:
    int count() const { return count_; }
    bool isFull() const { return count_ == kMaxRemapSpecs; }
    const TextureArea& source(int i) const { return sources_[static_cast<std::size_t>(i)]; }
    const TextureArea& target(int i) const { return targets_[static_cast<std::size_t>(i)]; }

    // Appends one pair; the caller has made sure the list is not full.
    void append(const TextureArea& source, const TextureArea& target);
    // Empties the list.
    void release();

    // Applies the pairs in list order, each to the polygon as the earlier
    // ones left it: the same result as remapPolygon with every pair in turn.
    void apply(MeshPolygon& polygon) const {
        apply(polygon, [](int) {});
    }
    // The same, calling `caught(i)` for each pair i that caught the polygon.
    template <typename Caught>
    void apply(MeshPolygon& polygon, Caught&& caught) const;

    // apply() on each of `count` polygons. A polygon's result depends on
    // nothing but the polygon and the list, so the polygons are taken a block
    // at a time and each pair is offered in turn to the block's polygons of
    // its sheet; the result is the same.
    void applyToAll(MeshPolygon* polygons, std::size_t count) const;

private:
    // Sheets 0 to 9 have an index each; every other sheet number shares the last.
    static constexpr std::size_t kOtherSheets = 10;
    static std::size_t indexOf(std::int16_t sheet) {
        return sheet >= 0 && sheet < 10 ? static_cast<std::size_t>(sheet) : kOtherSheets;
    }

    std::array<TextureArea, kMaxRemapSpecs> sources_{};
    std::array<TextureArea, kMaxRemapSpecs> targets_{};
    std::array<PreparedPair, kMaxRemapSpecs> prepared_{};
    std::int32_t count_ = 0;
    std::array<std::array<std::uint8_t, kMaxRemapSpecs>, kOtherSheets + 1> index_{};
    std::array<std::uint8_t, kOtherSheets + 1> indexSize_{};
};

template <typename Caught>
void RemapList::apply(MeshPolygon& polygon, Caught&& caught) const {
    std::size_t sheetIndex = indexOf(polygon.texture);
    std::size_t at = 0;
    while (at < indexSize_[sheetIndex]) {
        const int pair = index_[sheetIndex][at];
        ++at;
        if (!prepared_[static_cast<std::size_t>(pair)].apply(polygon)) continue;
        caught(pair);
        const std::size_t now = indexOf(polygon.texture);
        if (now == sheetIndex) continue;
        // On to the first pair after this one that the new sheet's index holds.
        sheetIndex = now;
        at = 0;
        while (at < indexSize_[sheetIndex] && index_[sheetIndex][at] <= pair) ++at;
    }
}

// The run's list: filled by addSpec, applied by remapVisitor, which as a
// polygon visitor takes no context of its own.
extern RemapList remapList;

// Empties remapList when it goes, so that every way out of the main routine
// releases the list.
class RemapListRelease {
public:
    RemapListRelease() = default;
    RemapListRelease(const RemapListRelease&) = delete;
    RemapListRelease& operator=(const RemapListRelease&) = delete;
    ~RemapListRelease() { remapList.release(); }
};

// Parses one specification "source=target" and appends its pair to `list`
// (the run's remapList when none is given). On failure the message has been
// reported and the list is as it was. Refused besides the parser's own
// errors: a side longer than kMaxSideLength characters, and a specification
// beyond kMaxRemapSpecs.
bool addSpec(RemapList& list, std::string_view spec);
bool addSpec(std::string_view spec);

// The polygon visitor of the run: applies remapList to the polygon, each pair
// seeing what the earlier ones made of it.
void remapVisitor(MeshPolygon& polygon, std::uint32_t& extraValue, std::int32_t& surfaceType,
                  MeshVertex* vertices);
