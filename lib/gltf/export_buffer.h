// The buffer of an export, written as it is made: its layout (every region's
// offset) is planned first, with the model, and its bytes then go out in that
// order through a small staging area, to the file or wherever the caller
// wants them. The bytes of a model of megabytes are never held whole.
// Private to the glTF library.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

#include "gltf/common.h"
#include "zo/file_array.h"

namespace zo {

namespace gltfparts {

// The export's large arrays, their bound reserved before they are filled, on
// the memory a file's contents are read into.
template <typename T>
using BigVector = std::vector<T, FileArrayAllocator<T>>;

// The offsets of the buffer's regions, each at a 4-byte boundary, as they are
// planned.
class BufferLayout {
public:
    // A layout whose regions follow `start` bytes already placed.
    explicit BufferLayout(std::size_t start = 0) : end_(start) {}
    // The offset of a new region of `size` bytes.
    std::size_t add(std::size_t size) {
        const std::size_t at = padded4(end_);
        end_ = at + size;
        return at;
    }
    // The buffer's length: its end rounded up to a 4-byte boundary.
    std::size_t size() const { return padded4(end_); }

private:
    std::size_t end_ = 0;
};

// Hands the buffer's bytes on in order, a staging area's worth at a time.
class BufferWriter {
public:
    using Sink = std::function<void(const unsigned char* bytes, std::size_t size)>;
    // `start`: the bytes of the buffer already written before this writer's.
    explicit BufferWriter(Sink sink, std::size_t start = 0)
        : sink_(std::move(sink)), written_(start), stage_(kStage) {}
    BufferWriter(const BufferWriter&) = delete;
    BufferWriter& operator=(const BufferWriter&) = delete;
    ~BufferWriter() { flush(); }

    // Zeros up to the 4-byte boundary where the next region starts, as
    // BufferLayout::add places it.
    void align() {
        static const unsigned char kZeros[3] = {};
        put(kZeros, padded4(written_) - written_);
    }
    // Room for `size` bytes (at most a staging area's worth) at the current
    // end, which the caller fills at once.
    unsigned char* room(std::size_t size) {
        if (kStage - used_ < size) flush();
        unsigned char* at = stage_.data() + used_;
        used_ += size;
        written_ += size;
        return at;
    }
    void put(const void* bytes, std::size_t size) {
        const auto* from = static_cast<const unsigned char*>(bytes);
        written_ += size;
        while (size > 0) {
            if (used_ == kStage) flush();
            const std::size_t n = std::min(size, kStage - used_);
            std::memcpy(stage_.data() + used_, from, n);
            used_ += n;
            from += n;
            size -= n;
        }
    }
    void flush() {
        if (used_ != 0) sink_(stage_.data(), used_);
        used_ = 0;
    }
    // Bytes put so far.
    std::size_t written() const { return written_; }

private:
    static constexpr std::size_t kStage = std::size_t{1} << 16;
    Sink sink_;
    std::size_t written_;
    std::size_t used_ = 0;
    std::vector<unsigned char> stage_;
};

}  // namespace gltfparts

}  // namespace zo
