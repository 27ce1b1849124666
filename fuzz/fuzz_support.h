// What the fuzz targets share: a temporary folder of each process's own for
// the files that the library's readers and writers take by name, and the
// mesh file forms decoded and encoded apart from the library, so that what
// the library makes of any bytes can be checked against an independent
// reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zo/instance_mesh.h"

namespace fuzzsupport {

// Ends the process with a report when a property of the library fails; the
// fuzzer keeps the input that showed it.
#define FUZZ_CHECK(condition)           \
    ((condition) ? static_cast<void>(0) \
                 : ::fuzzsupport::checkFailed(#condition, __FILE__, __LINE__))
[[noreturn]] void checkFailed(const char* condition, const char* file, int line);

// The path of `name` in this process's temporary folder, which is made on
// first use under $TMPDIR (or /tmp) and removed with its files at exit.
std::string scratchPath(const std::string& name);
// Writes `size` bytes to scratchPath(name), replacing the file; its path.
std::string writeScratch(const std::string& name, const std::uint8_t* data, std::size_t size);
// The whole content of a file.
std::string readWhole(const std::string& path);

// Standard output goes to /dev/null but for the stretch between these two:
// beginCapture() sends it to memory, endCapture() returns all that was
// printed since and sends it to /dev/null again.
void beginCapture();
std::string endCapture();

// A mesh as the file layouts describe it.
struct DecodedMesh {
    bool complete = false;  // the bytes hold all that the counts ask for
    std::uint16_t polygonCount = 0;
    std::uint16_t vertexCount = 0;
    std::vector<zo::MeshPolygon> polygons;
    std::vector<std::uint32_t> extraValue;  // 0 for the .prm form
    std::vector<std::int32_t> surfaceType;  // 0 for the .prm form
    std::vector<zo::MeshVertex> vertices;
};

// Reads `bytes` as a file of `form` (Prm or Intermediate). When the bytes
// end early, `complete` is false and the arrays are empty.
DecodedMesh decodeMesh(std::string_view bytes, zo::MeshForm form);
// The file that `mesh` makes in `form` (Prm or Intermediate).
std::string encodeMesh(const DecodedMesh& mesh, zo::MeshForm form);
// Checks that a loaded `mesh` holds exactly `expected`, touching every
// element of its arrays.
void checkHolds(const zo::InstanceMesh& mesh, const DecodedMesh& expected);
// Checks a load's outcome for `bytes`: success exactly when they are
// complete, then the contents; after a failure no arrays.
void checkLoad(const zo::InstanceMesh& mesh, bool loaded, std::string_view bytes,
               zo::MeshForm form);

}  // namespace fuzzsupport
