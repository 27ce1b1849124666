# Packages of what `cmake --install` lays out: a .deb on Linux (programs in
# /usr/bin, manual pages in /usr/share/man/man1 and man5, ReadMe.txt, the
# sample model box.prm and the sample track in /usr/share/doc/zotools) and a
# .zip on Windows (one folder with the .exe files, ReadMe.txt and the samples). `cpack` in a build
# folder, or the package presets.
# On Linux the library's package for other tools (zotools-dev) and the Python
# module (python3-zotools) are .debs of their own beside it.

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "zotools developers <zotools@example.org>")
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
    # The programs alone: the .zip is for players of the game, not for tools.
    set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};programs;/")
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
        "Programs for modding the mesh models (.prm, .i-p) and track files\n(.fin, .pan, .fan) of a 3-D racing game: texture remapping, colours,\ntransparency, surface types, statistics, form conversion, start position\nand moving a track's contents.")
    # The library versions the programs were linked against, as dpkg-shlibdeps
    # (package dpkg-dev) finds them.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # And the libraries the programs load only when a file needs them.
    get_property(loaded_packages GLOBAL PROPERTY ZO_GLTF_LOADED_PACKAGES)
    if(loaded_packages)
        list(JOIN loaded_packages ", " CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS)
    endif()

    # One .deb per component: zotools (the programs, as before), zotools-dev
    # and, when the module is built, python3-zotools.
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_ALL programs dev)
    set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME zotools)
    set(CPACK_DEBIAN_PROGRAMS_FILE_NAME DEB-DEFAULT)
    # Each package's description opens with its own summary line. CPack puts
    # the project's summary before every description unless that summary is
    # CPack's own default, so the default it is.
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_NAME} built using CMake")
    set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "${PROJECT_DESCRIPTION}\n${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
    set(CPACK_DEBIAN_DEV_PACKAGE_NAME zotools-dev)
    set(CPACK_DEBIAN_DEV_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
    # zotools::gltf links the decoders of compressed glTF the build found: a
    # user's program links them too.
    get_property(decoder_packages GLOBAL PROPERTY ZO_GLTF_DECODER_PACKAGES)
    if(decoder_packages)
        list(JOIN decoder_packages ", " CPACK_DEBIAN_DEV_PACKAGE_DEPENDS)
    endif()
    set(CPACK_DEBIAN_DEV_DESCRIPTION
        "Game file library of zotools, for other programs\nThe game file library of zotools (static) with its C++20 headers and a\nCMake package: find_package(zotools 1.0) and link zotools::zo to read and\nwrite the game's .prm, .i-p, .fin, .pan and .fan files, or zotools::gltf\nto convert models to and from glTF 2.0 as well.")
    if(TARGET zotools_python)
        list(APPEND CPACK_COMPONENTS_ALL python)
        set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-zotools)
        set(CPACK_DEBIAN_PYTHON_FILE_NAME DEB-DEFAULT)
        set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
        set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), python3 (<< ${Python3_VERSION_MAJOR}.${ZO_PYTHON_NEXT_MINOR}), python3-numpy")
        set(CPACK_DEBIAN_PYTHON_DESCRIPTION
            "Game file library of zotools, for Python scripts\nThe Python module zotools: the game's mesh models and track files as\nNumPy arrays, loaded and saved by the zotools library, and zoskin's\ntexture remapping, for modders' scripts.")
    endif()
endif()

include(CPack)
