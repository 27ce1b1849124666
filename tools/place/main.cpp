// zoplace: brings placements moved, turned, copied or deleted in a modeller
// back from a glTF scene of zoscene into the track's placement file.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "zo/file_edit.h"
#include "zo/file_kind.h"
#include "zo/gltf_scene.h"
#include "zo/node_file.h"
#include "zo/options.h"
#include "zo/out_of_memory.h"
#include "zo/placement_merge.h"
#include "zo/record_save.h"
#include "zo/report.h"
#include "zo/safe_file.h"
#include "zo/track.h"

using namespace zo;

namespace {

const char* const kUsage[] = {
    "Usage: zoplace  <scene.glb|scene.gltf>  <track.fin>  [options]\n\n",
    "  Writes the placements of the scene's nodes into 'track.fin'. Where the\n",
    "  file exists, it is the base: a placement left as zoscene wrote it keeps\n",
    "  its bytes, a moved or turned one gets its new position and rotation, a\n",
    "  copy is added and a deleted one removed.\n\n",
    "Options:\n",
    "  --keep-others             a placement without a node stays as it is\n",
    "  --node-records <file>     writes which record each node became (JSON)\n",
    "  --pos-nodes <file.pan>    moves the pos nodes to the scene's \"pos node #<n>\"\n",
    "  --ai-nodes <file.fan>     moves the AI nodes' points to the scene's \"ai node\n",
    "                            #<n> first\" and \"ai node #<n> second\"\n",
};

struct Options {
    bool keepOthers = false;
    std::optional<std::string> nodeRecords, posNodes, aiNodes;
};

// The removed records as the totals line names them: a few, then a count.
std::string removedList(const std::vector<std::string>& names) {
    constexpr std::size_t kNamed = 5;
    if (names.empty()) return "";
    std::string text = " (";
    for (std::size_t i = 0; i < names.size() && i < kNamed; ++i)
        text += (i ? ", '" : "'") + names[i] + "'";
    if (names.size() > kNamed) text += " and " + std::to_string(names.size() - kNamed) + " more";
    return text + ")";
}

// For each node that gave a record: its name, the record's number from 1 and
// its 72 bytes, so that a modeller can make its objects agree with the file.
// Written into `group`, with the track files.
bool saveNodeRecords(SafeFileGroup& group, const std::string& path, const SceneNodeList& nodes,
                     const PlacementFile& track, const PlacementTotals& totals) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    const PlacementRecord* records = track.recordData();
    for (std::size_t r = 0; r < track.recordCount(); ++r) {
        if (totals.sourceNode[r] == kNoNode) continue;
        list.push_back({{"node", nodes.nameOf(totals.sourceNode[r], records[r])},
                        {"record", r + 1},
                        {"placement", placementHex(records[r])},
                        {"name", placementNodeName(records[r], r + 1)}});
    }
    const std::string text = nlohmann::ordered_json{{"nodes", list}}.dump(
                                 -1, ' ', false, nlohmann::json::error_handler_t::replace) +
                             "\n";
    SafeFile* file = group.open(path);
    if (!file) return false;
    file->write(text.data(), text.size());
    return true;
}

