// A whole track as one glTF 2.0 scene (zoscene), and the placement nodes of
// such a scene read back (zoplace); the transforms are zo/transform.h's, the
// nodes' names and extras zo/placement_merge.h's. Part of the glTF
// conversion: link zotools::gltf.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "zo/gltf_model.h"
#include "zo/placement_merge.h"
#include "zo/track.h"

namespace zo {

// The most placements a track's scene holds, as zoscene writes it and
// zoplace reads it back: a million, hundreds of times a real track's. Such a
// scene is about 380 MB of JSON, which a modeller still opens; zoplace holds
// a few bytes for a node left where zoscene put it, a few dozen for one moved
// from there, a few hundred for any other. zoscene refuses a larger track before it
// loads a model, zoplace a scene of more nodes than these and the nodes
// beside them.
inline constexpr std::size_t kMostScenePlacements = 1000000;
// The nodes a scene may hold beside its placements: the pos and AI nodes'
// and a modeller's own (cameras, lights, empties).
inline constexpr std::size_t kMostOtherSceneNodes = 1000;

// The sheets (0 and up) that visible polygons of the scene's models use,
// ascending.
std::vector<int> sceneSheetsUsed(const TrackModels& models);

// Writes `track` as a scene to the glTF file `path`, its form by its
// extension, with the sheets' pictures `images` (shared by every model): one
// mesh per model, written once and shared by every node that places it (a
// small marker that shows the heading for a model without a file, one per
// name), one node per placement named "<model> #<n>" with the transform
// sceneTransformOf gives and the record's 72 bytes in its extras
// ({"record": n, "placement": "<hex>"}), the pos nodes as one POINTS
// primitive of the node "pos nodes" and the AI nodes' segments as LINES of
// the node "ai nodes". A .gltf's buffer goes beside it as <stem>.bin and its
// pictures under their URIs. All files are one save (SafeFileGroup): a
// refusal or a failure writes none of them. Refuses, naming the model file
// and the polygon, a model whose corners are not finite or name a vertex it
// does not have, and, naming the file and the node, a pos node or AI node
// whose point is not finite ("Error: Node <n> of '<file>' has a point that
// is not finite.").
bool saveTrackScene(const Track& track, const std::vector<GltfSheetImage>& images,
                    const std::string& path);

// Reads the nodes of the glTF file `path` (its form by its extension) as
// the placement merge takes them: those of the default scene (else of the
// first scene, else every node that is no other's child), depth first, each
// with its transform in the scene. Of a .glb only the header and the JSON
// chunk are read, never more than the file holds; the buffers are not read.
// The JSON is read as a stream, a block at a time, and of each node only
// what the merge takes is kept (a node with no name, no mesh and no extras
// is passed over): memory grows with the nodes, never with the text.
// False, with one message naming the file, when it cannot be read or is no
// glTF file that these can be taken from (malformed JSON, a transform that
// is no list of finite numbers, a reference to a node or mesh it does not
// have, more nodes, node references, meshes or scenes than
// kMostScenePlacements + kMostOtherSceneNodes: "has more nodes than a
// track's scene holds", and so on), "Error: Not enough memory to load
// '<path>'." when memory runs out, and with "Error: node '<name>' lies beyond what a placement
// holds." for a node whose transform in the scene is not finite.
bool readSceneNodes(const std::string& path, std::vector<SceneNode>& nodes);

// The same from the file's bytes in memory (`path` names it in messages).
bool decodeSceneNodes(const std::string& bytes, const std::string& path, GltfForm form,
                      std::vector<SceneNode>& nodes);

// The same with the base the merge will take (`baseCount` records, none
// when null) at hand: a node that stands exactly where the scene writer put
// a base record, or that is such a node moved, is held as that record's index
// (see SceneNodeList), so that the nodes cost a few bytes a placement. The
// messages are readSceneNodes'.
bool readScenePlacements(const std::string& path, const PlacementRecord* base,
                         std::size_t baseCount, SceneNodeList& nodes);
bool decodeScenePlacements(const std::string& bytes, const std::string& path, GltfForm form,
                           const PlacementRecord* base, std::size_t baseCount,
                           SceneNodeList& nodes);

}  // namespace zo
