#include "zo/remap.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "zo/platform.h"
#include "zo/report.h"

RemapList remapList;

void RemapList::append(const TextureArea& source, const TextureArea& target) {
    const auto at = static_cast<std::uint8_t>(count_);
    sources_[at] = source;
    targets_[at] = target;
    prepared_[at] = PreparedPair(source, target);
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

bool fitsSide(std::string_view side) {
    if (side.size() <= kMaxSideLength) return true;
    reportMessage("Error: '%s' is too long (at most %zu characters)\n", std::string(side).c_str(),
                  kMaxSideLength);
    return false;
}

}  // namespace

bool addSpec(std::string_view spec) { return addSpec(remapList, spec); }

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
      sourceLeft_(source.left),
      sourceTop_(source.top),
      targetLeft_(target.left),
      targetTop_(target.top),
      // Never a division by zero: every accepted source is at least kMinAreaSize wide and high.
      scaleU_((double{target.right} - double{target.left}) /
              (double{source.right} - double{source.left})),
      scaleV_((double{target.bottom} - double{target.top}) /
              (double{source.bottom} - double{source.top})),
      sourceSheet_(source.sheet),
      targetSheet_(target.sheet),
      rotated_(target.rotated) {}

bool remapPolygon(MeshPolygon& polygon, const TextureArea& source, const TextureArea& target) {
    return PreparedPair(source, target).apply(polygon);
}

void RemapList::applyRange(MeshPolygon* polygons, std::size_t begin, std::size_t end) const {
    // Two polygons at a time: each pair a polygon meets waits for the result
    // of the one before, and the processor can work on the other polygon's
    // pair meanwhile.
    std::size_t i = begin;
    for (; i + 1 < end; i += 2) {
        Walk first = startWalk(polygons[i]), second = startWalk(polygons[i + 1]);
        bool firstGoes = true, secondGoes = true;
        while (firstGoes && secondGoes) {
            firstGoes = step(first);
            secondGoes = step(second);
        }
        while (firstGoes) firstGoes = step(first);
        while (secondGoes) secondGoes = step(second);
    }
    if (i < end) apply(polygons[i]);
}

void RemapList::applyToAll(MeshPolygon* polygons, std::size_t count) const {
    const auto applyRange = [this, polygons](std::size_t begin, std::size_t end) {
        this->applyRange(polygons, begin, end);
    };
    // With fewer polygons or pairs than these a thread costs more than it saves.
    constexpr std::size_t kPolygonsPerThread = 8192;
    constexpr int kFewestPairs = 8;
    constexpr unsigned kMostThreads = 8;
    const std::size_t wanted =
        count_ < kFewestPairs ? 1
                              : std::min<std::size_t>({count / kPolygonsPerThread,
                                                       platform::availableThreads(), kMostThreads});
    std::vector<std::thread> helpers;
    std::size_t done = 0;
    if (wanted > 1) {
        const std::size_t share = count / wanted;
        try {
            for (std::size_t t = 1; t < wanted; ++t) {
                helpers.emplace_back(applyRange, done, done + share);
                done += share;
            }
        } catch (const std::system_error&) {
            // No more threads to be had: this one does the rest.
        }
    }
    applyRange(done, count);
    for (std::thread& helper : helpers) helper.join();
}

void remapVisitor(MeshPolygon& polygon, std::uint32_t&, std::int32_t&, MeshVertex*) {
    remapList.apply(polygon);
}
