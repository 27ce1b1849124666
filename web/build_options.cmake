# Compiler options of the browser edition, for every source of the tree.
# Emscripten's clang counts a change of signedness as a conversion too, which
# the suite's own compilers (and its -Wconversion) do not; and its C++ library
# needs the functions of libcxx_compat.h.
add_compile_options(-Wno-sign-conversion "SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/libcxx_compat.h")

# Header-only libraries that the library takes from the build host (tinygltf,
# nlohmann-json, rapidjson) are looked for in the host's own include folder
# too, which Emscripten's toolchain leaves out of the search.
list(APPEND CMAKE_INCLUDE_PATH /usr/include)

# C++ exceptions as on the other systems: the library catches an allocation
# that fails (and reports it as out of memory), and the glTF reader and
# writer report their errors by throwing.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sDISABLE_EXCEPTION_CATCHING=0)
