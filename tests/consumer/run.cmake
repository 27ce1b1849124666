# Installs the library's package (component dev) from the build folder BUILD,
# moves the installation to another folder, builds the consumer project there
# against it and runs it on a copy of SAMPLE; its result must be the same bytes
# as ZOTINT's exact tint on another copy, and its .glb of SAMPLE the same bytes
# as ZOEXPORT's. WORK is made afresh.
# Called with -DBUILD= -DSOURCE= -DWORK= -DSAMPLE= -DZOTINT= -DZOEXPORT=
# -DGENERATOR= -DCOMPILER= -DLIBDIR= -DSUPPORT_HEADERS= (the names of the
# headers that must not be installed) and, for a sanitized build, -DFLAGS=.
cmake_minimum_required(VERSION 3.25)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}\n${err}")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/staged --component dev)

# Relocatable: nothing installed may name the folders it was built in.
file(GLOB_RECURSE installed ${WORK}/staged/*)
foreach(file IN LISTS installed)
    if(file MATCHES "\\.(cmake|h)$")
        file(READ ${file} text)
        foreach(folder ${BUILD} ${SOURCE} ${WORK})
            string(FIND "${text}" "${folder}" at)
            if(NOT at EQUAL -1)
                message(FATAL_ERROR "${file} names the folder ${folder}")
            endif()
        endforeach()
    endif()
endforeach()
foreach(expected include/zo/instance_mesh.h include/zo/gltf_model.h ${LIBDIR}/libzotools.a
                 ${LIBDIR}/libzotools-gltf.a ${LIBDIR}/cmake/zotools/zotoolsConfig.cmake
                 ${LIBDIR}/cmake/zotools/zotoolsConfigVersion.cmake)
    if(NOT EXISTS ${WORK}/staged/${expected})
        message(FATAL_ERROR "the installation lacks ${expected}")
    endif()
endforeach()
# Only the library's API: what the programs share besides it and the platform
# layer stay in the build.
string(REPLACE "," ";" supportHeaders "${SUPPORT_HEADERS}")
foreach(header IN LISTS supportHeaders)
    if(EXISTS ${WORK}/staged/include/zo/${header})
        message(FATAL_ERROR "the installation holds zo/${header}, which is the programs' own")
    endif()
endforeach()
file(RENAME ${WORK}/staged ${WORK}/moved)

# Every installed header on its own, as the first line of a consumer's file.
# GNU attributes are defined away, as a compiler without them would ignore
# them: a header that leans on one (a vector type, say) then fails, as it
# would there; -pedantic-errors alone lets such extensions through.
file(GLOB headers RELATIVE ${WORK}/moved/include ${WORK}/moved/include/zo/*.h)
string(REPLACE "," ";" headerCompilers "${HEADER_COMPILERS}")
foreach(compiler IN LISTS headerCompilers)
    if(NOT compiler OR compiler MATCHES "NOTFOUND$")
        message(FATAL_ERROR "a compiler for the headers was not found (${compiler}): "
                            "apt-get install g++ clang")
    endif()
    foreach(header IN LISTS headers)
        string(MAKE_C_IDENTIFIER ${header} stem)
        set(alone ${WORK}/alone/${stem}.cpp)
        file(WRITE ${alone} "#include \"${header}\"\n")
        execute_process(COMMAND ${compiler} -std=c++20 -pedantic-errors "-D__attribute__(x)="
                                -fsyntax-only -I${WORK}/moved/include ${alone}
                        RESULT_VARIABLE status ERROR_VARIABLE err)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "${header} does not compile alone with ${compiler}:\n${err}")
        endif()
    endforeach()
endforeach()

run(${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${COMPILER} -DCMAKE_CXX_FLAGS=${FLAGS} -DCMAKE_EXE_LINKER_FLAGS=${FLAGS}
    -DCMAKE_PREFIX_PATH=${WORK}/moved)
run(${CMAKE_COMMAND} --build ${WORK}/build)

file(COPY_FILE ${SAMPLE} ${WORK}/by_library.prm)
file(COPY_FILE ${SAMPLE} ${WORK}/by_zotint.prm)
execute_process(COMMAND ${WORK}/build/recolour by_library.prm 10 200 30 WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "recoloured 'by_library.prm'\n" OR NOT err STREQUAL "")
    message(FATAL_ERROR "recolour: status ${status}, output '${out}', errors '${err}'")
endif()
run(${ZOTINT} by_zotint.prm n 10 200 30 WORKING_DIRECTORY ${WORK})
file(SHA256 ${SAMPLE} original)
file(SHA256 ${WORK}/by_library.prm mine)
file(SHA256 ${WORK}/by_zotint.prm theirs)
if(mine STREQUAL original)
    message(FATAL_ERROR "recolour left the sample as it was")
endif()
if(NOT mine STREQUAL theirs)
    message(FATAL_ERROR "recolour and zotint gave different files")
endif()

# The glTF conversion: the same file as zoexport's.
execute_process(COMMAND ${WORK}/build/toglb ${SAMPLE} by_library.glb WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "wrote 'by_library.glb'\n" OR NOT err STREQUAL "")
    message(FATAL_ERROR "toglb: status ${status}, output '${out}', errors '${err}'")
endif()
run(${ZOEXPORT} ${SAMPLE} by_zoexport.glb WORKING_DIRECTORY ${WORK})
file(SHA256 ${WORK}/by_library.glb mine)
file(SHA256 ${WORK}/by_zoexport.glb theirs)
if(NOT mine STREQUAL theirs)
    message(FATAL_ERROR "toglb and zoexport gave different files")
endif()
message(STATUS "the consumer built against the moved installation recoloured the sample as zotint "
               "does and exported it as zoexport does")
