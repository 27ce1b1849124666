# Compiler options of the browser edition, for every source of the tree.
# Emscripten's clang counts a change of signedness as a conversion too, which
# the suite's own compilers (and its -Wconversion) do not; and its C++ library
# needs the functions of libcxx_compat.h.
add_compile_options(-Wno-sign-conversion "SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/libcxx_compat.h")
