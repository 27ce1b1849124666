// The one way the suite writes a file: a transaction that replaces the target
// only when the whole new content has reached the disk without error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zo/file_handle.h"

namespace zo {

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
    // Whether bytes already written may be written over (rewriteAt): true
    // for the temporary file, false for a device or a pipe written in place.
    bool canRewrite() const { return !inPlace_; }
    // Writes `size` bytes over those at `offset` of what was written (a
    // header filled in once what follows it is known), then goes on at the
    // end. Only where canRewrite(); a failure is remembered as write's.
    void rewriteAt(std::uint64_t offset, const void* data, std::size_t size);

    // Makes the new content the target's. False (reported) on any failure of
    // an earlier write, the flush, the close or the rename.
    bool commit();

private:
    friend class SafeFileGroup;

    void fail(int error);
    void discard() noexcept;
    // Discards, reports the remembered error and returns false.
    bool failed();
    // commit() in its two steps: the temporary file flushed and closed, then
    // moved over the target. Each reports its failure and discards.
    bool finish();
    bool place();
    // Before place(): keeps the target's old content under a name aside, for
    // undo(); a target that does not exist needs none. Reports its failure.
    bool keepOld();
    // After place(): gives the target back its old content (or removes it
    // when it was new); dropOld() instead forgets the old content.
    void undo() noexcept;
    void dropOld() noexcept;

    std::string target_;
    std::string finalPath_;
    std::string tempPath_;
    std::string oldPath_;  // the target's old content, kept by keepOld()
    FileHandle stream_;
    int error_ = 0;
    bool inPlace_ = false;  // a device or pipe, written without a temporary file
};

// Several files saved as one: a model and the files it names beside it. Each
// is written through a SafeFile of the group, and commit() puts all of them
// in place or none. Every file is first written out and closed, so a full
// disk or a failed write changes no target; then they are moved into place,
// the first one opened last, so that the file naming the others appears only
// after them. A move that fails takes back the moves before it: those
// targets get their old content back, and those that did not exist are
// removed. A device or a pipe among them is written as SafeFile writes it,
// which no failure can take back. A group never committed leaves no file.
class SafeFileGroup {
public:
    // Starts replacing `target` as part of the group: the SafeFile to write
    // it through, or null (reported) when SafeFile::open fails.
    SafeFile* open(const std::string& target);

    // Puts every file in place, or none (the failure reported once). The
    // group is empty afterwards.
    bool commit();

private:
    std::vector<std::unique_ptr<SafeFile>> files_;
};

}  // namespace zo
