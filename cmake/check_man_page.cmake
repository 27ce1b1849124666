# Checks one manual page: it renders without any warning of the formatter,
# names itself and its section as its file does, and has the sections every
# page of its kind has, in their order (a program's page, name.1; a page on
# the files, name.5).
#   cmake -DGROFF=<groff> -DPAGE=<docs/man/name.N> -P check_man_page.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT GROFF)
    message("groff is not installed (Debian: groff-base); the page is not checked")
    return()
endif()

execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${PAGE}
                RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "${PAGE} does not render cleanly (status ${status}):\n${warnings}")
endif()

get_filename_component(program ${PAGE} NAME_WE)
get_filename_component(section ${PAGE} LAST_EXT)
string(SUBSTRING ${section} 1 -1 section)
string(TOUPPER ${program} title)
file(STRINGS ${PAGE} lines)
if(NOT lines MATCHES "(^|;)\\.TH ${title} ${section} ")
    message(FATAL_ERROR "${PAGE}: the title line must be .TH ${title} ${section} ...")
endif()
if(NOT lines MATCHES "(^|;)\\.SH NAME;${program} \\\\- ")
    message(FATAL_ERROR "${PAGE}: the NAME section must begin with \"${program} \\- \"")
endif()

if(section STREQUAL "5")
    set(expected NAME DESCRIPTION EXAMPLES "SEE ALSO")
else()
    set(expected NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES "SEE ALSO")
endif()
set(found)
foreach(line IN LISTS lines)
    if(line MATCHES "^\\.SH \"?([^\"]*)\"?$" AND CMAKE_MATCH_1 IN_LIST expected)
        list(APPEND found "${CMAKE_MATCH_1}")
    endif()
endforeach()
if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${PAGE}: sections ${found}; expected ${expected}, in this order")
endif()
