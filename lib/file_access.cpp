/*
 * Handles file name extensions and reads blocks whole or not at all, reporting the cause of a
 * short read.
 */
#include "zo/file_access.h"

#include "zo/ascii.h"

namespace zo {

bool hasExtension(std::string_view name, std::string_view extension) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    return equalIgnoringCase(name.substr(dot + 1), extension);
}

// "a.prm" with "i-p" becomes "a.i-p"; a name without a dot comes back unchanged.
std::string replaceExtension(std::string_view source, std::string_view extension) {
    std::string result(source);
    const auto dot = result.rfind('.');
    if (dot != std::string::npos) result.replace(dot + 1, std::string::npos, extension);
    return result;
}

bool readBlock(void* buffer, std::size_t itemSize, std::size_t itemCount, std::FILE* stream,
               const std::string& path) {
    // Nothing is wanted, so neither buffer nor stream is touched.
    if (itemCount == 0) return true;
    if (std::fread(buffer, itemSize, itemCount, stream) >= itemCount) return true;
    // A short count means either an error or the end of the file; only the stream's error flag
    // tells them apart.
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
