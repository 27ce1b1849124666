// Any bytes as an intermediate .i-p mesh, loaded as the converters and the
// setters do: by the form the program fixes, and by the name's extension.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzsupport::writeScratch("input.I-P", data, size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const MeshForm form : {MeshForm::Intermediate, MeshForm::Unspecified}) {
        InstanceMesh mesh;
        const bool loaded = mesh.load(path, form);
        fuzzsupport::checkLoad(mesh, loaded, bytes, MeshForm::Intermediate);
    }
    return 0;
}
