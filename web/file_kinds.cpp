// Prints the register of file kinds as the page reads it, file_kinds.json:
// each extension and its family, {"prm": "model", ...}. Run by the build.
#include <cstdio>

#include "zo/file_kind.h"

using namespace zo;

int main() {
    const char* separator = "";
    std::printf("{");
    for (const FileKindRow& row : kFileKinds) {
        std::printf("%s\"%s\": \"%s\"", separator, row.extension, familyName(row.family));
        separator = ", ";
    }
    std::printf("}\n");
    return 0;
}
