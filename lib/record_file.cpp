#include "zo/record_file.h"

#include "zo/report.h"

namespace zo {

platform::FileHandle openTrackFile(const std::string& path, FileKind kind,
                                   const char* wrongKindFormat) {
    if (fileKindOf(path) != kind) {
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

void reportTooManyRecords(FileKind kind, std::uint64_t most, std::uint64_t wanted) {
    reportMessage("Error: A .%s file holds at most %llu records; this one would hold %llu.\n",
                  extensionOf(kind), static_cast<unsigned long long>(most),
                  static_cast<unsigned long long>(wanted));
}

void reportNoRecord(FileKind kind, std::uint64_t at, std::uint64_t count) {
    reportMessage("Error: Record %llu is not in the .%s file; it holds %llu.\n",
                  static_cast<unsigned long long>(at), extensionOf(kind),
                  static_cast<unsigned long long>(count));
}

void reportNoMemoryForRecords(std::uint64_t count) {
    reportMessage("Error: Not enough memory for %llu records.\n",
                  static_cast<unsigned long long>(count));
}

}  // namespace zo
