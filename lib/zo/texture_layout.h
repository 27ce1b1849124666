// The texture layout of a mesh: where each textured polygon lies on its
// sheet, and what a list of remap pairs does to it, drawn as an SVG picture.
// The pairs are applied exactly as zoskin applies them (RemapList::apply), so
// the picture shows what a zoskin run with the same specifications writes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zo/instance_mesh.h"
#include "zo/picture.h"
#include "zo/remap.h"
#include "zo/sheet_image.h"

namespace zo {

// The picture, in screen pixels: each sheet's 256 pixels drawn at twice that
// size, with a margin around it in which coordinates beyond the sheet still
// show before they are clipped.
inline constexpr int kLayoutScale = 2;
inline constexpr int kLayoutSheetSide = 256 * kLayoutScale;
inline constexpr int kLayoutMargin = 32;
// Grid lines and edge labels every this many sheet pixels.
inline constexpr int kLayoutGridStep = 32;
// Panels side by side before a new row starts.
inline constexpr int kLayoutColumns = 5;

// Where the top-left corner of the sheet of panel `panel` (0 for the first
// panel, counted along the rows) lies in the picture, in screen pixels.
PicturePoint layoutSheetCorner(std::size_t panel);

class TextureLayout {
public:
    // Applies `list` to a copy of every polygon of `mesh`; the mesh stays as
    // it is and is not needed afterwards.
    TextureLayout(const InstanceMesh& mesh, const RemapList& list);

    // How many polygons pair `pair` caught; a polygon caught by several pairs
    // counts for each, also when a pair puts it back where it was.
    int caught(int pair) const { return caught_[static_cast<std::size_t>(pair)]; }
    int pairCount() const { return static_cast<int>(caught_.size()); }

    // True when the pairs changed polygon `index` (0-based): its sheet or the
    // bytes of a texture coordinate of one of its corners, as zoskin would write it.
    bool moved(std::size_t index) const;
    std::size_t polygonCount() const { return polygons_.size(); }

    // The sheets (0 to 9) that get a panel, in order: those that textured
    // polygons use before or after the pairs, and those the pairs name.
    const std::vector<int>& panelSheets() const { return panels_; }

    // An image to draw under the outlines of `sheet`'s panel, stretched over
    // the whole sheet.
    void setSheetImage(int sheet, SheetImage image);

    // What the picture says under its legend about polygons it cannot show
    // as the others, one line each: none on the sheets A to J at all; corners
    // beyond the sheet (drawn, cut off at the margin); a coordinate that is no
    // finite number, sheet numbers beyond J (with their counts), no texture
    // sheet (none of these drawn). Empty when every polygon is drawn whole.
    std::vector<std::string> notes() const;

    // The picture as a self-contained SVG 1.1 document. `modelName` goes into
    // its heading, `specs` (the pairs' texts, in list order) into the legend.
    std::string svg(std::string_view modelName, const std::vector<std::string>& specs) const;

    // Writes the picture to `path` through the safe save, as it is made: its
    // text is never held whole. False, reported, on failure.
    bool save(std::string_view modelName, const std::vector<std::string>& specs,
              const std::string& path) const;

private:
    friend class LayoutDrawing;  // the picture's writer, lib/layout_svg.cpp

    // A polygon that pairs caught: where it was before them, the pairs in
    // the order they caught it (`pairCount` of caughtPairs_ from
    // `firstPair`: one array for all, not an array each), and whether they
    // changed it.
    struct Caught {
        std::size_t index;
        MeshPolygon before;
        std::uint32_t firstPair;
        std::uint32_t pairCount;
        bool moved;
    };
    std::span<const std::uint8_t> pairsOf(const Caught& caught) const {
        return {caughtPairs_.data() + caught.firstPair, caught.pairCount};
    }
    void addPanelSheet(std::int16_t sheet);

    std::vector<MeshPolygon> polygons_;   // every polygon, as the pairs leave it
    std::vector<Caught> caughtPolygons_;  // by index, ascending
    std::vector<std::uint8_t> caughtPairs_;
    std::vector<int> caught_;
    std::vector<TextureArea> sources_;
    std::vector<TextureArea> targets_;
    std::vector<int> panels_;
    std::array<SheetImage, kSheetLetters> images_{};
};

}  // namespace zo
