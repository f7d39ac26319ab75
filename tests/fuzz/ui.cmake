# Fuzzer for the application's language-file loader.
# The language file is plain C++ over tinyxml2, so its fuzzer builds without Qt.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FUZZ_TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
add_executable(fuzz_language_file fuzz_language_file.cpp
  ${CMAKE_SOURCE_DIR}/ui/LanguageFile.cpp ${CMAKE_SOURCE_DIR}/ui/Utf8.cpp)
target_link_libraries(fuzz_language_file PRIVATE PkgConfig::FUZZ_TINYXML2)
target_link_options(fuzz_language_file PRIVATE -fsanitize=fuzzer)
set_target_properties(fuzz_language_file PROPERTIES AUTOMOC OFF)
