// A track's placements as the nodes of a 3-D scene, and back: the names and
// extras a placement's node carries, and a scene's nodes merged into a
// placement file. The scene writer (zo/gltf_scene.h) names the nodes so, the
// scene reader gives them back as SceneNode; their transforms are
// zo/transform.h's.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zo/placement_file.h"
#include "zo/transform.h"

namespace zo {

// A name as a scene may hold it, in text of any tool: printable ASCII stays,
// '%' and every other byte become %XX (two upper-case hex digits).
std::string sceneTextOf(std::string_view name);

// The node name of record `number` (from 1): "<model> #<number>", the model
// as sceneTextOf gives it.
std::string placementNodeName(const PlacementRecord& record, std::size_t number);

// A record's 72 bytes as 144 lower-case hex digits, and back (false for text
// that is no such encoding).
std::string placementHex(const PlacementRecord& record);
bool placementFromHex(std::string_view hex, PlacementRecord& record);

// The names of the nodes the scene holds beside the placements, which the
// merge passes over.
inline constexpr const char* kPosNodesName = "pos nodes";
inline constexpr const char* kAiNodesName = "ai nodes";

// The one mesh the scene draws every placement of a model without a file
// with (a modeller's copy of it is named so with ".001" behind). Its name is
// longer than a placement's name field, so that it is no model's: a node of
// it stands for the model its own name, or its extras' record, gives.
inline constexpr const char* kMarkerMeshName = "marker for a missing model";

// One node of a scene as the merge takes it: its name, its mesh's name (when
// it has a mesh), its transform in the scene, and what its extras carry.
struct SceneNode {
    std::string name;
    std::optional<std::string> mesh;
    Mat4 world{};
    std::optional<std::size_t> extrasRecord;         // "record": its number from 1
    std::optional<PlacementRecord> extrasPlacement;  // "placement": its 72 bytes
};

struct PlacementTotals {
    std::size_t kept = 0, moved = 0, added = 0, removed = 0;
};

// The placement records that a scene's nodes give, on the records of the
// base file (none when there is no base): nodes are matched to records by
// name ("<model> #<n>") first, by their extras' record number second. A
// matched node whose transform is the one the scene holds for its record
// (sceneTransformOf, within 1e-5 relative) keeps the record's 72 bytes; a
// moved or turned one gets the new position or rotation, its name bytes
// kept. A node that matches no record but whose mesh is one of the scene's
// models (a mesh that a matched node, or a node named for its record, uses)
// is a new placement of that model, appended in scene order; a record with no
// node left is removed. Warnings (through zo/report.h), for a node left out
// because its mesh is none of the models ("Warning: node '<name>' places no
// model of the track; it is left out."), for a scaled or sheared node
// ("Warning: node '<name>' is scaled or sheared; its record holds its matrix
// as it is.") and for a model name too long for a record. Without a base,
// every placement node is a new record, and one whose extras carry its
// record, left where the scene writer put it, gives that record back as it
// was. Refuses (false, after "Error: node '<name>' lies beyond what a
// placement holds.") a node whose transform is not finite or whose position
// or rotation single precision cannot hold.
bool mergePlacements(const std::vector<SceneNode>& nodes, const PlacementRecord* base,
                     std::size_t baseCount, std::vector<PlacementRecord>& records,
                     PlacementTotals& totals);

}  // namespace zo
