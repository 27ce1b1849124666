// A track seen from above, as a picture: every placement as the outline of
// its model's footprint, the start position as an arrow, pos nodes as dots,
// AI nodes as segments, over a grid of world coordinates with a scale bar.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "zo/node_file.h"
#include "zo/placement_file.h"
#include "zo/track_scene.h"

namespace zo {

struct TrackMapParts {
    const PlacementRecord* records = nullptr;
    std::size_t recordCount = 0;
    const TrackModels* models = nullptr;
    const PosNode* posNodes = nullptr;
    std::size_t posNodeCount = 0;
    const AiNode* aiNodes = nullptr;
    std::size_t aiNodeCount = 0;
    std::string trackName;  // for the heading
    // The text of a placement's <title> (zostart's line for it); none when
    // empty.
    std::function<std::string(const PlacementRecord&)> title;
};

// Where the world lies on the map: the game's ground plane, x to the right
// and z up the page, seen from above (down the game's vertical axis, which
// points down). A point (x, z) is drawn at
//   (left + (x - minX) * scale, top + (maxZ - z) * scale)
// in the picture's units.
struct TrackMapView {
    double minX = 0, maxZ = 0, scale = 1;
    double left = 0, top = 0;
    double width = 0, height = 0;  // the whole picture
    double toX(double x) const { return left + (x - minX) * scale; }
    double toY(double z) const { return top + (maxZ - z) * scale; }
};

// The view the map of `parts` uses: every placement's position, pos node and
// AI point in view, and the footprints of models no larger than 10,000 units
// across (a larger one is cut at the picture's edge).
TrackMapView trackMapView(const TrackMapParts& parts);

// The map as a self-contained SVG 1.1 document. Every coordinate written lies
// within the picture or a little beyond it, whatever the track's coordinates:
// outlines are cut there.
std::string trackMapSvg(const TrackMapParts& parts);

// Writes the map to `path` through the safe save. False, reported, on failure.
bool saveTrackMap(const TrackMapParts& parts, const std::string& path);

}  // namespace zo
