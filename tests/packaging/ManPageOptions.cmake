# cmake -DPROGRAM=<executable> -DMAN_PAGE=<page.1> -DVERSION=<x.y> -P ManPageOptions.cmake
# Fails unless the long options PROGRAM --help lists and those the man page
# names are the same set, both name --help and --version, and --version says
# "<name> VERSION".
cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS ${MAN_PAGE})
  message(FATAL_ERROR "${PROGRAM} has no man page ${MAN_PAGE}")
endif()
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help exited with ${status}")
endif()
file(READ ${MAN_PAGE} page)
# roff writes a minus sign as \-.
string(REPLACE "\\-" "-" page "${page}")

function(long_options text out)
  string(REGEX MATCHALL "--[a-z][a-z0-9-]*" found "${text}")
  list(REMOVE_DUPLICATES found)
  list(SORT found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

long_options("${help}" in_help)
long_options("${page}" in_page)
set(only_help ${in_help})
list(REMOVE_ITEM only_help ${in_page})
set(only_page ${in_page})
list(REMOVE_ITEM only_page ${in_help})
if(only_help OR only_page)
  message(FATAL_ERROR "${PROGRAM}: --help and ${MAN_PAGE} disagree\n"
    "  only in --help: ${only_help}\n  only in the man page: ${only_page}")
endif()
foreach(required --help --version)
  if(NOT required IN_LIST in_help)
    message(FATAL_ERROR "${PROGRAM}: --help does not list ${required}")
  endif()
endforeach()

get_filename_component(name ${PROGRAM} NAME)
execute_process(COMMAND ${PROGRAM} --version OUTPUT_VARIABLE version RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT version STREQUAL "${name} ${VERSION}\n")
  message(FATAL_ERROR "${PROGRAM} --version: exit ${status}, '${version}' (want '${name} ${VERSION}')")
endif()
message(STATUS "${PROGRAM}: ${in_help}")
