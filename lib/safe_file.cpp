#include "safe_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "file_access.h"

namespace {

namespace fs = std::filesystem;

// The file a target name finally designates, following symbolic links, so
// that the link itself survives the rename.
std::string resolveLinks(const std::string& target) {
    fs::path path(target);
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++hops) {
        const fs::path link = fs::read_symlink(path, ec);
        if (ec) break;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path.string();
}

constexpr std::size_t kWriteBufferSize = 1 << 16;

}  // namespace

SafeFile::~SafeFile() { discard(); }

bool SafeFile::open(const std::string& target) {
    discard();
    target_ = target;
    finalPath_ = resolveLinks(target);
    error_ = 0;
    if (!platform::isReplaceable(finalPath_)) {
        reportSystemError("Cant write file", target_);
        return false;
    }
    const std::string directory = fs::path(finalPath_).parent_path().string();
    stream_ = platform::createUniqueFile(directory, tempPath_);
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
    if (error_ == 0 && !platform::replaceFile(tempPath_, finalPath_)) fail(errno);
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
