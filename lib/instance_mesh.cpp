/*
 * Loads and saves a mesh in two binary forms that share one order: the two counts, the polygons,
 * then the vertices. The intermediate form adds a header in front and two values to every polygon.
 * Loading settles the form, opens the file and reads it strictly front to back; the counts size
 * four arrays, three of which run in step, one entry per polygon. Saving writes the same order
 * into a SafeFile and reports success only through its commit.
 */
#include "zo/instance_mesh.h"

#include <algorithm>
#include <new>
#include <vector>

#include "zo/file_access.h"
#include "zo/platform.h"
#include "zo/report.h"
#include "zo/safe_file.h"

namespace zo {

namespace {

// Read and written as raw bytes, so the order and width of these fields are the file's own.
struct CountHeader {
    std::uint16_t polygonCount;
    std::uint16_t vertexCount;
};
static_assert(sizeof(CountHeader) == kCountHeaderSize);

// The .i-p form interleaves two values with every polygon; it is read and
// written through a staging buffer of this many polygons, so that neither
// direction needs a second copy of the mesh.
constexpr std::size_t kStagedPolygons = 1024;

}  // namespace

// The counts must be set first, since they give the lengths. An exception part way leaves some
// arrays made and the others null, so callers have to catch it and clean up.
void InstanceMesh::allocate() {
    release();
    polygons = makeFileArray<MeshPolygon>(polygonCount);
    extraValue = makeFileArray<std::uint32_t>(polygonCount);
    surfaceType = makeFileArray<std::int32_t>(polygonCount);
    vertices = makeFileArray<MeshVertex>(vertexCount);
}

// The counts keep their values here, so a nonzero count alone does not show that there is data;
// ask isValid().
void InstanceMesh::release() {
    polygons.reset();
    extraValue.reset();
    surfaceType.reset();
    vertices.reset();
}

bool InstanceMesh::isValid() const { return polygons && extraValue && surfaceType && vertices; }

bool InstanceMesh::load(const std::string& path, MeshForm form) {
    return loadFile(path, form, false);
}

bool InstanceMesh::loadRegularFile(const std::string& path, MeshForm form) {
    return loadFile(path, form, true);
}

// Failures up to reading the counts leave the mesh's earlier arrays in place; later ones leave it
// without arrays.
bool InstanceMesh::loadFile(const std::string& path, MeshForm form, bool regularOnly) {
    loadedForm = MeshForm::Unspecified;
    if (form == MeshForm::Unspecified) {
        form = meshFormOf(path);
        if (form == MeshForm::Unspecified) {
            reportMessage("Error: File '%s' is no instance. (Neither *.prm nor *.i-p)\n",
                          path.c_str());
            return false;
        }
    }
    // Stays empty on the openForReading path, so a failure there falls through to the system error
    // below.
    std::string kind;
    const platform::FileHandle stream =
        regularOnly ? platform::openRegularFile(path, kind) : platform::openForReading(path);
    if (!stream && !kind.empty()) {
        reportMessage("Error: File '%s' is %s, not a regular file.\n", path.c_str(), kind.c_str());
        return false;
    }
    if (!stream) {
        reportSystemError("Cant read file");
        return false;
    }
    if (form == MeshForm::Intermediate) {
        unsigned char header[kIntermediateHeaderSize];
        if (!readBlock(header, sizeof header, 1, stream.get(), path)) return false;
        // A nonzero byte only brings a warning, and loading goes on.
        if (std::any_of(std::begin(header), std::end(header),
                        [](unsigned char b) { return b != 0; })) {
            reportMessage(
                "Warning: Intermediate file '%s' has improper header. May be a corrupt file.\n",
                path.c_str());
        }
    }
    CountHeader counts{};
    if (!readBlock(&counts, sizeof counts, 1, stream.get(), path)) return false;
    polygonCount = counts.polygonCount;
    vertexCount = counts.vertexCount;
    try {
        allocate();
    } catch (const std::bad_alloc&) {
        release();
        reportMessage("Error: Not enough memory to load '%s'.\n", path.c_str());
        return false;
    }
    // The order of the two calls matters: polygons come before vertices in the stream, and ||
    // skips the vertices once the polygons fail.
    if (!loadPolygons(stream.get(), path, form) ||
        !readBlock(vertices.get(), kVertexSize, vertexCount, stream.get(), path)) {
        release();
        return false;
    }
    // Set last, so that a failed load leaves the form Unspecified.
    loadedForm = form;
    return true;
}

bool InstanceMesh::loadPolygons(std::FILE* stream, const std::string& path, MeshForm form) {
    if (form == MeshForm::Prm) {
        // This form stores neither value; zeros give a later save as Intermediate something
        // defined to write.
        std::fill_n(extraValue.get(), polygonCount, 0u);
        std::fill_n(surfaceType.get(), polygonCount, 0);
        return readBlock(polygons.get(), kPolygonSize, polygonCount, stream, path);
    }
    std::vector<IntermediatePolygon> staged(kStagedPolygons);
    for (std::size_t first = 0; first < polygonCount; first += kStagedPolygons) {
        // The last batch may be short: 2500 polygons are read as 1024, 1024 and 452.
        const std::size_t n = std::min<std::size_t>(kStagedPolygons, polygonCount - first);
        if (!readBlock(staged.data(), sizeof(IntermediatePolygon), n, stream, path)) return false;
        for (std::size_t i = 0; i < n; ++i) {
            polygons[first + i] = staged[i].polygon;
            extraValue[first + i] = staged[i].extraValue;
            surfaceType[first + i] = staged[i].surfaceType;
        }
    }
    return true;
}

// With no form given, both files are written, the .prm first; if the .i-p then fails, the .prm has
// already been saved. A given form is used whatever the path's extension says.
bool InstanceMesh::save(const std::string& path, MeshForm form) const {
    if (form == MeshForm::Unspecified) {
        if (!save(replaceExtension(path, "prm"), MeshForm::Prm)) return false;
        return save(replaceExtension(path, "i-p"), MeshForm::Intermediate);
    }
    SafeFile file;
    if (!file.open(path)) return false;
    writeTo(file, form);
    return file.commit();
}

void InstanceMesh::writeTo(SafeFile& file, MeshForm form) const {
    if (form == MeshForm::Intermediate) {
        const unsigned char header[kIntermediateHeaderSize] = {};
        file.write(header, sizeof header);
    }
    const CountHeader counts{polygonCount, vertexCount};
    file.write(&counts, sizeof counts);
    if (form == MeshForm::Prm) {
        file.write(polygons.get(), kPolygonSize * polygonCount);
    } else {
        std::vector<IntermediatePolygon> staged(kStagedPolygons);
        for (std::size_t first = 0; first < polygonCount; first += kStagedPolygons) {
            const std::size_t n = std::min<std::size_t>(kStagedPolygons, polygonCount - first);
            for (std::size_t i = 0; i < n; ++i) {
                staged[i] = {polygons[first + i], extraValue[first + i], surfaceType[first + i]};
            }
            // Writes n entries, not the whole buffer, whose tail may still hold polygons of the
            // batch before.
            file.write(staged.data(), n * sizeof(IntermediatePolygon));
        }
    }
    file.write(vertices.get(), kVertexSize * vertexCount);
}

}  // namespace zo
