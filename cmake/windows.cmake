# The Windows executable: static, with its version record, icon and manifest.

enable_language(RC)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/stempix.ico
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/res/make_icon.py
          ${CMAKE_SOURCE_DIR}/res/icon.txt ${CMAKE_BINARY_DIR}/stempix.ico
  DEPENDS ${CMAKE_SOURCE_DIR}/res/make_icon.py ${CMAKE_SOURCE_DIR}/res/icon.txt
  COMMENT "Drawing the application icon")
configure_file(res/stempix.manifest.in ${CMAKE_BINARY_DIR}/stempix.manifest
               @ONLY)
# The resource script is plain ASCII: the summary's umlaut goes in as a code
# page 1252 escape, which windres reads in that code page.
string(REPLACE "ü" "\\374" STEMPIX_SUMMARY_RC "${STEMPIX_SUMMARY}")
configure_file(res/stempix.rc.in ${CMAKE_BINARY_DIR}/stempix.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/stempix.rc PROPERTIES
  OBJECT_DEPENDS
    "${CMAKE_BINARY_DIR}/stempix.ico;${CMAKE_BINARY_DIR}/stempix.manifest")
target_sources(stempix PRIVATE ${CMAKE_BINARY_DIR}/stempix.rc)
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} --codepage=1252")

# The context menu's launcher (src/stempixw-win32.cc): a program of the
# Windows subsystem, with the same icon, version record and manifest, so
# that its ANSI code page is stempix.exe's.
add_executable(stempixw WIN32 src/stempixw-win32.cc src/launcher-win32.cc
                              ${CMAKE_BINARY_DIR}/stempix.rc)
target_include_directories(stempixw PRIVATE src)
target_compile_options(stempixw PRIVATE -municode)
target_link_options(stempixw PRIVATE -municode)
target_link_libraries(stempixw PRIVATE user32)

# The installer of the 32-bit program (pkg/msi.sh): its description with
# the texts above, and the version.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  configure_file(pkg/stempix.wxs.in ${CMAKE_BINARY_DIR}/stempix.wxs @ONLY)
  configure_file(pkg/msi.env.in ${CMAKE_BINARY_DIR}/msi.env @ONLY)
endif()
