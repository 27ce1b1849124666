/*
 * Converts one mesh file from a Conversion's input form to its output form: argument count and
 * names are checked first, then the mesh is loaded and saved, and the first failing step returns
 * 1.
 */
#include "conversion.h"

#include <cstdio>
#include <string>

#include "zo/file_access.h"
#include "zo/instance_mesh.h"

using namespace zo;

int runConversion(int argc, char** argv, const Conversion& conversion) {
    InstanceMesh mesh;

    if (argc != 2 && argc != 3) {
        // The table carries no length, so its last entry must be nullptr.
        for (const char* const* line = conversion.usageLines; *line != nullptr; ++line) {
            std::printf("%s", *line);
        }
        return 1;
    }

    const std::string inputName = argv[1];
    if (meshFormOf(inputName) != conversion.inputForm) {
        std::printf("%s", conversion.wrongInputMessage);
        return 1;
    }

    std::string outputName;
    if (argc == 3) {
        outputName = argv[2];
        if (meshFormOf(outputName) != conversion.outputForm) {
            std::printf("%s", conversion.wrongOutputMessage);
            return 1;
        }
    } else {
        // With one name given, the output keeps it and takes the output form's extension.
        outputName =
            replaceExtension(inputName, extensionOf(fileKindOfForm(conversion.outputForm)));
    }

    if (!mesh.load(inputName, conversion.inputForm)) return 1;
    if (!mesh.save(outputName, conversion.outputForm)) return 1;

    std::printf(conversion.successFormat, outputName.c_str());
    return 0;
}
