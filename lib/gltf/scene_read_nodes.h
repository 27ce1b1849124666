// The nodes zoplace's scene reader kept (gltf/scene_read_events.h), walked
// from the scene's roots into the merge's scene nodes. Private to the glTF
// library.
#pragma once

#include <string>
#include <vector>

#include "gltf/scene_read_events.h"
#include "zo/gltf_scene.h"

namespace zo {

namespace gltfparts {

// The nodes of a parsed document, walked from its scene's roots. A node the
// document holds by its record (RawNode::kHeld) is only one as a root: one
// under another node stops the walk with `needsWhole` (no message), and the
// scene must be read again without the base. The moved nodes' numbers go
// from the document into `nodes`.
bool sceneNodesOf(SceneEvents& document, const std::string& path, SceneNodeList& nodes,
                  bool& needsWhole);

}  // namespace gltfparts

}  // namespace zo
