# The Qt application: app/, views/ and tools/ form one library (they call one
# another through the main window), and app/main.cpp makes the executable.
file(GLOB gui_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/app/*.cpp ${CMAKE_SOURCE_DIR}/app/*.h
  ${CMAKE_SOURCE_DIR}/views/*.cpp ${CMAKE_SOURCE_DIR}/views/*.h
  ${CMAKE_SOURCE_DIR}/tools/*.cpp ${CMAKE_SOURCE_DIR}/tools/*.h)
list(FILTER gui_sources EXCLUDE REGEX "/app/main\\.cpp$")
file(GLOB gui_resources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.qrc)

if(gui_sources)
  add_library(tavik_gui STATIC ${gui_sources} ${gui_resources})
  target_include_directories(tavik_gui PUBLIC ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/views
    ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR})
  target_link_libraries(tavik_gui PUBLIC tavik_link Qt6::Widgets)
  foreach(backend tavik_sim_platform tavik_linux_platform)
    if(TARGET ${backend})
      target_link_libraries(tavik_gui PUBLIC ${backend})
    endif()
  endforeach()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
  target_link_libraries(tavik_gui PUBLIC PkgConfig::TINYXML2)
endif()

if(EXISTS ${CMAKE_SOURCE_DIR}/app/main.cpp)
  add_executable(tavik ${CMAKE_SOURCE_DIR}/app/main.cpp)
  target_link_libraries(tavik PRIVATE tavik_gui)
  set_target_properties(tavik PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
endif()

# Redraws the PNG artwork in resources/png; run by hand, see resources/artwork/MakeArtwork.cpp.
add_executable(tavik_make_artwork EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/resources/artwork/MakeArtwork.cpp)
target_link_libraries(tavik_make_artwork PRIVATE Qt6::Gui)
