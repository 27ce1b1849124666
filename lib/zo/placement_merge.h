// A track's placements as the nodes of a 3-D scene, and back: the names and
// extras a placement's node carries, and a scene's nodes merged into a
// placement file. The scene writer (zo/gltf_scene.h) names the nodes so, the
// scene reader gives them back as SceneNode; their transforms are
// zo/transform.h's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zo/node_file.h"
#include "zo/placement_file.h"
#include "zo/transform.h"

namespace zo {

// A name as a scene may hold it, in text of any tool: printable ASCII stays,
// '%' and every other byte become %XX (two upper-case hex digits).
std::string sceneTextOf(std::string_view name);

// The node name of record `number` (from 1): "<model> #<number>", the model
// as sceneTextOf gives it.
std::string placementNodeName(const PlacementRecord& record, std::size_t number);

// True when `name` is placementNodeName(record, number), found without
// making that name.
bool isPlacementNodeName(std::string_view name, const PlacementRecord& record, std::size_t number);

// True when the rotation part of `world` (finite) is, provably, within the
// merge's tolerance of the one the scene holds for `record` (finite), found
// without the nearest rotation that the scene's transform of the record
// takes; false says nothing.
bool surelyKeepsRotation(const Mat4& world, const PlacementRecord& record);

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
    std::optional<std::string> extrasModel;          // "model": the model it places
};

// A scene's nodes as a reader that had the base at hand gives them: each a
// SceneNode, but for a node that stands exactly where the scene writer put a
// base record (a root without children; its extras that record's number and
// 72 bytes and no model; its name the record's node name; its position the
// record's and its rotation, provably, within the merge's tolerance of the
// one the scene holds for the record), only the record's index and the
// node's mesh: a few bytes a placement where a SceneNode takes hundreds. The
// merge keeps such a node's record as it is, wherever it pairs it.
//
// A node that meets all of that but stands elsewhere (moved or turned in a
// modeller, its transform only a translation that single precision holds as
// it is and a rotation) is held as its record's index, its mesh and its
// transform's own numbers: 48 bytes where a SceneNode takes hundreds. The
// merge makes it whole again (movedNode) where it needs the transform.
class SceneNodeList {
public:
    static constexpr std::uint32_t kWhole = UINT32_MAX;
    static constexpr std::uint32_t kNoMesh = UINT32_MAX;

    // A moved node's transform: its translation and its rotation as the unit
    // quaternion (x, y, z, w), which give its transform in the scene again.
    struct Moved {
        double rotation[4];
        float translation[3];
    };
    // Its own transform, and its transform in the scene (a moved node is a
    // root).
    static Mat4 movedLocal(const Moved& moved);
    static Mat4 movedTransform(const Moved& moved) {
        return multiply(kIdentityMat4, movedLocal(moved));
    }

    std::size_t size() const { return heldRecord_.size(); }
    // The base record a node is held by, kWhole for a SceneNode.
    std::uint32_t heldRecord(std::size_t node) const { return heldRecord_[node]; }
    // A held node's mesh, null for none.
    const std::string* heldMesh(std::size_t node) const {
        const std::uint32_t mesh = heldMesh_[node];
        return mesh == kNoMesh ? nullptr : &meshNames_[mesh];
    }
    const SceneNode& whole(std::size_t node) const { return whole_[wholeAt_[node]]; }
    // True for a node held by its record that stands elsewhere.
    bool moved(std::size_t node) const {
        return heldRecord_[node] != kWhole && wholeAt_[node] != kWhole;
    }
    // A moved node whole, as the scene gave it (`base` the base the reader
    // had): its record's name, number and bytes, its mesh and its transform.
    SceneNode movedNode(std::size_t node, const PlacementRecord* base) const {
        return movedNode(node, base[heldRecord_[node]]);
    }
    // The same with its record's bytes at hand (`record`).
    SceneNode movedNode(std::size_t node, const PlacementRecord& record) const;
    // The nodes held as SceneNode, in scene order.
    const std::vector<SceneNode>& wholeNodes() const { return whole_; }
    // A node's name: a held one's is its record's node name, which `record`
    // (a record of its bytes) gives.
    std::string nameOf(std::size_t node, const PlacementRecord& record) const;

    // Hands the whole nodes over (for a list that holds no others).
    std::vector<SceneNode> releaseWhole() { return std::move(whole_); }

    void clear();
    void reserve(std::size_t count);
    void addWhole(SceneNode node);
    void addHeld(std::uint32_t record, std::uint32_t mesh);
    // A moved node, its numbers `at` in the moved nodes' store (setMoved).
    void addMoved(std::uint32_t record, std::uint32_t mesh, std::uint32_t at);
    void setMoved(std::vector<Moved> moved) { moved_ = std::move(moved); }
    void setMeshNames(std::vector<std::string> names) { meshNames_ = std::move(names); }

private:
    std::vector<std::uint32_t> heldRecord_;
    // For each node, its mesh (held) and its place in whole_ (or, for a
    // moved one, in moved_).
    std::vector<std::uint32_t> heldMesh_, wholeAt_;
    std::vector<SceneNode> whole_;
    std::vector<Moved> moved_;
    std::vector<std::string> meshNames_;
};

