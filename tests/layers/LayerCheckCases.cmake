# Runs the layer check over small trees of its own: each case writes one include
# into a file and expects the check to pass or to name the offending include.
# Usage: cmake -DTAVIK_SOURCE_DIR=<repository> -DWORK_DIR=<scratch> -P LayerCheckCases.cmake

# case name | including file | include | expected: "ok" or a text the failure must hold
set(cases
  "downward|link/session/A.cpp|link/core/B.h|ok"
  "same room|link/core/A.cpp|link/core/B.h|ok"
  "room upward|link/core/A.cpp|link/session/B.h|link/core/A.cpp includes \"link/session/B.h\" from link/session/"
  "sibling room|link/hid/A.cpp|link/pen/B.h|from link/pen/"
  "panel to shell|views/A.cpp|app/B.h|views/A.cpp includes \"app/B.h\" from app/"
  "panels sideways|views/A.cpp|tools/B.h|from tools/"
  "link to ui|link/session/A.cpp|ui/B.h|from ui/"
  "bare name|link/core/A.cpp|B.h|write it from the repository root"
  "generated file|tools/A.cpp|moc_A.cpp|ok")

foreach(entry ${cases})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 from)
  list(GET fields 2 include)
  list(GET fields 3 expected)
  set(tree ${WORK_DIR}/layer-case)
  file(REMOVE_RECURSE ${tree})
  get_filename_component(from_dir ${from} DIRECTORY)
  get_filename_component(include_dir ${include} DIRECTORY)
  file(WRITE ${tree}/${from} "#include \"${include}\"\n")
  if(include MATCHES "^B.h$")
    file(WRITE ${tree}/${from_dir}/B.h "")
  elseif(NOT include MATCHES "^moc_")
    file(WRITE ${tree}/${include} "")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DTAVIK_ROOT=${tree} -P ${TAVIK_SOURCE_DIR}/cmake/LayerCheck.cmake
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\r\n]+" " " err "${err}")
  if(expected STREQUAL "ok")
    if(NOT rc EQUAL 0)
      message(SEND_ERROR "${name}: the check failed: ${err}")
    endif()
  else()
    string(FIND "${err}" "${expected}" at)
    if(rc EQUAL 0 OR at EQUAL -1)
      message(SEND_ERROR "${name}: expected a failure naming '${expected}', got rc ${rc}: ${err}")
    endif()
  endif()
endforeach()

# The tree itself passes.
execute_process(COMMAND ${CMAKE_COMMAND} -DTAVIK_ROOT=${TAVIK_SOURCE_DIR} -P ${TAVIK_SOURCE_DIR}/cmake/LayerCheck.cmake
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(SEND_ERROR "the repository fails its own layer check: ${err}")
endif()
