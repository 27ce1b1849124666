/*
 * Works out how a list of sheet remaps changes a mesh's texture layout, and words the notes that
 * go with the drawing. The constructor does the work: it copies the mesh's polygons, lets the list
 * change the copies, and keeps the earlier state of the polygons a pair caught. Sheets met before
 * or after the change become panels. moved() and notes() then just read that result, and moved()
 * depends on the caught polygons standing in index order.
 */
#include "zo/texture_layout.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "texture_layout_polygon.h"

namespace zo {

using layout_detail::hasFiniteCorners;
using layout_detail::isLettered;
using layout_detail::polygonCountText;

namespace {

// Compares the coordinates bit for bit, so a NaN equals the same NaN, while 0 and -0 differ. The
// corner count comes from `a`, so both polygons must have the same number of corners.
bool sameLayout(const MeshPolygon& a, const MeshPolygon& b) {
    if (a.texture != b.texture) return false;
    return std::memcmp(a.uv, b.uv, sizeof(TexCoord) * static_cast<std::size_t>(a.cornerCount())) ==
           0;
}

// The edges 0 and 1 count as on the sheet. A NaN fails none of these comparisons and would pass,
// which is why notes() asks hasFiniteCorners first.
bool liesOnSheet(const MeshPolygon& p) {
    for (int i = 0; i < p.cornerCount(); ++i) {
        if (p.uv[i].u < 0 || p.uv[i].u > 1 || p.uv[i].v < 0 || p.uv[i].v > 1) return false;
    }
    return true;
}

}  // namespace

TextureLayout::TextureLayout(const InstanceMesh& mesh, const RemapList& list)
    : caught_(static_cast<std::size_t>(list.count()), 0) {
    for (int i = 0; i < list.count(); ++i) {
        sources_.push_back(list.source(i));
        targets_.push_back(list.target(i));
    }
    polygons_.assign(mesh.polygons.get(), mesh.polygons.get() + mesh.polygonCount);
    // Room for every polygon caught, taken once: what is never reached is
    // never touched, and nothing is copied as the arrays grow.
    if (list.count() > 0) {
        caughtPolygons_.reserve(polygons_.size());
        caughtPairs_.reserve(polygons_.size());
    }
    for (std::size_t i = 0; i < polygons_.size(); ++i) {
        MeshPolygon& after = polygons_[i];
        // Where this polygon's run in caughtPairs_ begins. With 5 entries stored and two pairs
        // catching the polygon, the run starts at 5 and is 2 long.
        const std::size_t first = caughtPairs_.size();
        list.apply(after, [&](int pair) {
            ++caught_[static_cast<std::size_t>(pair)];
            // Pairs are stored as one byte, so a list must keep its pair numbers below 256.
            caughtPairs_.push_back(static_cast<std::uint8_t>(pair));
        });
        const MeshPolygon& before = mesh.polygons[i];
        if (caughtPairs_.size() != first) {
            // A polygon that was caught but ends with the same layout is still recorded, with its
            // moved flag false.
            caughtPolygons_.push_back({i, before, static_cast<std::uint32_t>(first),
                                       static_cast<std::uint32_t>(caughtPairs_.size() - first),
                                       !sameLayout(before, after)});
        }
        addPanelSheet(before.texture);
        addPanelSheet(after.texture);
    }
    // Sheets named by the list get a panel even when no polygon lies on them.
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        addPanelSheet(sources_[i].sheet);
        addPanelSheet(targets_[i].sheet);
    }
    std::sort(panels_.begin(), panels_.end());
}

void TextureLayout::addPanelSheet(std::int16_t sheet) {
    if (!isLettered(sheet)) return;
    for (const int known : panels_) {
        if (known == sheet) return;
    }
    panels_.push_back(sheet);
}

bool TextureLayout::moved(std::size_t index) const {
    // The constructor appends in rising polygon order, which this binary search needs. An index
    // that was not caught gives false.
    const auto caught =
        std::lower_bound(caughtPolygons_.begin(), caughtPolygons_.end(), index,
                         [](const Caught& c, std::size_t wanted) { return c.index < wanted; });
    return caught != caughtPolygons_.end() && caught->index == index && caught->moved;
}

void TextureLayout::setSheetImage(int sheet, SheetImage image) {
    images_[static_cast<std::size_t>(sheet)] = std::move(image);
}

std::vector<std::string> TextureLayout::notes() const {
    int untextured = 0, notNumbers = 0, outside = 0;
    std::map<int, int> otherSheets;
    // A polygon is counted under the first test that applies: one on a sheet beyond J with a NaN
    // corner counts as beyond J, not as a bad number.
    for (const MeshPolygon& p : polygons_) {
        const int sheet = p.texture;
        if (sheet < 0) {
            ++untextured;
        } else if (!isLettered(sheet)) {
            ++otherSheets[sheet];
        } else if (!hasFiniteCorners(p)) {
            ++notNumbers;
        } else if (!liesOnSheet(p)) {
            ++outside;
        }
    }
    std::vector<std::string> notes;
    if (panels_.empty()) notes.push_back("The model has no polygons on the sheets A to J.");
    if (outside > 0) {
        notes.push_back(polygonCountText(outside) +
                        " with corners beyond the sheet, drawn where they fall and cut off at "
                        "the panel's margin.");
    }
    if (notNumbers > 0) {
        notes.push_back(polygonCountText(notNumbers) +
                        " with a texture coordinate that is no finite number, not drawn.");
    }
    if (!otherSheets.empty()) {
        std::string line = "Sheet numbers beyond J, not drawn:";
        bool first = true;
        for (const auto& [sheet, count] : otherSheets) {
            line += first ? " " : ", ";
            line += std::to_string(sheet) + " (" + polygonCountText(count) + ")";
            first = false;
        }
        notes.push_back(line + ".");
    }
    if (untextured > 0) {
        notes.push_back(polygonCountText(untextured) +
                        " without a texture sheet (sheet number below 0), not drawn.");
    }
    return notes;
}

}  // namespace zo
