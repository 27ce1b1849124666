// A track seen from above, as a picture: every placement as the outline of
// its model's footprint, the start position as an arrow, pos nodes as dots,
// AI nodes as segments, over a grid of world coordinates with a scale bar.
#pragma once

#include <string>
#include <string_view>

#include "zo/track.h"

namespace zo {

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

// The view the map of `track` uses: every placement's position, pos node and
// AI point in view, and the footprints of models no larger than 10,000 units
// across (a larger one is cut at the picture's edge).
TrackMapView trackMapView(const Track& track);

// The colour ("#rrggbb") the map draws the placements of the model `name`
// in: chosen by the name (letter case ignored), the same on every map,
// whatever order a track places its models in.
const char* trackMapColour(std::string_view name);

// The map as a self-contained SVG 1.1 document, headed with the track's
// path, each placement titled with its line of the placement listing
// (zo/placement_dump.h). Every coordinate written lies within the picture or
// a little beyond it, whatever the track's coordinates: outlines are cut
// there.
std::string trackMapSvg(const Track& track);

// Writes the map to `path` through the safe save. False, reported, on failure;
// a pos node or AI node with a point that is not finite is refused as the
// scene refuses it (zo/gltf_scene.h), and nothing written.
bool saveTrackMap(const Track& track, const std::string& path);

}  // namespace zo
