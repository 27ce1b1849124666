// The steps every program that edits a mesh in place shares: the form it
// edits, told by the name, and the save back with its success line. Each
// program keeps its own order of checks around them.
#pragma once

#include <optional>
#include <string>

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

}  // namespace zo
