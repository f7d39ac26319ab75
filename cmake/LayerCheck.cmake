# Checks that includes point only downwards. Run as a script on every build
# (cmake -DTAVIK_ROOT=<repository> -P LayerCheck.cmake) whenever a source file
# changed, so a wrong-way include fails the next build, not the next configure.
#
# Every include of a file of the tree is written from the repository root
# ("link/session/TabletLink.h"). A file belongs to the layer whose folder is
# the longest prefix of its path; link/platform itself holds the platform
# interface, its subfolders the backends. Tests and benchmarks are not checked.

cmake_minimum_required(VERSION 3.25)

# Layers, bottom first, each with the layers it may include.
set(tavik_layers
  link/text link/platform link/hid link/core
  link/pen link/vendor link/keypad link/pointer link/recording link/session
  link/platform/linux link/platform/sim link/platform/fake link/platform/replay link/platform/windows
  backend decode qc qctool ui views tools qcui app)
set(link_rooms link/text link/platform link/hid link/core link/pen link/vendor link/keypad link/pointer
  link/recording link/session)

set(allowed_link/text "")
set(allowed_link/platform link/text)
set(allowed_link/hid link/text)
set(allowed_link/core link/platform link/text)
set(allowed_link/pen link/core link/hid link/platform link/text)
set(allowed_link/vendor link/core link/platform link/text)
set(allowed_link/keypad link/core link/platform link/text)
set(allowed_link/pointer link/core link/platform link/text)
set(allowed_link/recording link/core link/hid link/platform link/text)
set(allowed_link/session ${link_rooms})
# Backends implement the platform interface; the simulated and replayed
# devices also speak the vendor protocol and read descriptors.
set(allowed_link/platform/linux ${link_rooms})
set(allowed_link/platform/sim ${link_rooms})
set(allowed_link/platform/fake ${link_rooms})
set(allowed_link/platform/replay ${link_rooms})
set(allowed_link/platform/windows ${link_rooms})
# The backend choice and the headless recorder: the link and the backends it
# chooses between, no Qt.
set(allowed_backend ${link_rooms} link/platform/linux link/platform/windows link/platform/sim link/platform/replay)
set(allowed_decode ${link_rooms})
set(allowed_qc ${link_rooms})
set(allowed_qctool qc ${link_rooms})
set(allowed_ui ${link_rooms})
set(allowed_views ui ${link_rooms})
set(allowed_tools ui ${link_rooms})
set(allowed_qcui ui qc ${link_rooms})
set(allowed_app backend views tools qcui ui qc ${link_rooms} link/platform/sim)

if(NOT TAVIK_ROOT)
  message(FATAL_ERROR "LayerCheck.cmake needs -DTAVIK_ROOT=<repository root>")
endif()

# The layer a root-relative path belongs to (longest folder prefix), or "".
function(tavik_layer_of path out)
  set(best "")
  string(LENGTH "" best_len)
  foreach(layer ${tavik_layers})
    string(LENGTH "${layer}/" len)
    string(SUBSTRING "${path}" 0 ${len} head)
    if(head STREQUAL "${layer}/" AND len GREATER best_len)
      set(best ${layer})
      set(best_len ${len})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(globs "")
foreach(top link backend decode qc qctool ui views tools qcui app)
  list(APPEND globs ${TAVIK_ROOT}/${top}/*.h ${TAVIK_ROOT}/${top}/*.cpp)
endforeach()
file(GLOB_RECURSE files ${globs})

set(violations "")
foreach(f ${files})
  file(RELATIVE_PATH from ${TAVIK_ROOT} ${f})
  tavik_layer_of(${from} layer)
  if(layer STREQUAL "")
    continue()
  endif()
  get_filename_component(dir ${f} DIRECTORY)
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
    if(NOT EXISTS ${TAVIK_ROOT}/${inc} OR IS_DIRECTORY ${TAVIK_ROOT}/${inc})
      # Generated files (moc) are not in the tree; a header of the tree named
      # any other way than from the root is an error.
      if(EXISTS ${dir}/${inc} AND NOT IS_DIRECTORY ${dir}/${inc})
        string(APPEND violations "\n  ${from} includes \"${inc}\": write it from the repository root")
      endif()
      continue()
    endif()
    tavik_layer_of(${inc} owner)
    if(owner STREQUAL "" OR owner STREQUAL layer)
      continue()
    endif()
    if(NOT owner IN_LIST allowed_${layer})
      string(APPEND violations "\n  ${from} includes \"${inc}\" from ${owner}/")
    endif()
  endforeach()
endforeach()
if(violations)
  message(FATAL_ERROR "Includes must point downwards (see ARCHITECTURE.md, \"Layers\"):${violations}")
endif()
