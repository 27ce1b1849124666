/*
 * Opens a track file whose kind fits the caller's, with failures reported here before an empty
 * handle goes back.
 */
#include "zo/record_file.h"

#include "zo/report.h"

namespace zo {

platform::FileHandle openTrackFile(const std::string& path, FileKind kind,
                                   const char* wrongKindFormat) {
    if (fileKindOf(path) != kind) {
        // The path is the format's one argument, so it may hold a single %s.
        reportMessage(wrongKindFormat, path.c_str());
        return nullptr;
    }
    platform::FileHandle stream = platform::openForReading(path);
    if (!stream) reportSystemError("Cant read file", path);
    return stream;
}

void reportOutOfMemory(const std::string& path) {
    reportMessage("Error: Not enough memory to load '%s'.\n", path.c_str());
}

}  // namespace zo
