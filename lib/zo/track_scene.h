// A track's placements as nodes of a 3-D scene, and back: the transform a
// placement record gives its model in glTF's axes, the model file each
// placement names, and a scene's placement nodes merged into a placement
// file. zoscene writes the scene (zo/gltf_scene.h), zoplace reads it back.
//
// A record's rotation rows r0, r1, r2 are the images of the model's x, y and
// z axes (r2 is the direction it points), so a model point p lands at
// position + p.x r0 + p.y r1 + p.z r2. In glTF's axes (S = diag(1, -1, -1),
// as the model export turns every point) the node's 3 x 3 part is S R^T S (R
// as stored, row after row) and its translation S position.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zo/instance_mesh.h"
#include "zo/placement_file.h"

namespace zo {

// A node transform as glTF stores it: translation, rotation (a unit
// quaternion x, y, z, w) and scale along the node's own axes.
struct SceneTransform {
    std::array<double, 3> translation{};
    std::array<double, 4> rotation{0, 0, 0, 1};
    std::array<double, 3> scale{1, 1, 1};
};

// A 4 x 4 transform, column after column as glTF stores a matrix.
using SceneMatrix = std::array<double, 16>;

// The model a record names: its name field up to the first zero byte.
std::string placementModelName(const PlacementRecord& record);

// A name as a scene may hold it, in text of any tool: printable ASCII stays,
// '%' and every other byte become %XX (two upper-case hex digits).
std::string sceneTextOf(std::string_view name);

// The node name of record `number` (from 1): "<model> #<number>", the model
// as sceneTextOf gives it.
std::string placementNodeName(const PlacementRecord& record, std::size_t number);

// True when the record's position and rotation are all finite.
bool placementIsFinite(const PlacementRecord& record);

// The record's transform in glTF's axes, exactly as the conventions above
// give it (in double precision).
SceneMatrix placementMatrix(const PlacementRecord& record);

// The transform zoscene writes for a record (finite): the nearest one glTF
// can hold as translation, rotation and scale. For a record whose rotation
// is a rotation, possibly scaled along the model's axes, that is the
// record's own transform; for a sheared, singular or mirrored one it is the
// rotation nearest to its matrix with the scale along the model's axes that
// comes closest then (a mirror as a negative scale).
SceneTransform sceneTransformOf(const PlacementRecord& record);

// The matrix of a transform.
SceneMatrix matrixOf(const SceneTransform& transform);

// True when the two transforms agree within 1e-5 relative: each entry of the
// 3 x 3 parts within 1e-5 times the larger of 1 and the largest entry's
// size, each translation component within 1e-5 times the larger of 1 and
// the largest component's size.
bool sameRotationPart(const SceneMatrix& a, const SceneMatrix& b);
bool sameTranslation(const SceneMatrix& a, const SceneMatrix& b);

// True when the 3 x 3 part is a rotation (orthonormal, not mirrored) within
// 1e-5.
bool isRotation(const SceneMatrix& m);

// Sets the record's position and rotation from a glTF transform, taken back
// through the conventions above, in single precision; the name stays.
void setPlacementPosition(const SceneMatrix& m, PlacementRecord& record);
void setPlacementRotation(const SceneMatrix& m, PlacementRecord& record);

// A record's 72 bytes as 144 lower-case hex digits, and back (false for text
// that is no such encoding).
std::string placementHex(const PlacementRecord& record);
bool placementFromHex(std::string_view hex, PlacementRecord& record);

// The model files of a folder, found by name as a track names them: exact
// name first, then with letter case ignored (tracks are made on Windows).
class ModelFolder {
public:
    // Lists `folder` (empty: the current one). False, with the system's
    // report for "Cannot read folder '<folder>'", when it cannot be read.
    bool open(const std::string& folder);

