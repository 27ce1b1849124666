// The array a file's contents are read into whole: a mesh's polygons and
// vertices, a track file's records. One kind of memory serves them all, so
// that every large load is spared the same page faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

namespace zo {

// The memory of a file array: `size` bytes about to be filled whole, their
// contents not set; nullptr when there is not enough. Where the system can, a
// block of a megabyte or more lies on huge pages, which spares a page fault
// for every 4 kB when it is filled. Freed with releaseFileArray.
void* allocateFileArray(std::size_t size) noexcept;
void releaseFileArray(void* block) noexcept;

// Frees a FileArray's memory, as makeFileArray took it.
struct FileArrayRelease {
    void operator()(void* array) const noexcept { releaseFileArray(array); }
};

// Owns an array of records laid out as in a file; empty until it is made.
template <typename T>
using FileArray = std::unique_ptr<T[], FileArrayRelease>;

// A new array of `count` elements whose contents are not set, about to be
// filled whole (see allocateFileArray). The elements are plain
// records, which exist in the memory as soon as it is taken. Throws
// std::bad_alloc when there is not enough memory, also for a count whose
// bytes no size can hold.
template <typename T>
FileArray<T> makeFileArray(std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "a file array holds records as they lie in the file");
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* block = allocateFileArray(count * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return FileArray<T>(static_cast<T*>(block));
}

// The same memory for a std::vector whose length is known, or bounded, before
// it is filled: reserve that much once, and a large one starts on huge pages.
template <typename T>
struct FileArrayAllocator {
    using value_type = T;
    FileArrayAllocator() = default;
    template <typename U>
    FileArrayAllocator(const FileArrayAllocator<U>&) noexcept {}
    T* allocate(std::size_t count) {
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        void* block = allocateFileArray(count * sizeof(T));
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { releaseFileArray(block); }
    template <typename U>
    bool operator==(const FileArrayAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace zo
