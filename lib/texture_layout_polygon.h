// What the layout's model and its drawing both ask of a polygon. Private to
// the library.
#pragma once

#include <cmath>
#include <string>

#include "zo/instance_mesh.h"
#include "zo/sheet_image.h"

namespace zo::layout_detail {

// A sheet with a letter, which gets a panel.
inline bool isLettered(int sheet) { return sheet >= 0 && sheet < kSheetLetters; }

// Corners that can be drawn at all: a NaN or an infinity has no place.
inline bool hasFiniteCorners(const MeshPolygon& p) {
    for (int i = 0; i < p.cornerCount(); ++i) {
        if (!std::isfinite(p.uv[i].u) || !std::isfinite(p.uv[i].v)) return false;
    }
    return true;
}

// "1 polygon", "2 polygons": the count as the notes and the legend give it.
inline std::string polygonCountText(int count) {
    return std::to_string(count) + (count == 1 ? " polygon" : " polygons");
}

}  // namespace zo::layout_detail
