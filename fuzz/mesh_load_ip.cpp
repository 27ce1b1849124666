// Any bytes as an intermediate .i-p mesh, loaded as the converters and the
// setters do: by the form the program fixes, then again into the same mesh by
// the name's extension, which replaces what the first load left.
#include "fuzz_support.h"

using namespace zo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzsupport::writeScratch("input.I-P", data, size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    InstanceMesh mesh;
    for (const MeshForm form : {MeshForm::Intermediate, MeshForm::Unspecified}) {
        const bool loaded = mesh.load(path, form);
        fuzzsupport::checkLoad(mesh, loaded, bytes, MeshForm::Intermediate);
    }
    return 0;
}
