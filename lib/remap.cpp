#include "zo/remap.h"

#include <string>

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
    : uLow_(double{source.left} - kMatchTolerance),
      uHigh_(double{source.right} + kMatchTolerance),
      vLow_(double{source.top} - kMatchTolerance),
      vHigh_(double{source.bottom} + kMatchTolerance),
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

void remapVisitor(MeshPolygon& polygon, std::uint32_t&, std::int32_t&, MeshVertex*) {
    remapList.apply(polygon);
}
