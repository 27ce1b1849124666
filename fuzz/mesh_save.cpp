// The path every mesh-changing program takes: load, change each polygon
// through the visitor, save. The first byte picks the input form and the
// output form; the rest is the file. Each save is read back and compared.
#include <algorithm>
#include <cstring>

#include "fuzz_support.h"

using namespace zo;

using fuzzsupport::DecodedMesh;

namespace {

int visits;

// Changes every field the visitor is given, in a way that shows whether a
// polygon was visited once, never or twice.
void changePolygon(MeshPolygon& polygon, std::uint32_t& extraValue, std::int32_t& surfaceType,
                   MeshVertex*) {
    ++visits;
    polygon.flags ^= 0x0404;
    polygon.texture = static_cast<std::int16_t>(~polygon.texture);
    polygon.color[visits % 4] += 1;
    extraValue = extraValue * 3 + 1;
    surfaceType = ~surfaceType;
}

void changeDecoded(DecodedMesh& mesh) {
    for (std::size_t i = 0; i < mesh.polygonCount; ++i) {
        MeshPolygon& p = mesh.polygons[i];
        p.flags ^= 0x0404;
        p.texture = static_cast<std::int16_t>(~p.texture);
        p.color[(i + 1) % 4] += 1;
        mesh.extraValue[i] = mesh.extraValue[i] * 3 + 1;
        mesh.surfaceType[i] = ~mesh.surfaceType[i];
    }
}

const char* extensionOf(MeshForm form) { return form == MeshForm::Prm ? "prm" : "i-p"; }

// What a mesh reads back as after being saved in `form`.
DecodedMesh asSavedIn(DecodedMesh mesh, MeshForm form) {
    if (form == MeshForm::Prm) {
        std::fill(mesh.extraValue.begin(), mesh.extraValue.end(), 0u);
        std::fill(mesh.surfaceType.begin(), mesh.surfaceType.end(), 0);
    }
    return mesh;
}

// Loads `path` in `form` and checks that it holds `expected`.
void checkReload(const std::string& path, MeshForm form, const DecodedMesh& expected) {
    InstanceMesh again;
    FUZZ_CHECK(again.load(path, form));
    fuzzsupport::checkHolds(again, expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const MeshForm inputForm = (data[0] & 1) ? MeshForm::Intermediate : MeshForm::Prm;
    const MeshForm outputForm = static_cast<MeshForm>((data[0] >> 1) % 3);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string input = fuzzsupport::writeScratch(
        std::string("input.") + extensionOf(inputForm), data + 1, size - 1);
    InstanceMesh mesh;
    const bool loaded = mesh.load(input, inputForm);
    fuzzsupport::checkLoad(mesh, loaded, bytes, inputForm);
    if (!loaded) return 0;
    DecodedMesh expected = fuzzsupport::decodeMesh(bytes, inputForm);

    // Saved unchanged in its own form, a file is written back as read, with
    // a clean header and without what stood behind the vertices.
    const std::string same =
        fuzzsupport::scratchPath(std::string("same.") + extensionOf(inputForm));
    FUZZ_CHECK(mesh.save(same, inputForm));
    FUZZ_CHECK(fuzzsupport::readWhole(same) == fuzzsupport::encodeMesh(expected, inputForm));

    visits = 0;
    mesh.forEachPolygon(changePolygon);
    FUZZ_CHECK(visits == mesh.polygonCount);
    changeDecoded(expected);
    fuzzsupport::checkHolds(mesh, expected);

    if (outputForm == MeshForm::Unspecified) {
        // Both forms, beside each other, whatever the name's own extension.
        FUZZ_CHECK(mesh.save(fuzzsupport::scratchPath("both.x"), MeshForm::Unspecified));
        for (const MeshForm form : {MeshForm::Prm, MeshForm::Intermediate}) {
            const std::string path =
                fuzzsupport::scratchPath(std::string("both.") + extensionOf(form));
            FUZZ_CHECK(fuzzsupport::readWhole(path) ==
                       fuzzsupport::encodeMesh(asSavedIn(expected, form), form));
            checkReload(path, form, asSavedIn(expected, form));
        }
    } else {
        const std::string path =
            fuzzsupport::scratchPath(std::string("out.") + extensionOf(outputForm));
        FUZZ_CHECK(mesh.save(path, outputForm));
        FUZZ_CHECK(fuzzsupport::readWhole(path) ==
                   fuzzsupport::encodeMesh(asSavedIn(expected, outputForm), outputForm));
        checkReload(path, outputForm, asSavedIn(expected, outputForm));
    }
    return 0;
}