int place(int argc, char** argv, std::string& trackShown) {
    std::vector<std::string> names;
    Options options;
    const ValueOption values[] = {{"--node-records", &options.nodeRecords},
                                  {"--pos-nodes", &options.posNodes},
                                  {"--ai-nodes", &options.aiNodes}};
    const FlagOption flags[] = {{"--keep-others", &options.keepOthers}};
    if (const auto status = readCommandLine(argc, argv, values, flags, 2, kUsage, names))
        return *status;
    const std::string& sceneName = names[0];
    const std::string& trackName = names[1];
    trackShown = trackName;
    if (gltfFormOf(sceneName) == GltfForm::None) {
        std::printf("Error: Scene file must be a .gltf or .glb file\n");
        return 1;
    }
    if (fileKindOf(trackName) != FileKind::Placements) {
        std::printf("Error: Track file must be a .fin file\n");
        return 1;
    }

    // The node files' kinds, before anything is read.
    if (options.posNodes && fileKindOf(*options.posNodes) != FileKind::PosNodes) {
        std::printf(kNotPosNodeFile, options.posNodes->c_str());
        return 1;
    }
    if (options.aiNodes && fileKindOf(*options.aiNodes) != FileKind::AiNodes) {
        std::printf(kNotAiNodeFile, options.aiNodes->c_str());
        return 1;
    }

    // Held until the save: a second editor of the same file waits for this one.
    const FileEdit edit(trackName);
    // The base first, so that the scene's nodes standing where their records
    // put them are held as those records alone; a scene that cannot be read
    // is still reported before a base that cannot.
    PlacementFile base;
    bool exists = false;
    bool baseLoaded = false;
    std::vector<ReportLine> baseReports;
    {
        ReportCapture capture;
        baseLoaded = loadPlacementsIfAny(trackName, base, exists);
        baseReports = capture.take();
    }
    SceneNodeList nodes;
    const bool held = baseLoaded && exists;
    if (!readScenePlacements(sceneName, held ? base.recordData() : nullptr,
                             held ? base.recordCount() : 0, nodes))
        return 1;
    if (!baseLoaded) {
        for (const ReportLine& line : baseReports)
            std::fputs(line.text.c_str(), line.kind == ReportKind::Message ? stdout : stderr);
        return 1;
    }
    // The merge writes into the base's own records: the track's records are
    // the base's that stay, then the new ones.
    PlacementTotals totals;
    std::size_t count = 0;
    std::vector<PlacementRecord> added;
    if (!mergePlacementsInPlace(nodes, exists ? base.records.get() : nullptr,
                                exists ? base.recordCount() : 0, count, added, totals,
                                options.keepOthers, options.nodeRecords.has_value()))
        return 1;
    if (totals.kept + totals.moved + totals.added == 0) {
        std::printf("Error: Scene '%s' holds no placement node.\n", sceneName.c_str());
        return 1;
    }
    PlacementFile track;
    layOutMergedTrack(base, count, added, track);

    // The node files: their kind checked and loaded (each load reports its
    // own failure), their points moved.
    PosNodeFile posNodes;
    AiNodeFile aiNodes;
    std::size_t posMoved = 0, aiMoved = 0;
    // (A node held by its record is never one of their points.)
    if (options.posNodes &&
        (!posNodes.load(*options.posNodes) ||
         !mergePosNodes(nodes.wholeNodes(), *options.posNodes, posNodes, posMoved)))
        return 1;
    if (options.aiNodes && (!aiNodes.load(*options.aiNodes) ||
                            !mergeAiNodes(nodes.wholeNodes(), *options.aiNodes, aiNodes, aiMoved)))
        return 1;

    // One save: the placements, the nodes and the list of records change
    // together or not at all, whichever of the files a failure meets. The
    // .fin is put in place last.
    SafeFileGroup save;
    if (!saveInGroup(save, track, trackName)) return 1;
    if (options.posNodes && !saveInGroup(save, posNodes, *options.posNodes)) return 1;
    if (options.aiNodes && !saveInGroup(save, aiNodes, *options.aiNodes)) return 1;
    if (options.nodeRecords && !saveNodeRecords(save, *options.nodeRecords, nodes, track, totals))
        return 1;
    if (!save.commit()) return 1;
    std::string nodeTotals;
    if (options.posNodes)
        nodeTotals +=
            "; pos nodes of '" + *options.posNodes + "': " + std::to_string(posMoved) + " moved";
    if (options.aiNodes)
        nodeTotals +=
            "; AI nodes of '" + *options.aiNodes + "': " + std::to_string(aiMoved) + " moved";
    std::printf("Placements of '%s': %zu kept, %zu moved, %zu added, %zu removed%s%s.\n",
                trackName.c_str(), totals.kept, totals.moved, totals.added, totals.removed,
                removedList(totals.removedNames).c_str(), nodeTotals.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string track;
    return reportingLackOfMemory(track, [&] { return place(argc, argv, track); });
}
