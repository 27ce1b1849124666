#include "zo/safe_file.h"

#include <cerrno>
#include <cstdio>

#include "zo/file_access.h"
#include "zo/platform.h"

namespace zo {

namespace {

constexpr std::size_t kWriteBufferSize = 1 << 16;

// Copies the file `path` to a new, unique file beside it, with its permission
// bits; the copy's name in `asidePath`. False with errno set.
bool copyAside(const std::string& path, std::string& asidePath) {
    const platform::FileHandle in = platform::openForReading(path);
    if (!in) return false;
    std::string name;
    platform::FileHandle out = platform::createUniqueFile(platform::folderOf(path), name);
    if (!out) return false;
    errno = 0;
    bool copied = platform::copyPermissions(out.get(), path);
    char chunk[1 << 16];
    std::size_t n;
    while (copied && (n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0)
        copied = std::fwrite(chunk, 1, n, out.get()) == n;
    copied = copied && !std::ferror(in.get());
    const int error = errno != 0 ? errno : EIO;
    copied = std::fclose(out.release()) == 0 && copied;
    if (!copied) {
        platform::removeFile(name);
        errno = error;
        return false;
    }
    asidePath = name;
    return true;
}

}  // namespace

SafeFile::~SafeFile() { discard(); }

bool SafeFile::open(const std::string& target) {
    discard();
    target_ = target;
    oldPath_.clear();
    error_ = 0;
    inPlace_ = platform::isDeviceOrPipe(target);
    if (inPlace_) {
        // A device or a pipe cannot be replaced, only written to; what was
        // written cannot be taken back either, so there is nothing to discard.
        finalPath_ = target;
        stream_ = platform::openInPlace(target);
        if (!stream_) {
            reportSystemError("Cant write file", target_);
            return false;
        }
        std::setvbuf(stream_.get(), nullptr, _IOFBF, kWriteBufferSize);
        return true;
    }
    // The file the name finally designates, so that a link survives the rename.
    finalPath_ = platform::resolveLinks(target);
    if (!platform::isReplaceable(finalPath_)) {
        reportSystemError("Cant write file", target_);
        return false;
    }
    stream_ = platform::createUniqueFile(platform::folderOf(finalPath_), tempPath_);
    if (!stream_) {
        tempPath_.clear();
        reportSystemError("Cant write file", target_);
        return false;
    }
    std::setvbuf(stream_.get(), nullptr, _IOFBF, kWriteBufferSize);
    if (!platform::copyPermissions(stream_.get(), finalPath_)) fail(errno);
    return true;
}

void SafeFile::write(const void* data, std::size_t size) {
    if (error_ != 0 || !stream_ || size == 0) return;
    if (std::fwrite(data, 1, size, stream_.get()) != size) fail(errno != 0 ? errno : EIO);
}

void SafeFile::rewriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    if (error_ != 0 || !stream_ || size == 0) return;
    if (inPlace_) {
        fail(ESPIPE);
        return;
    }
    if (!platform::seekStream(stream_.get(), offset) ||
        std::fwrite(data, 1, size, stream_.get()) != size ||
        !platform::seekStream(stream_.get(), UINT64_MAX))
        fail(errno != 0 ? errno : EIO);
}

bool SafeFile::commit() { return finish() && place(); }

bool SafeFile::finish() {
    if (!stream_) return false;
    if (error_ == 0 && std::fflush(stream_.get()) != 0) fail(errno);
    std::FILE* stream = stream_.release();
    if (std::fclose(stream) != 0 && error_ == 0) fail(errno);
    return error_ == 0 || failed();
}

bool SafeFile::place() {
    if (!inPlace_ && !platform::replaceFile(tempPath_, finalPath_)) {
        fail(errno);
        return failed();
    }
    tempPath_.clear();
    return true;
}

bool SafeFile::keepOld() {
    // What a device or a pipe was given cannot be taken back anyway.
    if (inPlace_ || platform::linkAside(finalPath_, oldPath_) || errno == ENOENT) return true;
    // A filesystem without links (the browser edition's among them): a copy
    // does as well, at the cost of its bytes; a target that is not there yet
    // has nothing to keep.
    if (copyAside(finalPath_, oldPath_) || errno == ENOENT) return true;
    fail(errno);
    return failed();
}

void SafeFile::undo() noexcept {
    if (inPlace_) return;
    if (oldPath_.empty()) {
        platform::removeFile(finalPath_);
    } else if (platform::replaceFile(oldPath_, finalPath_)) {
        oldPath_.clear();
    }
    // A move back that fails leaves the old content under its name aside:
    // better a stray file than a lost one.
}

void SafeFile::dropOld() noexcept {
    if (!oldPath_.empty()) platform::removeFile(oldPath_);
    oldPath_.clear();
}

bool SafeFile::failed() {
    discard();
    errno = error_;
    reportSystemError("Cant write file", target_);
    return false;
}

void SafeFile::fail(int error) {
    if (error_ == 0) error_ = error != 0 ? error : EIO;
}

void SafeFile::discard() noexcept {
    stream_.reset();
    if (!tempPath_.empty()) {
        platform::removeFile(tempPath_);
        tempPath_.clear();
    }
}

SafeFile* SafeFileGroup::open(const std::string& target) {
    auto file = std::make_unique<SafeFile>();
    if (!file->open(target)) return nullptr;
    files_.push_back(std::move(file));
    return files_.back().get();
}

bool SafeFileGroup::commit() {
    // Whatever happens, the group is done; files not placed are discarded as
    // they go.
    const std::vector<std::unique_ptr<SafeFile>> files = std::move(files_);
    files_.clear();
    for (const auto& file : files)
        if (!file->finish()) return false;
    // A stop between two moves would leave some files new and some old (a
    // new .bin beside the .gltf that does not fit it, the old one under its
    // name aside): until every file is in place or back, a stop waits.
    const platform::StopsDeferred deferred;
    std::size_t placed = 0;
    bool placedAll = true;
    for (auto file = files.rbegin(); file != files.rend(); ++file, ++placed) {
        // Nothing can fail after the last move, so its target keeps nothing.
        const bool last = file + 1 == files.rend();
        if ((!last && !(*file)->keepOld()) || !(*file)->place()) {
            placedAll = false;
            break;
        }
    }
    for (std::size_t i = 0; i < placed; ++i) {
        SafeFile& file = *files[files.size() - placed + i];
        if (placedAll) {
            file.dropOld();
        } else {
            file.undo();
        }
    }
    return placedAll;
}

}  // namespace zo
