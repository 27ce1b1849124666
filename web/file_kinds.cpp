// Prints what the page and the add-on know of the suite's files, as the
// library defines it, into file_kinds.json. Run by the build:
//   "kinds":      each extension and its family, {"prm": "model", ...}
//   "records":    each track file's layout: the bytes of its header, of the
//                 record count at its start and of one record; for the
//                 placements, the bytes of a record's name
//   "startModel": the model whose instance marks the track's start
#include <cstdio>

#include "zo/file_kind.h"
#include "zo/node_file.h"
#include "zo/placement_dump.h"
#include "zo/placement_file.h"

using namespace zo;

namespace {

template <class Kind>
void printLayout(const char* separator) {
    using Header = typename Kind::Header;
    std::printf("%s\"%s\": {\"header\": %zu, \"count\": %zu, \"record\": %zu", separator,
                extensionOf(Kind::kFileKind), sizeof(Header), sizeof(Header{}.*Kind::kCount),
                sizeof(typename Kind::Record));
}

}  // namespace

int main() {
    const char* separator = "";
    std::printf("{\"kinds\": {");
    for (const FileKindRow& row : kFileKinds) {
        std::printf("%s\"%s\": \"%s\"", separator, row.extension, familyName(row.family));
        separator = ", ";
    }
    std::printf("},\n \"records\": {");
    printLayout<PlacementKind>("");
    std::printf(", \"name\": %zu}", sizeof(PlacementRecord::name));
    printLayout<PosNodeKind>(", ");
    std::printf("}");
    printLayout<AiNodeKind>(", ");
    std::printf("}},\n \"startModel\": \"%s\"}\n", kStartModel);
    return 0;
}
