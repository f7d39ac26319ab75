# tests/windows/wine-run (made in the build folder): runs a cross-built Windows
# program under Wine with Qt's and MinGW's DLLs on its path, in a Wine prefix of
# the build folder's own, so no user's Wine setup takes part.
find_program(TAVIK_WINE_PROGRAM wine REQUIRED)
set(dll_dirs "")
foreach(dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE found
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(dir "${found}" DIRECTORY)
  list(APPEND dll_dirs "${dir}")
endforeach()
if(TARGET Qt6::Core)
  list(APPEND dll_dirs "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
  set(TAVIK_QT_PLUGIN_DIR "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}")
endif()
set(TAVIK_WINE_DLL_PATH "${dll_dirs}")
set(TAVIK_WINE_RUN ${CMAKE_BINARY_DIR}/tests/windows/wine-run)
file(CONFIGURE OUTPUT ${TAVIK_WINE_RUN} @ONLY CONTENT [[#!/bin/sh
# Runs a Windows program under Wine, finding Qt's and MinGW's DLLs (made by tests/windows/WineRun.cmake).
export WINEPREFIX="${WINEPREFIX:-@CMAKE_BINARY_DIR@/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEPATH="@TAVIK_WINE_DLL_PATH@"
export QT_PLUGIN_PATH="@TAVIK_QT_PLUGIN_DIR@"
exec "@TAVIK_WINE_PROGRAM@" "$@"
]])
file(CHMOD ${TAVIK_WINE_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
