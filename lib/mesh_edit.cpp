/*
 * Maps file names to mesh forms, turning Unspecified into a reported error and an empty result,
 * and announces successful saves.
 */
#include "zo/mesh_edit.h"

#include "zo/report.h"

namespace zo {

std::optional<MeshForm> editedMeshForm(const std::string& name) {
    const MeshForm form = meshFormOf(name);
    if (form == MeshForm::Unspecified) {
        reportMessage("Error: File must be an instance file\n");
        return std::nullopt;
    }
    return form;
}

std::optional<MeshForm> namedMeshForm(const std::string& name) {
    const MeshForm form = meshFormOf(name);
    if (form == MeshForm::Unspecified) {
        reportMessage("Error: Name of a .prm or .i-p file expected, not '%s'\n", name.c_str());
        return std::nullopt;
    }
    return form;
}

bool saveModified(const InstanceMesh& mesh, const std::string& name, MeshForm form) {
    // A failed save returns false with no message from here, so "modified" is printed only once
    // the mesh has been saved.
    if (!mesh.save(name, form)) return false;
    reportMessage("File '%s' modified.\n", name.c_str());
    return true;
}

}  // namespace zo
