#include "zo/remap.h"

#include <string>

#include "zo/report.h"

RemapList remapList;

void RemapList::append(const TextureArea& source, const TextureArea& target) {
    sources_[static_cast<std::size_t>(count_)] = source;
    targets_[static_cast<std::size_t>(count_)] = target;
    ++count_;
}

namespace {

bool fitsSide(std::string_view side) {
    if (side.size() <= kMaxSideLength) return true;
    reportMessage("Error: '%s' is too long (at most %zu characters)\n", std::string(side).c_str(),
                  kMaxSideLength);
    return false;
}

}  // namespace

bool addSpec(std::string_view spec) {
    const std::string whole(spec);
    if (remapList.isFull()) {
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

    remapList.append(source, target);
    return true;
}

void remapPolygon(MeshPolygon& polygon, const TextureArea& source, const TextureArea& target) {
    const int corners = polygon.cornerCount();
    for (int i = 0; i < corners; ++i) {
        if (!source.contains(polygon.texture, polygon.uv[i])) return;
    }
    if (target.sheet != kAnySheet) polygon.texture = target.sheet;

    const double sL = source.left, sR = source.right, sT = source.top, sB = source.bottom;
    const double tL = target.left, tR = target.right, tT = target.top, tB = target.bottom;
    // Never a division by zero: every accepted source is at least kMinAreaSize wide and high.
    const double scaleU = (tR - tL) / (sR - sL);
    const double scaleV = (tB - tT) / (sB - sT);
    for (int i = 0; i < corners; ++i) {
        TexCoord& uv = polygon.uv[i];
        float nu = static_cast<float>(tL + (uv.u - sL) * scaleU);
        float nv = static_cast<float>(tT + (uv.v - sT) * scaleV);
        // A corner inside only by the tolerance would land off the sheet.
        if (nu < 0.0f) nu = 0.0f;
        if (nu > 1.0f) nu = 1.0f;
        if (nv < 0.0f) nv = 0.0f;
        if (nv > 1.0f) nv = 1.0f;
        if (target.rotated) {
            // A quarter turn anticlockwise back out of the turned target rectangle.
            uv = TexCoord{nv, 1.0f - nu};
        } else {
            uv = TexCoord{nu, nv};
        }
    }
}

void remapVisitor(MeshPolygon& polygon, std::uint32_t&, std::int32_t&, MeshVertex*) {
    for (int i = 0; i < remapList.count(); ++i) {
        remapPolygon(polygon, remapList.source(i), remapList.target(i));
    }
}
