# Packages of what `cmake --install` lays out: a .deb on Linux (programs in
# /usr/bin, manual pages in /usr/share/man/man1 and man5, ReadMe.txt and the
# sample model box.prm in /usr/share/doc/zotools) and a .zip on Windows (one
# folder with the .exe files, ReadMe.txt and box.prm). `cpack` in a build
# folder, or the package presets.

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "zotools developers <zotools@example.org>")
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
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
endif()

include(CPack)
