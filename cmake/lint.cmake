# The lint of the suite's Python or JavaScript, run from the project's root:
#   cmake -DLANGUAGE=python|js -DROOT=<source folder> -DPYTHON=<interpreter>
#         -DESLINT_DIR=<test_tools' lint-npm folder> [-DREQUIRED=ON] -P cmake/lint.cmake
# python: flake8 with the root's .flake8 on blender/, python/, tests/, web/
# and bench/; js: ESLint with tests/lint/eslint.config.mjs on the page
# (web/src/) and the glTF checks (tests/gltf/). Any finding fails. A linter
# that is missing is reported as "lint skipped: ..." (a skip for CTest), or
# fails with REQUIRED or the environment's ZO_LINT_REQUIRED=1 (CI's lint stage).

function(missing what)
    if(REQUIRED OR "$ENV{ZO_LINT_REQUIRED}" STREQUAL "1")
        message(FATAL_ERROR "${what}")
    endif()
    message("lint skipped: ${what}")
endfunction()

if(LANGUAGE STREQUAL "python")
    execute_process(COMMAND ${PYTHON} -c "import flake8" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(NOT status EQUAL 0)
        missing("flake8 is not installed for ${PYTHON} (Debian package python3-flake8)")
        return()
    endif()
    execute_process(COMMAND ${PYTHON} -m flake8 --config ${ROOT}/.flake8 blender python tests web bench
                    WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "flake8 finds the faults above")
    endif()
    message("flake8: no findings")
elseif(LANGUAGE STREQUAL "js")
    set(eslint ${ESLINT_DIR}/node_modules/eslint/bin/eslint.js)
    find_program(node node)
    if(NOT node)
        missing("node is not installed (Debian package nodejs)")
        return()
    elseif(NOT EXISTS ${eslint})
        missing("ESLint is not installed in ${ESLINT_DIR}: the tests' tools step installs it with npm (`cmake --workflow --preset tools`; for another build folder its target test_tools)")
        return()
    endif()
    # The configuration's imports are found from where it lies: beside the
    # installed packages.
    file(COPY_FILE ${ROOT}/tests/lint/eslint.config.mjs ${ESLINT_DIR}/eslint.config.mjs ONLY_IF_DIFFERENT)
    execute_process(COMMAND ${node} ${eslint} --config ${ESLINT_DIR}/eslint.config.mjs
                            web/src/*.js tests/gltf/*.mjs tests/gltf/*.js
                    WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "ESLint finds the faults above")
    endif()
    message("ESLint: no findings")
else()
    message(FATAL_ERROR "LANGUAGE must be python or js, not '${LANGUAGE}'")
endif()
