#include "zo/safe_file.h"

#include <cerrno>

#include "zo/file_access.h"

namespace {

constexpr std::size_t kWriteBufferSize = 1 << 16;

}  // namespace

SafeFile::~SafeFile() { discard(); }

bool SafeFile::open(const std::string& target) {
    discard();
    target_ = target;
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

bool SafeFile::commit() {
    if (!stream_) return false;
    if (error_ == 0 && std::fflush(stream_.get()) != 0) fail(errno);
    std::FILE* stream = stream_.release();
    if (std::fclose(stream) != 0 && error_ == 0) fail(errno);
    if (error_ == 0 && !inPlace_ && !platform::replaceFile(tempPath_, finalPath_)) fail(errno);
    if (error_ != 0) {
        discard();
        errno = error_;
        reportSystemError("Cant write file", target_);
        return false;
    }
    tempPath_.clear();
    return true;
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
