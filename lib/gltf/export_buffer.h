// The buffer an export fills: its whole size is known before the first byte
// goes in, so it is taken once, as file-array memory (huge pages for a large
// one), and no byte of it is set twice. Private to the glTF library.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "gltf/common.h"
#include "zo/file_array.h"

namespace zo {

namespace gltfparts {

class ExportBuffer {
public:
    // Room for `capacity` bytes; more is taken should the export need it.
    explicit ExportBuffer(std::size_t capacity)
        : bytes_(makeFileArray<unsigned char>(capacity)), capacity_(capacity) {}

    // Makes room for `size` bytes at a 4-byte boundary, the gap before it set
    // to zero; their offset in `at`. The caller sets every byte of the room.
    unsigned char* region(std::size_t size, std::size_t& at) {
        at = padded4(size_);
        reserve(at + size);
        std::fill(bytes_.get() + size_, bytes_.get() + at, 0);
        size_ = at + size;
        return bytes_.get() + at;
    }
    // Appends `size` bytes at a 4-byte boundary; their offset.
    std::size_t append(const void* data, std::size_t size) {
        std::size_t at;
        unsigned char* to = region(size, at);
        if (size != 0) std::memcpy(to, data, size);
        return at;
    }
    // Zeros up to the next 4-byte boundary, as a buffer's end must be.
    void endAtBoundary() {
        std::size_t at;
        region(0, at);
    }

    unsigned char* data() { return bytes_.get(); }
    const unsigned char* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    void reserve(std::size_t size) {
        if (size <= capacity_) return;
        const std::size_t grown = std::max(size, 2 * capacity_);
        FileArray<unsigned char> bigger = makeFileArray<unsigned char>(grown);
        if (size_ != 0) std::memcpy(bigger.get(), bytes_.get(), size_);
        bytes_ = std::move(bigger);
        capacity_ = grown;
    }

    FileArray<unsigned char> bytes_;
    std::size_t capacity_;
    std::size_t size_ = 0;
};

}  // namespace gltfparts

}  // namespace zo
