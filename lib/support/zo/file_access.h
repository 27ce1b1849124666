// File-name tests, the checked block read every reader uses, and the
// library's reports. Every failing operation of the library prints its own
// message through these and returns false; callers add nothing.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "zo/file_handle.h"
#include "zo/report.h"

namespace zo {

// True when the text after the last '.' of `name` equals `extension`, ASCII
// letter case ignored. Directory parts are not special: the last '.' may be in
// a folder's name. A name without '.' has no extension.
bool hasExtension(std::string_view name, std::string_view extension);

// `source` with the text after its last '.' replaced by `extension`; a name
// without '.' comes back unchanged.
std::string replaceExtension(std::string_view source, std::string_view extension);

// Opens `path` for binary reading; null on failure with errno set.
FileHandle openForReading(const std::string& path);

// The folder part of `path`, empty for a name without one.
std::string folderOf(const std::string& path);

// True when `stream` writes to a terminal (a console on Windows), where what
// is printed is shown to a person rather than read by another program.
bool isTerminal(std::FILE* stream);

// Reads `itemCount` items of `itemSize` bytes from `stream` into `buffer`.
// On a short read prints "File '<path>' is truncated or corrupt." or, on a
// read error, the system's report for "Error while read '<path>'", and
// returns false. A count of 0 always succeeds. The stream stays open.
bool readBlock(void* buffer, std::size_t itemSize, std::size_t itemCount, std::FILE* stream,
               const std::string& path);

// The library's report of a file too short for what it should hold, as a
// message (see zo/report.h, which also gives reportSystemError).
void reportTruncated(const std::string& path);

// A name taken from a file (a placement's model, a scene's node, a file of a
// folder, a glTF file's buffer or extension) as a message shows it: escaped as
// terminalEscaped (zo/text.h) gives it while the messages reach a terminal,
// where its bytes could retitle or clear the window; its bytes as stored when
// they go to a pipe or a file, or into a ReportCapture, for a script to read.
std::string reportedName(std::string_view name);

}  // namespace zo