    // The path of the model file `<model>.prm`, or nothing when the folder
    // has none. Of several files whose names differ only in letter case the
    // exact one is taken, else the first in byte order, after the warning
    // "Warning: model files 'A.prm' and 'a.prm' in '<folder>' differ only in
    // letter case; 'A.prm' is used." (every such name listed, in byte order),
    // given once per model.
    std::optional<std::string> find(const std::string& model);

    // The folder as named in messages: "." for the current one.
    const std::string& shownName() const { return shown_; }

private:
    std::string prefix_;  // the folder with its separator, or empty
    std::string shown_;
    // Names of the folder's files by their lower-case form, in byte order.
    std::map<std::string, std::vector<std::string>> byFoldedName_;
    std::map<std::string, bool> warned_;
};

// The distinct models a track's placements name, each loaded once.
struct TrackModels {
    struct Model {
        std::string name;  // the model's name as the first placement of it gives it
        std::string path;  // its file; empty for a model without one
        std::unique_ptr<InstanceMesh> mesh;  // null: drawn as a marker
        std::size_t placements = 0;
    };
    std::vector<Model> models;
    std::vector<std::uint32_t> modelOfRecord;  // per record, its model's index
};

// Finds and loads the models of `records` (read from `finPath`) in `folder`
// (empty: the current one), one per model file (names that differ in letter
// case only may name the same file) and one per name without a file. Refuses
// a record whose position or rotation is not finite ("Error: Placement <n>
// of '<finPath>' has a position or rotation that is not finite."), a folder
// that cannot be read and a model file that cannot be loaded (its message);
// warns once per name without a file: "Warning: no model file '<name>.prm'
// in '<folder>'; its <n> placements are drawn as markers.", for the first
// kMissingModelsNamed such names, and for any beyond them in one line:
// "Warning: no model file for <n> more names in '<folder>'; their <p>
// placements are drawn as markers.". False on refusal, after the message.
inline constexpr std::size_t kMissingModelsNamed = 20;
bool loadTrackModels(const PlacementRecord* records, std::size_t count, const std::string& finPath,
                     const std::string& folder, TrackModels& out);

// Loads the placement file `path` into `file` when there is one: `exists`
// false (and true returned, nothing printed) when no file has that name, or
// it names a device, a pipe or a folder, or one the system cannot take (too
// long); otherwise as PlacementFile::load.
bool loadPlacementsIfAny(const std::string& path, PlacementFile& file, bool& exists);

// One node of a scene as zoplace reads it: its name, its mesh's name (when
// it has a mesh), its transform in the scene, and what its extras carry.
struct SceneNode {
    std::string name;
    std::optional<std::string> mesh;
    SceneMatrix world{};
    std::optional<std::size_t> extrasRecord;         // "record": its number from 1
    std::optional<PlacementRecord> extrasPlacement;  // "placement": its 72 bytes
};

// The names of the nodes zoscene writes beside the placements, which zoplace
// passes over.
inline constexpr const char* kPosNodesName = "pos nodes";
inline constexpr const char* kAiNodesName = "ai nodes";

// The one mesh zoscene draws every placement of a model without a file with
// (a modeller's copy of it is named so with ".001" behind). Its name is
// longer than a placement's name field, so that it is no model's: a node of
// it stands for the model its own name, or its extras' record, gives.
inline constexpr const char* kMarkerMeshName = "marker for a missing model";

struct PlacementTotals {
    std::size_t kept = 0, moved = 0, added = 0, removed = 0;
};

// The placement records that a scene's nodes give, on the records of the
// base file (none when there is no base): nodes are matched to records by
// name ("<model> #<n>") first, by their extras' record number second. A
// matched node whose transform is the one zoscene writes for its record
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
// record, left where zoscene put it, gives that record back as it was.
// Refuses (false, after "Error: node '<name>' lies beyond what a placement
// holds.") a node whose position or rotation single precision cannot hold.
bool mergePlacements(const std::vector<SceneNode>& nodes, const PlacementRecord* base,
                     std::size_t baseCount, std::vector<PlacementRecord>& records,
                     PlacementTotals& totals);

}  // namespace zo
