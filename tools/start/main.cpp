// zostart: lists the instances of a track's placement file and prints the
// track's start position and rotation, taken from its "startpos" instance.
#include <cstdio>
#include <string>

#include "zo/file_access.h"
#include "zo/file_kind.h"
#include "zo/placement_dump.h"

using namespace zo;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("Usage: zostart <filename>\n\n");
        std::printf("Dumps out contents of .fin files.\n\n");
        std::printf("Looks for usage of the startpos.prm instance, and prints the values\n");
        std::printf("for a track's start position. (See readme.txt for details)\n");
        return 1;
    }

    const std::string name = argv[1];
    if (fileKindOf(name) != FileKind::Placements) {
        std::printf("Error: Argument must be a .fin file's name.\n");
        return 1;
    }

    // Read as a stream of records, one in memory at a time, so a placement
    // file of any length is listed in constant memory.
    const FileHandle stream = openForReading(name);
    if (!stream) {
        std::perror("Cannot open fin file");
        return 1;
    }
    const NameDisplay display = isTerminal(stdout) ? NameDisplay::Escaped : NameDisplay::AsStored;
    return dumpPlacements(stream.get(), name, display) ? 0 : 1;
}
