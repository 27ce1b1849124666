// An open stdio stream that closes itself: what the library's opens return.
#pragma once

#include <cstdio>
#include <memory>

namespace zo {

struct FileCloser {
    void operator()(std::FILE* stream) const noexcept { std::fclose(stream); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace zo
