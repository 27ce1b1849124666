// zoskin's whole path on any input: the first byte's lowest bit picks the
// mesh form (.prm or .i-p); up to the first zero byte follow specifications,
// one a line; the rest is the mesh file. As the program does: every
// specification parsed, the file loaded, the list applied to each polygon
// through the visitor (and block-wise, as zoskin applies it, to a copy that
// must come out the same), the file saved in its own form; the saved file is read
// back and compared with the loaded one, where only the sheets and the
// texture coordinates of existing corners may differ.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "remap_run.h"
#include "zo/remap.h"

using namespace zo;

using fuzzsupport::DecodedMesh;

namespace {

constexpr std::size_t kMostSpecs = 8;

bool isTargetSheet(std::int16_t sheet) {
    for (int i = 0; i < remapList.count(); ++i) {
        if (remapList.target(i).sheet == sheet) return true;
    }
    return false;
}

// What a remap may do to one polygon: a polygon that changed has a sheet of
// its own or of a target, and its corners' coordinates on the sheet; all
// else stays as loaded.
void checkRemapped(const MeshPolygon& before, const MeshPolygon& after) {
    FUZZ_CHECK(after.flags == before.flags);
    FUZZ_CHECK(std::memcmp(after.vertexIndex, before.vertexIndex, sizeof after.vertexIndex) == 0);
    FUZZ_CHECK(std::memcmp(after.color, before.color, sizeof after.color) == 0);
    const int corners = (before.flags & MeshPolygon::kQuad) ? 4 : 3;
    if (corners == 3) FUZZ_CHECK(std::memcmp(&after.uv[3], &before.uv[3], sizeof after.uv[3]) == 0);
    if (std::memcmp(&after, &before, sizeof after) == 0) return;
    FUZZ_CHECK(after.texture == before.texture || isTargetSheet(after.texture));
    for (int i = 0; i < corners; ++i) {
        FUZZ_CHECK(after.uv[i].u >= 0.0f && after.uv[i].u <= 1.0f);
        FUZZ_CHECK(after.uv[i].v >= 0.0f && after.uv[i].v <= 1.0f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const MeshForm form = (data[0] & 1) ? MeshForm::Intermediate : MeshForm::Prm;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t specsEnd = rest.find('\0');
    std::string_view specs = rest.substr(0, specsEnd);
    const std::string_view file =
        specsEnd == std::string_view::npos ? std::string_view{} : rest.substr(specsEnd + 1);

    const RemapListRelease releaseList;
    for (std::size_t n = 0; n < kMostSpecs && !specs.empty(); ++n) {
        const std::size_t end = specs.find('\n');
        if (!addSpec(specs.substr(0, end))) return 0;  // the file is never opened
        specs = end == std::string_view::npos ? std::string_view{} : specs.substr(end + 1);
    }
    if (remapList.count() == 0) return 0;  // the program wants at least one

    const std::string path =
        fuzzsupport::writeScratch(form == MeshForm::Prm ? "thing.prm" : "thing.i-p",
                                  reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    InstanceMesh mesh;
    const bool loaded = mesh.load(path, form);
    fuzzsupport::checkLoad(mesh, loaded, file, form);
    if (!loaded) return 0;

    // zoskin's block-wise pass must give what the visitor gives polygon by polygon.
    std::vector<MeshPolygon> blockWise(mesh.polygons.get(),
                                       mesh.polygons.get() + mesh.polygonCount);
    remapList.applyToAll(blockWise.data(), blockWise.size());
    mesh.forEachPolygon(remapVisitor);
    FUZZ_CHECK(blockWise.empty() || std::memcmp(blockWise.data(), mesh.polygons.get(),
                                                blockWise.size() * sizeof(MeshPolygon)) == 0);
    DecodedMesh expected = fuzzsupport::decodeMesh(file, form);
    for (std::size_t i = 0; i < expected.polygonCount; ++i) {
        checkRemapped(expected.polygons[i], mesh.polygons[i]);
        expected.polygons[i] = mesh.polygons[i];
    }
    fuzzsupport::checkHolds(mesh, expected);

    FUZZ_CHECK(mesh.save(path, form));
    FUZZ_CHECK(fuzzsupport::readWhole(path) == fuzzsupport::encodeMesh(expected, form));
    InstanceMesh again;
    FUZZ_CHECK(again.load(path, form));
    fuzzsupport::checkHolds(again, expected);
    return 0;
}
