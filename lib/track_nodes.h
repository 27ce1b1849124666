// A track's pos nodes and AI nodes as its scene and its map show them.
#pragma once

#include "zo/track.h"

namespace zo {

// True when every point of the track's pos nodes and AI nodes is finite. A
// node with a point that is infinite or not a number can be put nowhere in a
// scene or on a map; it is refused, "Error: Node <n> of '<path>' has a point
// that is not finite." (n from 1, the path of its file), and false returned.
bool trackNodesAreFinite(const Track& track);

}  // namespace zo
