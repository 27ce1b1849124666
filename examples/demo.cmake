# The quick start's main job: takes a copy of the bundled sample model through
# the mesh programs and shows their reports. The bundled file is never changed.
# Then the sample track, which places the sample model and three more, goes
# out as one glTF scene and as a map.
#   cmake -DBIN=<programs> -DSAMPLE=<box.prm> -DWORK=<scratch folder>
#         -DSAMPLE_DIR=<examples folder> "-DTRACK=<the track's files>" -P demo.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
get_filename_component(name "${SAMPLE}" NAME_WE)
get_filename_component(folder "${SAMPLE}" DIRECTORY)
# The model and its sheet pictures (boxa.bmp, boxb.bmp), which the export
# puts on it.
file(GLOB pictures "${folder}/${name}?.bmp")
file(COPY "${SAMPLE}" ${pictures} DESTINATION "${WORK}")

function(step)
    string(JOIN " " shown ${ARGN})
    message("\n$ ${shown}")
    list(POP_FRONT ARGN program)
    execute_process(COMMAND "${BIN}/${program}${CMAKE_EXECUTABLE_SUFFIX}" ${ARGN}
                    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${program} ended with status ${status}")
    endif()
endfunction()

message("Working on a copy of ${SAMPLE} in ${WORK}")
step(zocount ${name}.prm)
step(zoexpand ${name}.prm)
step(zocount ${name}.i-p)
step(zocompact ${name}.i-p ${name}-again.prm)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/${name}.prm" "${WORK}/${name}-again.prm"
                RESULT_VARIABLE differs)
if(differs)
    message(FATAL_ERROR "the round trip changed the model")
endif()
message("\nThe round trip .prm -> .i-p -> .prm gave back the model byte for byte.")
# The texture layout, and what a move of sheet A to B, rotated, would do.
step(zolayout ${name}.prm ${name}-layout.svg a:*:*=b:*:*rot)
message("\nOpen ${WORK}/${name}-layout.svg in a web browser to see the picture.")

step(zoexport ${name}.prm ${name}.glb ${name}%c.bmp)
step(zoimport ${name}.glb ${name}-from-gltf.prm)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/${name}.prm" "${WORK}/${name}-from-gltf.prm"
                RESULT_VARIABLE differs)
if(differs)
    message(FATAL_ERROR "the glTF round trip changed the model")
endif()
message("\nThe model went out to glTF, with its sheet pictures on it, and came back byte for byte.\n"
        "Open ${WORK}/${name}.glb in any glTF viewer, or in Blender with File > Import > glTF 2.0\n"
        "(Debian 12's Blender 3.4 imports glTF only when started as\n"
        "  blender --python-expr 'import numpy; numpy.bool = numpy.bool_'\n"
        "see README.md).")

# The sample track: the whole of it as one scene, and as a map seen from above.
foreach(file IN LISTS TRACK)
    file(COPY "${SAMPLE_DIR}/${file}" DESTINATION "${WORK}")
endforeach()
step(zoscene track.fin track.glb --pos-nodes track.pan --ai-nodes track.fan)
step(zoscene track.fin track-map.svg --pos-nodes track.pan --ai-nodes track.fan)
step(zostart track.fin)
message("\nOpen ${WORK}/track.glb in Blender (File > Import > glTF 2.0, see above) to see the whole\n"
        "track, and ${WORK}/track-map.svg in a web browser for its map.")
