/*
 * Compares and swaps file extensions, reads blocks from a stream and passes other file work on to
 * the platform layer. A short read is reported in one of two ways: a stream error as a system
 * error, an early end of the data as truncation.
 */
#include "zo/file_access.h"

#include "zo/ascii.h"
#include "zo/file_array.h"
#include "zo/platform.h"

namespace zo {

bool hasExtension(std::string_view name, std::string_view extension) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    // Only the last dot counts: "a.tar.GZ" has the extension "GZ".
    return equalIgnoringCase(name.substr(dot + 1), extension);
}

std::string replaceExtension(std::string_view source, std::string_view extension) {
    std::string result(source);
    const auto dot = result.rfind('.');
    // Everything after the last dot goes; a name without a dot comes back unchanged.
    if (dot != std::string::npos) result.replace(dot + 1, std::string::npos, extension);
    return result;
}

void* allocateFileArray(std::size_t size) noexcept { return platform::allocateFilledWhole(size); }

void releaseFileArray(void* block) noexcept { platform::releaseFilledWhole(block); }

FileHandle openForReading(const std::string& path) { return platform::openForReading(path); }

std::string folderOf(const std::string& path) { return platform::folderOf(path); }

bool isTerminal(std::FILE* stream) { return platform::isTerminal(stream); }

bool readBlock(void* buffer, std::size_t itemSize, std::size_t itemCount, std::FILE* stream,
               const std::string& path) {
    // An empty read succeeds without touching the stream or the buffer.
    if (itemCount == 0) return true;
    if (std::fread(buffer, itemSize, itemCount, stream) >= itemCount) return true;
    if (std::ferror(stream)) {
        reportSystemError("Error while read", path);
    } else {
        reportTruncated(path);
    }
    return false;
}

void reportTruncated(const std::string& path) {
    reportMessage("File '%s' is truncated or corrupt.\n", path.c_str());
}

}  // namespace zo
