#include "zo/record_file.h"

#include <cstdio>

platform::FileHandle openTrackFile(const std::string& path, std::string_view extension,
                                   const char* wrongKindFormat) {
    if (!hasExtension(path, extension)) {
        std::printf(wrongKindFormat, path.c_str());
        return nullptr;
    }
    platform::FileHandle stream = platform::openForReading(path);
    if (!stream) reportSystemError("Cant read file", path);
    return stream;
}

void reportOutOfMemory(const std::string& path) {
    std::printf("Error: Not enough memory to load '%s'.\n", path.c_str());
}
