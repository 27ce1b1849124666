// A mesh model as glTF 2.0, the format 3-D viewers, modellers and engines
// read: export of an InstanceMesh, and import of glTF back into one, both of
// our own exports (losslessly) and of files other tools made.
//
// glTF is y-up and the game's y points down, so positions and normals go out
// as (x, -y, -z), a half turn about x, and come back the same way. Every
// polygon's corner uses become glTF vertices of one primitive per material
// (sheet, double-sided, transparent); invisible polygons go to a node of their
// own named "invisible". What glTF cannot say (flag bits, texture values,
// the .i-p values, unused fourth slots, corner order, which glTF vertices were
// one game vertex, unused vertices, the polygon order) travels in a binary
// block that the root's extras name, so an unedited export imports back byte
// for byte.
//
// Only this part of the library uses the glTF reader and writer; programs
// that do not convert to glTF do not link it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zo/instance_mesh.h"

namespace zo {

// Which of glTF's two containers a file uses, by its extension.
enum class GltfForm {
    Text,    // .gltf: JSON; its buffer a .bin file beside it, or a data URI
    Binary,  // .glb: JSON and buffer in one binary container
    None,    // neither extension
};

// Text for a name ending in "gltf", Binary for "glb", else None (letter case
// ignored).
GltfForm gltfFormOf(const std::string& name);

// A sheet's picture for the export: PNG bytes, and for the .gltf container
// the name of the PNG file written beside it (its URI).
struct GltfSheetImage {
    int sheet = 0;
    std::vector<unsigned char> png;
    std::string uri;
};

// The file name of sheet `sheet`'s picture beside the .gltf file `path`:
// its name without folder and extension, "-sheet-", the sheet's letter,
// ".png" (car.gltf: car-sheet-A.png).
std::string gltfImageName(const std::string& path, int sheet);

// The sheets (0 and up) that visible polygons of `mesh` use, ascending.
std::vector<int> gltfSheetsUsed(const InstanceMesh& mesh);

// The pictures of `sheets` for the export to `path`, read from the names
// `pattern` gives them (readSheetImages): a sheet whose picture cannot be
// read is warned of, and goes out without it.
std::vector<GltfSheetImage> gltfSheetImages(std::string_view pattern,
                                            const std::vector<int>& sheets,
                                            const std::string& path);

// Encodes `mesh` (loaded from `meshPath`, which names it in messages) as a
// glTF file of `form` into `out`, a file on its own: a .gltf's buffer is
// embedded as a data URI. `images` gives pictures for some of the
// sheets; a sheet without one gets a material without a texture. Refuses, with
// a message naming the polygon, a corner whose position, normal or texture
// coordinate is not finite, or whose vertex the mesh does not have. False on
// refusal, `out` then unspecified.
bool encodeGltf(const InstanceMesh& mesh, const std::string& meshPath, GltfForm form,
                const std::vector<GltfSheetImage>& images, std::string& out);

// Decodes the glTF file `bytes` of `form` into `mesh` (allocated afresh).
// `path` names the file in messages; the files its buffers' URIs name are
// read relative to its folder (or by absolute path, or file: URI); a URI of
// another scheme is refused, as is a buffer file that cannot be read (the
// message names it). A file with our export's block is rebuilt exactly; any other
// becomes triangles (see the manual). False, with one message naming `path`,
// when the file is malformed or truncated, holds no mesh, primitives that are
// not triangles, a number that is not finite, or more than 65535 polygons or
// vertices.
bool decodeGltf(const std::string& bytes, const std::string& path, GltfForm form,
                InstanceMesh& mesh);

// Reads the glTF file `path` (its form by its extension) into `mesh`, as
// decodeGltf does. False, reported, when it cannot be read.
bool loadGltf(const std::string& path, InstanceMesh& mesh);

// Writes `mesh` (read from `meshPath`) to the glTF file `path`, its form by
// its extension, with `images` embedded (.glb) or written beside it under
// their URIs (.gltf). A .gltf's buffer goes beside it as <stem>.bin (car.bin
// for dir/car.gltf), named by a relative URI. All files are one save
// (SafeFileGroup): a refusal or a failure writes none of them and leaves
// the old files of those names as they were.
bool saveGltf(const InstanceMesh& mesh, const std::string& meshPath, const std::string& path,
              const std::vector<GltfSheetImage>& images);

}  // namespace zo
