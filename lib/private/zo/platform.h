// Everything that differs between the operating systems the suite runs on.
// Nothing else in the library may test for a platform. A header of the
// library's own: the programs reach what they need of it through the
// library's steps (zo/file_edit.h, zo/file_access.h, zo/random.h).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zo/file_handle.h"

static_assert(std::endian::native == std::endian::little,
              "the game's files are little-endian and records are overlaid on them; "
              "a big-endian host needs a byte-swapping reader first");

namespace zo::platform {

// An open stdio stream that closes itself.
using FileHandle = zo::FileHandle;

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
// Until the file is moved (replaceFile) or removed (removeFile), a request to
// stop the program (Ctrl-C; on Linux also SIGTERM, SIGHUP and SIGQUIT, each
// unless the program ignores it or answers it itself) removes it before the
// program ends as it would have: a stop leaves no temporary file behind.
FileHandle createUniqueFile(const std::string& directory, std::string& createdPath);

// Gives the file at `path` the permission bits of `modelPath` when that file
// exists, or those of a newly created file otherwise. Errno set on failure.
bool copyPermissions(std::FILE* stream, const std::string& modelPath);

// Fails with errno set when `path` exists but may not be replaced by the
// current user (read-only, or a directory), or is a loop of symbolic links
// (ELOOP). A missing file is replaceable.
bool isReplaceable(const std::string& path);

// True when `path` exists and is neither a regular file nor a folder: a
// device (a null device, a terminal, a disk) or a named pipe. A save writes
// such a target in place, since replacing it by a file would destroy it and
// its reader would never get the bytes.
bool isDeviceOrPipe(const std::string& path);

// True when `path` holds no file a reader could take as the old content of
// a file it then replaces: no file has that name, or it names a device, a
// pipe or a folder, or a name the system cannot take (too long, or through
// a file where a folder should be). A save to such a name writes in place or
// reports why it cannot write there.
bool holdsNoFileToReplace(const std::string& path);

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

// A program's hold on a file it edits, from before its load to after its
// save, released when the object goes (or the program ends, however it
// ends). Made by holdForEditing; an empty hold holds nothing.
class EditHold {
public:
    EditHold() = default;
    EditHold(EditHold&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
    EditHold& operator=(EditHold&& other) noexcept;
    EditHold(const EditHold&) = delete;
    EditHold& operator=(const EditHold&) = delete;
    ~EditHold();

    bool holds() const noexcept { return handle_ != kNone; }

private:
    friend EditHold holdForEditing(const std::string& path);
    static constexpr std::intptr_t kNone = -1;
    explicit EditHold(std::intptr_t handle) noexcept : handle_(handle) {}
    // The system's object of the hold: a descriptor of the file locked, a
    // named mutex.
    std::intptr_t handle_ = kNone;
};

// Waits until no other program holds the file at `path` for editing, then
// holds it: two editors of one file take turns, the second loading what the
// first saved, and neither edit is lost. On Linux an advisory lock of the
// file itself (taken again on the file that a save has put in its place
// meanwhile); on Windows a mutex named after the file's full path. A name
// that is no regular file (a device, a pipe, a missing file) or a system
// that cannot lock gives an empty hold, and the edit goes on without one.
EditHold holdForEditing(const std::string& path);

// Between deferStops() and resumeStops() the requests to stop the program
// (Ctrl-C; on Linux also SIGTERM, SIGHUP and SIGQUIT) wait: one made
// meanwhile takes effect in resumeStops(), as it would have at once. The
// renames that put a group of files in place run between them, so that a
// stop never leaves some of the group new and some old. Not nested.
void deferStops() noexcept;
void resumeStops() noexcept;

// Holds the requests to stop the program back while it lives.
class StopsDeferred {
public:
    StopsDeferred() noexcept { deferStops(); }
    ~StopsDeferred() { resumeStops(); }
    StopsDeferred(const StopsDeferred&) = delete;
    StopsDeferred& operator=(const StopsDeferred&) = delete;
};

// Bytes from the current position of `stream` to the end of its file, or -1
// when that cannot be told (a pipe, say). Lets a reader refuse a count that
// the file cannot hold before it allocates anything.
std::int64_t remainingBytes(std::FILE* stream);

// Moves `stream` to byte `offset` of its file, or to its end (offset
// UINT64_MAX), for a writer that fills in a header once it knows what
// follows. False, with errno set, when the stream cannot seek.
bool seekStream(std::FILE* stream, std::uint64_t offset);

// Memory for an array of `size` bytes that is about to be filled whole (a
// file's contents read, or a file's about to be written; zo/file_array.h
// holds them), its contents not set; nullptr when there is not enough. Where
// the system can, an array of a megabyte or more starts on a
// huge page and is backed by huge pages to its end, which spares a page fault
// for every 4 kB when it is filled and as many pages to free. Never nullptr
// for a size of 0 when memory remains. Freed with releaseFilledWhole.
void* allocateFilledWhole(std::size_t size) noexcept;
void releaseFilledWhole(void* block) noexcept;

// Asks that the huge pages wholly inside the `size` bytes at `block` (memory
// taken and not yet touched, which another's allocator holds) be backed by
// huge pages where the system can; a hint, which changes no byte.
void adviseFilledWhole(void* block, std::size_t size) noexcept;

// From here on, the allocator's heap holds every block of up to 32 MB, grows
// `reach` bytes at a time and gives nothing back until the program ends, and
// what it takes is backed by huge pages where the system offers them to a
// program that asks (the memory of many blocks on a page fault for every
// 2 MB instead of every 4 kB). For a program, whose allocator it changes
// for the rest of its run; nothing where the system's allocator has no such
// settings.
void takeHeapOnHugePages(std::size_t reach) noexcept;

// Gives the system back the pages of the freed blocks the allocator keeps,
// after many small blocks went at once (a scene's nodes as its JSON gave
// them), so that the larger blocks taken next are no more than the program
// holds; nothing where the system's allocator has no such call.
void returnFreedPages() noexcept;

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
