// The steps every program that edits a mesh in place shares: the form it
// edits, told by the name, the edit of every polygon with the file held, and
// the save back with its success line. Each program keeps its own order of
// checks around them.
#pragma once

#include <optional>
#include <string>

#include "zo/file_edit.h"
#include "zo/instance_mesh.h"

namespace zo {

// The form a mesh named `name` is loaded and saved in: the one its extension
// names. A name with neither mesh extension gets "Error: File must be an
// instance file" and no form.
std::optional<MeshForm> editedMeshForm(const std::string& name);

// The same for a program whose usage names the two mesh extensions it takes
// (the remapper, the layout picture): a name with neither gets "Error: Name of
// a .prm or .i-p file expected, not '<name>'" and no form.
std::optional<MeshForm> namedMeshForm(const std::string& name);

// Saves `mesh` to `name` in `form` and prints "File '<name>' modified.". A
// failed save has printed the library's message only; false.
bool saveModified(const InstanceMesh& mesh, const std::string& name, MeshForm form);

// The edit in place of an attribute setter: the file `name` held (FileEdit),
// `mesh` loaded from it in `form`, `ready` asked (for what is read once the
// file is: false when it refuses, having said why), every polygon handed to
// `visitor`, the mesh saved back in `form` with saveModified. False at the
// first step that fails, after its message; the file is then as it was.
template <class Ready, PolygonVisit Visitor>
bool editPolygons(InstanceMesh& mesh, const std::string& name, MeshForm form, Ready&& ready,
                  Visitor&& visitor) {
    // Held until the save: a second editor of the same file waits for this one.
    const FileEdit edit(name);
    if (!mesh.load(name, form)) return false;
    if (!ready()) return false;
    mesh.forEachPolygon(visitor);
    return saveModified(mesh, name, form);
}

// The same with nothing to read after the load.
template <PolygonVisit Visitor>
bool editPolygons(InstanceMesh& mesh, const std::string& name, MeshForm form, Visitor&& visitor) {
    return editPolygons(
        mesh, name, form, [] { return true; }, visitor);
}

}  // namespace zo
