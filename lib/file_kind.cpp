#include "zo/file_kind.h"

#include "zo/ascii.h"

namespace zo {

namespace {

// The kind whose extension is `extension` (letter case ignored); Unknown for
// none.
FileKind fileKindOfExtension(std::string_view extension) {
    for (const FileKindRow& row : kFileKinds) {
        if (equalIgnoringCase(extension, row.extension)) return row.kind;
    }
    return FileKind::Unknown;
}

}  // namespace

FileKind fileKindOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return FileKind::Unknown;
    return fileKindOfExtension(name.substr(dot + 1));
}

}  // namespace zo
