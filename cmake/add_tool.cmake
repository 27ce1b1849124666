# add_tool(<name> <source>...): one program of the suite, and the only list of
# them. The program is its main routine's sources linked with the game file
# library; one call
#   - refuses the build when the program has no manual page docs/man/<name>.1,
#   - installs the program to bin/ and its page to share/man/man1 (not on
#     Windows, which has no reader for it),
#   - lists it in the global property ZO_PROGRAMS, after which the program
#     tests are built and which build/<preset>/programs.txt holds for the
#     package checks.
#
# A build that wants only what the programs' folders define besides the
# programs (the fuzz targets' build) sets ZO_PROGRAMS_EXCLUDED before adding
# those folders: each program is then defined, so that its folder's own
# settings apply, but neither built by default nor installed nor listed.

get_filename_component(ZO_MANUAL_PAGES ${CMAKE_CURRENT_LIST_DIR}/../docs/man ABSOLUTE)

function(add_tool name)
    if(EMSCRIPTEN)
        # The browser edition links every program into one module (web/): each
        # main routine is built under a name of its own, and the page gives
        # every run a fresh instance of the module, as a fresh process would be.
        add_library(${name} OBJECT ${ARGN})
        target_compile_definitions(${name} PRIVATE main=zoMain_${name})
        target_link_libraries(${name} PRIVATE zolib)
        set_property(GLOBAL APPEND PROPERTY ZO_PROGRAMS ${name})
        return()
    endif()
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE zolib)
    # The C++ runtime linked into the program: it starts in about half the
    # time of one that loads the runtime's shared library (0.6 ms against
    # 1.2 ms), which is most of what checking or counting one model costs.
    # Not where the program loads a shared library built on that runtime (a
    # library that sets ZO_SHARED_CXX_RUNTIME in its interface: the glTF
    # library, where Draco has no static library), since both must share one
    # copy of it; nor under the sanitizers, which put their own allocation
    # functions in its place.
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT WIN32 AND NOT ZO_SANITIZE)
        target_link_options(${name} PRIVATE
            $<$<NOT:$<BOOL:$<TARGET_PROPERTY:ZO_SHARED_CXX_RUNTIME>>>:-static-libstdc++ -static-libgcc>)
    endif()
    if(ZO_PROGRAMS_EXCLUDED)
        set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
        return()
    endif()

    set(page ${ZO_MANUAL_PAGES}/${name}.1)
    if(NOT EXISTS ${page})
        message(SEND_ERROR "The program ${name} has no manual page: write docs/man/${name}.1")
    elseif(NOT WIN32)
        install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    set_property(GLOBAL APPEND PROPERTY ZO_PROGRAMS ${name})
endfunction()