static_assert(sizeof(SceneNodeList::Moved) == 48, "a moved node costs its numbers alone");

// What a merge did: the counts, the base's records that went (as their nodes
// were named, "<model> #<n>"), and for each record written the node it came
// from (an index into the nodes), kNoNode for a record kept without one (the
// last only from a merge asked for it).
inline constexpr std::size_t kNoNode = static_cast<std::size_t>(-1);
struct PlacementTotals {
    std::size_t kept = 0, moved = 0, added = 0, removed = 0;
    std::vector<std::string> removedNames;
    std::vector<std::size_t> sourceNode;
};

// The placement records that a scene's nodes give, on the records of the
// base file (none when there is no base).
//
// Which node stands for which record: first the node whose extras carry the
// record's own 72 bytes (of several such, the one named for the record or
// carrying its number); then, for a node whose bytes no record has, the
// record its name ("<model> #<n>") or its extras' number gives, but only
// where that record places the node's model (letter case ignored: the game
// finds its model files so). The node's model is what its extras name
// ("model", then the model of "placement"), else its mesh. A node never
// changes a record's model: a matched record keeps its name bytes.
//
// A matched node keeps the record's bytes where it stands as the scene holds
// the record: its position compared component by component in single
// precision (one float step is a move, at any distance from the origin), its
// rotation within 1e-5 whatever the position. A moved component or a turned
// rotation is taken from the node; the rest stays.
//
// A node that matches no record is a new placement, appended in scene order:
// of the model its extras name ("model"; a name longer than a record holds
// is refused, "Error: node '<name>' places the model '<model>', whose name
// is longer than the 24 bytes of a placement's name."), the record its
// extras carry (a copy: its name bytes; without a base, left where the scene
// writer put it, that record as it was), or one of the scene's models by its
// mesh (a record's model, or a matched node's mesh); else it is left out with
// "Warning: node '<name>' places no model of the track; it is left out.". A
// record with no node is removed, or with `keepOthers` kept as it is.
// "Warning: node '<name>' is scaled or sheared; its record holds its matrix
// as it is." for such a node. Refuses (false, after "Error: node '<name>'
// lies beyond what a placement holds.") a node whose transform is not finite
// or whose position or rotation single precision cannot hold.
bool mergePlacements(const std::vector<SceneNode>& nodes, const PlacementRecord* base,
                     std::size_t baseCount, std::vector<PlacementRecord>& records,
                     PlacementTotals& totals, bool keepOthers = false, bool withSources = true);
// The same for a reader's list of nodes, some of them held by their records
// (`base` the base the reader had): the records and totals the nodes made
// whole would give.
bool mergePlacements(const SceneNodeList& nodes, const PlacementRecord* base, std::size_t baseCount,
                     std::vector<PlacementRecord>& records, PlacementTotals& totals,
                     bool keepOthers = false, bool withSources = true);
// The same, written into the base's own records: those that stay are closed
// up at its front (`count` of them, in the order `records` would hold them),
// the new ones go into `added` (to follow them). No second array of the
// base's size is made. On failure the base's records are spoiled.
bool mergePlacementsInPlace(const SceneNodeList& nodes, PlacementRecord* base,
                            std::size_t baseCount, std::size_t& count,
                            std::vector<PlacementRecord>& added, PlacementTotals& totals,
                            bool keepOthers = false, bool withSources = true);
// Lays out in `track` the records that merge gives: the base's first
// `count`, then `added`. The base's own array, handed over, where nothing was
// added; one array of the track's size otherwise, the base's and `added` let
// go.
void layOutMergedTrack(PlacementFile& base, std::size_t count, std::vector<PlacementRecord>& added,
                       PlacementFile& track);

// The points of a track's pos nodes or AI nodes as a scene gives them back,
// one node per point: "pos node #<n>" for pos node n's position, "ai node
// #<n> first" and "ai node #<n> second" for AI node n's two points (the
// numbers from 1). A point whose node stands elsewhere in single precision
// takes its position, component by component; every other byte of the file
// stays. The count is the file's own: the bytes beside the positions hold
// the links the game keeps between nodes, so a scene with a node missing,
// one more or one twice is refused (false, after "Error: The scene has <n>
// pos nodes for the <m> of '<path>': pos nodes cannot be added or deleted, as
// the bytes beside their positions hold the game's links between them.",
// and for AI nodes the same). `moved` counts the nodes that moved.
bool mergePosNodes(const std::vector<SceneNode>& nodes, const std::string& path, PosNodeFile& file,
                   std::size_t& moved);
bool mergeAiNodes(const std::vector<SceneNode>& nodes, const std::string& path, AiNodeFile& file,
                  std::size_t& moved);

}  // namespace zo
