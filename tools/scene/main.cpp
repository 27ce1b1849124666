// zoscene: shows a whole track in every 3-D tool, as one glTF scene of its
// placed models, or as a map seen from above.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "zo/file_access.h"
#include "zo/file_kind.h"
#include "zo/gltf_scene.h"
#include "zo/options.h"
#include "zo/out_of_memory.h"
#include "zo/track.h"
#include "zo/track_map.h"

using namespace zo;

namespace {

const char* const kUsage[] = {
    "Usage: zoscene  <track.fin>  <scene.glb|scene.gltf|map.svg>  [options]\n\n",
    "  Writes the track 'track.fin' as one glTF 2.0 scene (.glb: one binary file;\n",
    "  .gltf: text, data and pictures beside it), every placement a node of its\n",
    "  model, or as a map of the track seen from above (.svg).\n\n",
    "Options:\n",
    "  --models <folder>         where the models (<name>.prm) are; default: the\n",
    "                            .fin file's folder\n",
    "  --pos-nodes <file.pan>    shows the track's pos nodes too\n",
    "  --ai-nodes <file.fan>     shows the track's AI nodes too\n",
    "  --sheet-images <pattern>  the texture sheets' pictures, %c standing for the\n",
    "                            sheet's letter (track%c.bmp: tracka.bmp, ...; %C:\n",
    "                            trackA.bmp)\n",
};

// A member stays empty when its option was not given, and each case has its own fallback: no
// models folder means the track file's own folder, and no sheet pattern means an empty picture
// list.
struct Options {
    std::optional<std::string> models, posNodes, aiNodes, sheetImages;
};

// Both file names are judged by kind before anything is loaded, so a wrong one ends the run with
// status 1 before the track is read or any output written.
int scene(int argc, char** argv) {
    std::vector<std::string> names;
    Options options;
    // The table holds pointers into options, so options must be declared before it and stay in
    // place while the command line is read.
    const ValueOption values[] = {{"--models", &options.models},
                                  {"--pos-nodes", &options.posNodes},
                                  {"--ai-nodes", &options.aiNodes},
                                  {"--sheet-images", &options.sheetImages}};
    // A returned status ends the run at once, even if it is 0. Past this line names must hold both
    // file names, since the next two lines index it unchecked.
    if (const auto status = readCommandLine(argc, argv, values, {}, 2, kUsage, names))
        return *status;
    const std::string& trackName = names[0];
    const std::string& outputName = names[1];
    if (fileKindOf(trackName) != FileKind::Placements) {
        std::printf("Error: Track file must be a .fin file\n");
        return 1;
    }
    const bool map = fileKindOf(outputName) == FileKind::SvgPicture;
    if (!map && gltfFormOf(outputName) == GltfForm::None) {
        std::printf("Error: Output file must be a .glb, .gltf or .svg file\n");
        return 1;
    }

    const std::string folder = options.models ? *options.models : folderOf(trackName);
    TrackFiles files;
    // A scene holds no more placements than zoplace reads back; the map
    // draws any track.
    if (!files.load(trackName, folder, options.posNodes, options.aiNodes,
                    map ? SIZE_MAX : kMostScenePlacements))
        return 1;
    // This refers to the track inside files, so files has to outlive every use of it below.
    const Track& track = files.track();

    // The map returns before the sheet pattern is looked at, so --sheet-images has no effect on an
    // .svg output.
    if (map) {
        if (!saveTrackMap(track, outputName)) return 1;
        std::printf("Map of track '%s' written to '%s'.\n", trackName.c_str(), outputName.c_str());
        return 0;
    }

    std::vector<GltfSheetImage> images;
    // The sheets are gathered from the loaded models, so this can only follow a successful load.
    if (options.sheetImages)
        images = gltfSheetImages(*options.sheetImages, sceneSheetsUsed(files.models()), outputName);
    if (!saveTrackScene(track, images, outputName)) return 1;
    std::printf("Scene of track '%s' written to '%s': %zu placements of %zu models.\n",
                trackName.c_str(), outputName.c_str(), track.recordCount,
                files.models().models.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return reportingLackOfMemory(argc, argv, 1, scene); }
