// Any bytes as a .prm mesh: the load succeeds exactly when the file holds
// what its counts ask for, and then holds exactly those bytes.
#include "fuzz_support.h"

using namespace zo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzsupport::writeScratch("input.prm", data, size);
    InstanceMesh mesh;
    const bool loaded = mesh.load(path, MeshForm::Prm);
    fuzzsupport::checkLoad(mesh, loaded, {reinterpret_cast<const char*>(data), size},
                           MeshForm::Prm);
    return 0;
}
