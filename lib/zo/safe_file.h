// The one way the suite writes a file: a transaction that replaces the target
// only when the whole new content has reached the disk without error.
#pragma once

#include <cstddef>
#include <string>

#include "zo/platform.h"

// Writes go to a temporary file beside the target; commit() flushes, closes
// and renames it over the target. Until then the target is untouched, and a
// transaction that is never committed, or whose commit fails, leaves no
// temporary file behind. A target that is a symbolic link keeps the link: the
// file it points to is replaced. An existing target keeps its permission
// bits. A target that is a device or a named pipe (or a link to one) is not
// replaced but opened and written in place, as a plain write would: the
// node stays what it was, and its reader gets the bytes. Every failure is
// reported once, as the system's error for "Cant write file '<target>'".
class SafeFile {
public:
    SafeFile() = default;
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;
    ~SafeFile();

    // Starts replacing `target`. False (reported) if no temporary file can be
    // made, the target may not be replaced, or the device or pipe in its
    // place cannot be opened.
    bool open(const std::string& target);

    // Appends bytes. A failure is remembered and reported by commit(), so a
    // writer may issue all its writes and check once.
    void write(const void* data, std::size_t size);

    // Makes the new content the target's. False (reported) on any failure of
    // an earlier write, the flush, the close or the rename.
    bool commit();

private:
    void fail(int error);
    void discard() noexcept;

    std::string target_;
    std::string finalPath_;
    std::string tempPath_;
    platform::FileHandle stream_;
    int error_ = 0;
    bool inPlace_ = false;  // a device or pipe, written without a temporary file
};
