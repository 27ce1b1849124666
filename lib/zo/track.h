// A track as the scene writer and the map take it: its placements, the
// models they place (found in a folder as a track names them), and its pos
// and AI nodes when they are given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zo/instance_mesh.h"
#include "zo/node_file.h"
#include "zo/placement_file.h"

namespace zo {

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
// that cannot be read and a model file that cannot be loaded (its message;
// a model file is read only when it is a regular file, see
// InstanceMesh::loadRegularFile); warns once per name without a file:
// "Warning: no model file '<name>.prm' in '<folder>'; its <n> placements are
// drawn as markers.", for the first kMissingModelsNamed such names, and for
// any beyond them in one line: "Warning: no model file for <n> more names in
// '<folder>'; their <p> placements are drawn as markers.". False on refusal,
// after the message.
inline constexpr std::size_t kMissingModelsNamed = 20;
bool loadTrackModels(const PlacementRecord* records, std::size_t count, const std::string& finPath,
                     const std::string& folder, TrackModels& out);

// One track: its placements with their models, and its pos and AI nodes
// when they are shown. It points into what holds them (a TrackFiles, or the
// caller's own arrays).
struct Track {
    std::string path;  // the placement file, as messages and the map's heading name it
    const PlacementRecord* records = nullptr;
    std::size_t recordCount = 0;
    const TrackModels* models = nullptr;  // of every record
    const PosNode* posNodes = nullptr;    // null: not shown
    std::size_t posNodeCount = 0;
    std::string posNodesPath;         // names the file in messages
    const AiNode* aiNodes = nullptr;  // null: not shown
    std::size_t aiNodeCount = 0;
    std::string aiNodesPath;
};

// The files of a track, loaded.
class TrackFiles {
public:
    TrackFiles() = default;
    TrackFiles(const TrackFiles&) = delete;  // its track points into it
    TrackFiles& operator=(const TrackFiles&) = delete;

    // Loads the placement file `finPath`, the models of its placements from
    // `modelFolder` (loadTrackModels), and the pos and AI node files when
    // they are given, in this order. False at the first that fails, after its
    // message; also, before any model is loaded, for a track of more than
    // `mostPlacements` placements ("Error: Track '<finPath>' has <n>
    // placements; a scene holds at most <most>.").
    bool load(const std::string& finPath, const std::string& modelFolder,
              const std::optional<std::string>& posNodesPath,
              const std::optional<std::string>& aiNodesPath, std::size_t mostPlacements = SIZE_MAX);

    const TrackModels& models() const { return models_; }
    // The track they make (valid while this object lives, unchanged).
    const Track& track() const { return track_; }

private:
    PlacementFile placements_;
    TrackModels models_;
    PosNodeFile posNodes_;
    AiNodeFile aiNodes_;
    Track track_;
};

// Loads the placement file `path` into `file` when there is one: `exists`
// false (and true returned, nothing printed) when the name holds no file to
// replace (platform::holdsNoFileToReplace); otherwise as
// PlacementFile::load.
bool loadPlacementsIfAny(const std::string& path, PlacementFile& file, bool& exists);

}  // namespace zo
