// Everything that differs between the operating systems the suite runs on.
// Nothing else in the library or the programs may test for a platform.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "the game's files are little-endian and records are overlaid on them; "
              "a big-endian host needs a byte-swapping reader first");

namespace zo::platform {

struct FileCloser {
    void operator()(std::FILE* stream) const noexcept { std::fclose(stream); }
};
// An open stdio stream that closes itself.
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` for binary reading; null on failure with errno set.
FileHandle openForReading(const std::string& path);

// Opens `path` for binary reading only when it is a regular file (symbolic
// links followed). A folder, a device or a named pipe is not read, and a
// pipe's writer is not waited for: null then, with `kind` naming it ("a
// folder", "a device", "a named pipe") and errno 0. Null on any other failure
// with errno set and `kind` empty.
FileHandle openRegularFile(const std::string& path, std::string& kind);

// True when `path` starts with a drive ("C:"): on Windows only; elsewhere no
// path has one.
bool hasDrive(std::string_view path);

// True when `path` does not depend on the current folder: it starts at the
// root ("/"), and on Windows also at "\" or at a drive's root ("C:/", "C:\").
bool isAbsolutePath(std::string_view path);

// The file that `path` finally designates, every symbolic link on the way
// followed; `path` itself when it names no file. A save replaces that file,
// so the link stays a link.
std::string resolveLinks(const std::string& path);

// The folder part of `path`, empty for a name without one; where the
// temporary file of a save goes, beside its target.
std::string folderOf(const std::string& path);

// Creates a new, empty file with a unique name in `directory`, opened for
// binary writing. Stores its name in `createdPath`. Null on failure, errno set.
FileHandle createUniqueFile(const std::string& directory, std::string& createdPath);

// Gives the file at `path` the permission bits of `modelPath` when that file
// exists, or those of a newly created file otherwise. Errno set on failure.
bool copyPermissions(std::FILE* stream, const std::string& modelPath);

// Fails with errno set when `path` exists but may not be replaced by the
// current user (read-only, or a directory). A missing file is replaceable.
bool isReplaceable(const std::string& path);

// True when `path` exists and is neither a regular file nor a folder: a
// device (a null device, a terminal, a disk) or a named pipe. A save writes
// such a target in place, since replacing it by a file would destroy it and
// its reader would never get the bytes.
bool isDeviceOrPipe(const std::string& path);

// Opens the existing device or pipe at `path` for binary writing, creating
// and cutting nothing; blocks, as any writer of a pipe does, until the pipe
// has a reader. A reader that goes away then fails a later write with a
// broken pipe instead of ending the program. Null on failure with errno set.
FileHandle openInPlace(const std::string& path);

// The names of the entries of the folder `folder` (empty: the current one),
// without "." and "..", in no particular order. False with errno set when
// the folder cannot be read.
bool listFolder(const std::string& folder, std::vector<std::string>& names);

// Moves `from` over `to`, replacing `to` if it exists. Errno set on failure.
bool replaceFile(const std::string& from, const std::string& to);

// Removes a file, ignoring failure.
void removeFile(const std::string& path) noexcept;

// Gives the existing file `path` a second name, new and unique, beside it (a
// hard link), stored in `asidePath`: the old content a save of several files
// can move back when a later file of it fails. False with errno set (ENOENT
// when there is no such file; another error where the filesystem has no
// links).
bool linkAside(const std::string& path, std::string& asidePath);

// True when `stream` writes to a terminal (a console on Windows), where what
// is printed is shown to a person rather than read by another program. The
// browser edition's streams are collected by its page: no terminal.
bool isTerminal(std::FILE* stream);

// Bytes from the current position of `stream` to the end of its file, or -1
// when that cannot be told (a pipe, say). Lets a reader refuse a count that
// the file cannot hold before it allocates anything.
std::int64_t remainingBytes(std::FILE* stream);

// Memory for an array of `size` bytes that is about to be filled whole (a
// file's contents read, or a file's about to be written; zo/file_array.h
// holds them), its contents not set; nullptr when there is not enough. Where
// the system can, an array of a megabyte or more starts on a
// huge page and is backed by huge pages to its end, which spares a page fault
// for every 4 kB when it is filled and as many pages to free. Never nullptr
// for a size of 0 when memory remains. Freed with releaseFilledWhole.
void* allocateFilledWhole(std::size_t size) noexcept;
void releaseFilledWhole(void* block) noexcept;

// The system's pseudo-random generator: seeded once, then drawn from. A draw
// is a non-negative number below 2^31.
void seedRandom(unsigned int seed);
long drawRandom();

// The generator drawRandom uses where the system's own has too small a range:
// for every seed it draws the same sequence as random() after srandom() of
// the GNU C library, so a program seeded with the same value makes the same
// choice on every system.
class PortableRandom {
public:
    explicit PortableRandom(unsigned int seed);
    // A number from 0 to 2^31 - 1.
    std::int32_t next();

private:
    static constexpr std::size_t kDegree = 31;     // words of state
    static constexpr std::size_t kSeparation = 3;  // distance of the two taps
    std::uint32_t state_[kDegree];
    std::size_t front_;
    std::size_t rear_;
};

}  // namespace zo::platform
