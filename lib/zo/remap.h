// The remapper's list of (source, target) areas, filled from the command line,
// and its application to the polygons of a mesh.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "zo/instance_mesh.h"
#include "zo/sheet.h"
#include "zo/texture_area.h"

namespace zo {

// Specifications one run accepts.
inline constexpr int kMaxRemapSpecs = 100;

// Applies one pair to one polygon: when every corner's texture coordinate
// lies in `source` (on its sheet), the polygon gets the target's sheet (unless
// that is kAnySheet) and its coordinates mapped linearly onto `target`,
// clamped to the sheet and, for a rotated target, turned back, and true comes
// back. Otherwise the polygon stays exactly as it is and the result is false.
// The fourth pair of a triangle is never used.
bool remapPolygon(MeshPolygon& polygon, const TextureArea& source, const TextureArea& target);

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
    RemapList();
    ~RemapList();
    RemapList(const RemapList&) = delete;
    RemapList& operator=(const RemapList&) = delete;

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
    void apply(MeshPolygon& polygon) const;
    // The same, calling `caught(i)` for each pair i that caught the polygon.
    void apply(MeshPolygon& polygon, const std::function<void(int)>& caught) const;

    // apply() on each of `count` polygons. A polygon's result depends on
    // nothing but the polygon and the list, so the polygons are taken a block
    // at a time and each pair is offered in turn to the block's polygons of
    // its sheet; the result is the same.
    void applyToAll(MeshPolygon* polygons, std::size_t count) const;

private:
    // apply(): the pairs of the polygon's sheet index, in list order.
    template <typename Caught>
    void applyIndexed(MeshPolygon& polygon, Caught&& caught) const;

    // The sheets A to J have an index each; every other sheet number shares the last.
    static constexpr std::size_t kOtherSheets = kSheetLetters;
    static std::size_t indexOf(std::int16_t sheet) {
        return sheet >= 0 && sheet < kSheetLetters ? static_cast<std::size_t>(sheet) : kOtherSheets;
    }

    std::array<TextureArea, kMaxRemapSpecs> sources_{};
    std::array<TextureArea, kMaxRemapSpecs> targets_{};
    // Each pair with its bounds and factors worked out once, in the form the
    // engine applies (remap.cpp's own).
    struct Prepared;
    std::unique_ptr<Prepared> prepared_;
    std::int32_t count_ = 0;
    std::array<std::array<std::uint8_t, kMaxRemapSpecs>, kOtherSheets + 1> index_{};
    std::array<std::uint8_t, kOtherSheets + 1> indexSize_{};
};

// Parses one specification "source=target" and appends its pair to `list`.
// On failure the message has been reported and the list is as it was.
// Refused besides the parser's own errors: a side longer than kMaxSideLength
// characters, and a specification beyond kMaxRemapSpecs.
bool addSpec(RemapList& list, std::string_view spec);

}  // namespace zo
