// zoplace: brings placements moved, turned, copied or deleted in a modeller
// back from a glTF scene of zoscene into the track's placement file.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zo/file_edit.h"
#include "zo/file_kind.h"
#include "zo/gltf_scene.h"
#include "zo/placement_merge.h"
#include "zo/track.h"

using namespace zo;

namespace {

const char* const kUsage[] = {
    "Usage: zoplace  <scene.glb|scene.gltf>  <track.fin>\n\n",
    "  Writes the placements of the scene's nodes into 'track.fin'. Where the\n",
    "  file exists, it is the base: a placement left as zoscene wrote it keeps\n",
    "  its bytes, a moved or turned one gets its new position and rotation, a\n",
    "  copy is added and a deleted one removed.\n",
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        for (const char* line : kUsage) std::printf("%s", line);
        return 1;
    }
    const std::string sceneName = argv[1];
    const std::string trackName = argv[2];
    if (gltfFormOf(sceneName) == GltfForm::None) {
        std::printf("Error: Scene file must be a .gltf or .glb file\n");
        return 1;
    }
    if (fileKindOf(trackName) != FileKind::Placements) {
        std::printf("Error: Track file must be a .fin file\n");
        return 1;
    }

    std::vector<SceneNode> nodes;
    if (!readSceneNodes(sceneName, nodes)) return 1;
    PlacementFile base;
    bool exists = false;
    // Held until the save: a second editor of the same file waits for this one.
    const FileEdit edit(trackName);
    if (!loadPlacementsIfAny(trackName, base, exists)) return 1;
    PlacementTotals totals;
    std::vector<PlacementRecord> records;
    if (!mergePlacements(nodes, exists ? base.recordData() : nullptr,
                         exists ? base.recordCount() : 0, records, totals))
        return 1;
    if (totals.kept + totals.moved + totals.added == 0) {
        std::printf("Error: Scene '%s' holds no placement node.\n", sceneName.c_str());
        return 1;
    }

    PlacementFile track;
    track.count = static_cast<std::uint32_t>(records.size());
    track.records = makeFileArray<PlacementRecord>(records.size());
    if (!records.empty())
        std::memcpy(track.records.get(), records.data(), records.size() * sizeof(PlacementRecord));
    if (!track.save(trackName)) return 1;
    std::printf("Placements of '%s': %zu kept, %zu moved, %zu added, %zu removed.\n",
                trackName.c_str(), totals.kept, totals.moved, totals.added, totals.removed);
    return 0;
}
