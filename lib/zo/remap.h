// The remapper's list of (source, target) areas, filled from the command line,
// and its application to the polygons of a mesh.
#pragma once

#include <array>
#include <cstdint>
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
// once, in the same double precision, so that applying it gives the same
// bytes as remapPolygon with its two areas.
class PreparedPair {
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
        if (targetSheet_ != kAnySheet) polygon.texture = targetSheet_;
        for (int i = 0; i < corners; ++i) {
            TexCoord& uv = polygon.uv[i];
            float nu = static_cast<float>(targetLeft_ + (uv.u - sourceLeft_) * scaleU_);
            float nv = static_cast<float>(targetTop_ + (uv.v - sourceTop_) * scaleV_);
            // A corner inside only by the tolerance would land off the sheet.
            nu = nu < 0.0f ? 0.0f : nu;
            nu = nu > 1.0f ? 1.0f : nu;
            nv = nv < 0.0f ? 0.0f : nv;
            nv = nv > 1.0f ? 1.0f : nv;
            if (rotated_) {
                // A quarter turn anticlockwise back out of the turned target rectangle.
                uv = TexCoord{nv, 1.0f - nu};
            } else {
                uv = TexCoord{nu, nv};
            }
        }
        return true;
    }

private:
    // TextureArea::contains's bounds, the source widened by kMatchTolerance
    // in double, as the floats nearest inside them: for a float u, u >= B
    // exactly when u >= the least float not below B, and so on.
    float uLow_ = 0, uHigh_ = 0, vLow_ = 0, vHigh_ = 0;
    double sourceLeft_ = 0, sourceTop_ = 0, targetLeft_ = 0, targetTop_ = 0;
    double scaleU_ = 0, scaleV_ = 0;
    std::int16_t sourceSheet_ = kAnySheet;
    std::int16_t targetSheet_ = kAnySheet;
    bool rotated_ = false;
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
    // nothing but the polygon and the list, so a large mesh is shared out
    // among a few threads where the system has them; the result is the same.
    void applyToAll(MeshPolygon* polygons, std::size_t count) const;

private:
    // Where apply() stands with one polygon: the index it walks and the
    // position in it. Step by step, so that two polygons can be walked
    // side by side (see applyToAll).
    struct Walk {
        MeshPolygon* polygon;
        std::size_t sheetIndex;
        std::size_t at;
    };
    Walk startWalk(MeshPolygon& polygon) const { return {&polygon, indexOf(polygon.texture), 0}; }
    // Offers the walk's polygon to its next pair; false when none is left.
    bool step(Walk& walk) const {
        if (walk.at >= indexSize_[walk.sheetIndex]) return false;
        const int pair = index_[walk.sheetIndex][walk.at];
        ++walk.at;
        if (!prepared_[static_cast<std::size_t>(pair)].apply(*walk.polygon)) return true;
        const std::size_t now = indexOf(walk.polygon->texture);
        if (now != walk.sheetIndex) {
            walk.sheetIndex = now;
            walk.at = 0;
            while (walk.at < indexSize_[now] && index_[now][walk.at] <= pair) ++walk.at;
        }
        return true;
    }
    void applyRange(MeshPolygon* polygons, std::size_t begin, std::size_t end) const;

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
