#include "zo/remap.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "remap_engine.h"
#include "zo/report.h"

namespace zo {

RemapList::RemapList() : prepared_(std::make_unique<Prepared>()) {}
RemapList::~RemapList() = default;

void RemapList::apply(MeshPolygon& polygon) const {
    applyIndexed(polygon, [](int) {});
}

void RemapList::apply(MeshPolygon& polygon, const std::function<void(int)>& caught) const {
    applyIndexed(polygon, caught);
}

void RemapList::append(const TextureArea& source, const TextureArea& target) {
    const auto at = static_cast<std::uint8_t>(count_);
    sources_[at] = source;
    targets_[at] = target;
    prepared_->pairs[at] = PreparedPair(source, target);
    ++count_;
    const auto add = [&](std::size_t sheetIndex) {
        index_[sheetIndex][indexSize_[sheetIndex]++] = at;
    };
    if (source.sheet == kAnySheet) {
        for (std::size_t sheetIndex = 0; sheetIndex <= kOtherSheets; ++sheetIndex) add(sheetIndex);
    } else {
        // A lettered source (sheets A to J only) catches its own sheet alone.
        add(indexOf(source.sheet));
    }
}

void RemapList::release() {
    count_ = 0;
    indexSize_.fill(0);
}

namespace {

// The least float not below `bound`, and the greatest not above it.
float floatNotBelow(double bound) {
    const float nearest = static_cast<float>(bound);
    return double{nearest} < bound ? std::nextafter(nearest, INFINITY) : nearest;
}
float floatNotAbove(double bound) {
    const float nearest = static_cast<float>(bound);
    return double{nearest} > bound ? std::nextafter(nearest, -INFINITY) : nearest;
}

// Whether t + (c - s) * k, for every float c that a source can hold, gives
// in float operations the float that the same figures in double round to.
// So it does when k is a power of two not below 1, and the source starts at
// +0 or the target at 0: with s = +0, c - s is c and c * k is exact, so
// only the addition rounds, and a sum of two floats rounded to double and
// then to float is the sum rounded to float at once (double has more than
// twice float's digits plus two). With t = 0, only c - s rounds, likewise,
// and scaling by k commutes with the rounding; a difference too small for
// float's normal range is exact in both, as c lies within it of s, and a
// source of at least 2^-20 keeps c - s clear of the smallest floats.
bool mapsExactlyInFloat(float s, float t, double k) {
    int exponent = 0;
    if (!(k >= 1 && k <= 65536 && std::frexp(k, &exponent) == 0.5)) return false;
    if (s == 0 && !std::signbit(s)) return true;
    return t == 0 && std::fabs(s) >= 0x1p-20;
}

// The rectangle from +0 to 1 both ways.
bool isWholeSheet(const TextureArea& area) {
    return area.left == 0 && !std::signbit(area.left) && area.top == 0 && !std::signbit(area.top) &&
           area.right == 1 && area.bottom == 1;
}

bool fitsSide(std::string_view side) {
    if (side.size() <= kMaxSideLength) return true;
    reportMessage("Error: '%s' is too long (at most %zu characters)\n", std::string(side).c_str(),
                  kMaxSideLength);
    return false;
}

}  // namespace

bool addSpec(RemapList& list, std::string_view spec) {
    const std::string whole(spec);
    if (list.isFull()) {
        reportMessage("Error: Spec '%s' is one too many (at most %d specifications)\n",
                      whole.c_str(), kMaxRemapSpecs);
        return false;
    }
    const std::size_t equals = spec.find('=');
    if (equals == std::string_view::npos) {
        reportMessage("Error: Spec '%s' is malformatted, since it contains no '='\n",
                      whole.c_str());
        return false;
    }
    // Every later '=' belongs to the target side.
    const std::string_view sourceSide = spec.substr(0, equals);
    const std::string_view targetSide = spec.substr(equals + 1);
    if (!fitsSide(sourceSide) || !fitsSide(targetSide)) return false;

    TextureArea source;
    if (!source.parse(sourceSide, wholeSheetArea)) return false;
    // Checked after the whole source has parsed, so its own messages come first.
    if (source.rotated) {
        reportMessage("Error: Spec '%s' specifies 'rot' for the source, not the target\n",
                      whole.c_str());
        return false;
    }
    TextureArea target;
    if (!target.parse(targetSide, source)) return false;

    list.append(source, target);
    return true;
}

PreparedPair::PreparedPair(const TextureArea& source, const TextureArea& target)
    : uLow_(floatNotBelow(double{source.left} - kMatchTolerance)),
      uHigh_(floatNotAbove(double{source.right} + kMatchTolerance)),
      vLow_(floatNotBelow(double{source.top} - kMatchTolerance)),
      vHigh_(floatNotAbove(double{source.bottom} + kMatchTolerance)),
      lowAndNegatedHigh_{uLow_, vLow_, -uHigh_, -vHigh_},
      sourceSheet_(source.sheet),
      targetSheet_(target.sheet),
      rotated_(target.rotated) {
    // Never a division by zero: every accepted source is at least kMinAreaSize wide and high.
    const double scaleU =
        (double{target.right} - double{target.left}) / (double{source.right} - double{source.left});
    const double scaleV =
        (double{target.bottom} - double{target.top}) / (double{source.bottom} - double{source.top});
    source_ = WideCorner{source.left, source.top};
    target_ = WideCorner{target.left, target.top};
    scale_ = WideCorner{scaleU, scaleV};
    inFloat_ = mapsExactlyInFloat(source.left, target.left, scaleU) &&
               mapsExactlyInFloat(source.top, target.top, scaleV);
    floatSource_ = Quad{source.left, source.top, source.left, source.top};
    floatTarget_ = Quad{target.left, target.top, target.left, target.top};
    floatScale_ = Quad{static_cast<float>(scaleU), static_cast<float>(scaleV),
                       static_cast<float>(scaleU), static_cast<float>(scaleV)};
    // The mapping, 0 + (c - 0) * 1, then gives back every plain coordinate.
    relabels_ = isWholeSheet(source) && isWholeSheet(target) && !target.rotated;
    // A moved coordinate is clamped to [0, 1]; it is -0 only when the
    // target's origin is (a sum is -0 only of two -0s), and a turn's 1 - u
    // never is.
    leavesPlain_ = !std::signbit(target.left) && !std::signbit(target.top);
}

bool remapPolygon(MeshPolygon& polygon, const TextureArea& source, const TextureArea& target) {
    return PreparedPair(source, target).apply(polygon);
}

void RemapList::applyToAll(MeshPolygon* polygons, std::size_t count) const {
    // Sorting the polygons by sheet pays only for more than a few pairs.
    if (count_ < 4) {
        for (std::size_t i = 0; i < count; ++i) apply(polygons[i]);
        return;
    }
    // Pair after pair, in list order, over a block of polygons few enough to
    // stay in the processor's nearest caches. Each polygon sees the pairs in
    // list order as apply() offers them, so the chaining is the same: a pair
    // that gives a polygon another sheet moves it into that sheet's members,
    // which only the later pairs visit. The polygons a pair meets are
    // independent of one another, so the processor overlaps their work, and
    // the order of a sheet's members does not matter.
    //
    // A sheet's members come in two groups: the plain ones (isPlain), which
    // a whole-sheet pair without rotation catches and leaves as they are but
    // for the sheet, and the rest. Such a pair hands the plain group on to
    // its target sheet at once, without a look at any polygon; the sheets of
    // a block's polygons are written once, from their groups, at its end.
    constexpr std::size_t kBlock = 1024;
    constexpr std::size_t kSheets = kOtherSheets + 1;
    constexpr std::size_t kStays = kSheets;
    constexpr std::size_t kPlain = 0, kRest = 1;
    struct Group {
        std::size_t count = 0;
        std::array<std::uint16_t, kBlock> members;
    };
    std::array<std::array<Group, 2>, kSheets> groups;
    // Each polygon's corner bounds, kept up to date as it moves: a pair then
    // tests four numbers rather than every corner.
    std::array<PreparedPair::CornerBounds, kBlock> bounds;
    for (std::size_t begin = 0; begin < count; begin += kBlock) {
        MeshPolygon* block = polygons + begin;
        const std::size_t size = std::min(kBlock, count - begin);
        for (auto& sheet : groups) {
            for (Group& group : sheet) group.count = 0;
        }
        for (std::size_t k = 0; k < size; ++k) {
            Group& group =
                groups[indexOf(block[k].texture)][PreparedPair::isPlain(block[k]) ? kPlain : kRest];
            group.members[group.count++] = static_cast<std::uint16_t>(k);
            bounds[k] = PreparedPair::boundsOf(block[k]);
        }
        for (std::size_t pairIndex = 0; pairIndex < static_cast<std::size_t>(count_); ++pairIndex) {
            // A copy, so that the pair's figures stay in registers while the
            // polygons are written.
            const PreparedPair pair = prepared_->pairs[pairIndex];
            const TextureArea& source = sources_[pairIndex];
            const TextureArea& target = targets_[pairIndex];
            const std::size_t to = target.sheet == kAnySheet ? kStays : indexOf(target.sheet);
            // The group the polygons this pair moves join, and the other one.
            const std::size_t joined = pair.leavesPlain() ? kPlain : kRest;
            const std::size_t other = 1 - joined;
            // Offers the pair to one group of one sheet; those it moves
            // into another group join that group's members.
            const auto offer = [&](std::size_t sheetIndex, std::size_t kind) {
                Group& here = groups[sheetIndex][kind];
                Group& there = groups[to == kStays ? sheetIndex : to][joined];
                if (kind == kPlain && pair.relabels()) {
                    if (&there == &here) return;
                    std::copy_n(here.members.begin(), here.count,
                                there.members.begin() + static_cast<std::ptrdiff_t>(there.count));
                    there.count += here.count;
                    here.count = 0;
                    return;
                }
                const std::size_t n = here.count;
                if (&there == &here) {
                    for (std::size_t m = 0; m < n; ++m) {
                        const std::uint16_t k = here.members[m];
                        if (pair.holds(bounds[k])) pair.moveCorners(block[k], bounds[k]);
                    }
                    return;
                }
                std::size_t kept = 0;
                for (std::size_t m = 0; m < n; ++m) {
                    const std::uint16_t k = here.members[m];
                    if (pair.holds(bounds[k])) {
                        pair.moveCorners(block[k], bounds[k]);
                        there.members[there.count++] = k;
                    } else {
                        here.members[kept++] = k;
                    }
                }
                here.count = kept;
            };
            // The group that the moved polygons join is offered the pair
            // before any other, so that they do not meet it a second time.
            const auto offerSheet = [&](std::size_t sheetIndex) {
                offer(sheetIndex, joined);
                offer(sheetIndex, other);
            };
            if (source.sheet != kAnySheet) {
                offerSheet(indexOf(source.sheet));
                continue;
            }
            // A '*' source meets every sheet, the target sheet first.
            if (to != kStays) offerSheet(to);
            for (std::size_t sheetIndex = 0; sheetIndex < kSheets; ++sheetIndex) {
                if (sheetIndex != to) offerSheet(sheetIndex);
            }
        }
        // The sheets A to J have their numbers; a target is never another
        // sheet, so the other sheets' polygons kept theirs.
        for (std::size_t sheetIndex = 0; sheetIndex < kOtherSheets; ++sheetIndex) {
            for (const Group& group : groups[sheetIndex]) {
                for (std::size_t m = 0; m < group.count; ++m) {
                    block[group.members[m]].texture = static_cast<std::int16_t>(sheetIndex);
                }
            }
        }
    }
}

}  // namespace zo
