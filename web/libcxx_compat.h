// Included first in every source of the browser edition. Emscripten's C++
// library predates a few C++20 library functions that the suite uses; this
// supplies them, and stays out of the way of a library that has them.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <version>

#if !defined(__cpp_lib_smart_ptr_for_overwrite)
namespace std {
// An array whose elements are default-initialised: left unset when trivial,
// as the file readers expect, since they fill it whole.
template <class T>
requires is_unbounded_array_v<T> unique_ptr<T> make_unique_for_overwrite(size_t count) {
    return unique_ptr<T>(new remove_extent_t<T>[count]);
}
}  // namespace std
#endif
