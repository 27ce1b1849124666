# Cross-compiles the suite for 64-bit Windows with the MinGW-w64 compilers
# (Debian package g++-mingw-w64-x86-64-posix). The posix flavour's C++
# runtime is the complete one (std::thread and std::mutex included), so no
# part of the standard library is missing on Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZO_MINGW_TRIPLET}-windres)

# Libraries and headers come from the cross environment only, build tools
# from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
