# Install rules and packages: a .deb on Linux, a .zip on Windows.

if(WIN32)
  install(TARGETS stempix RUNTIME DESTINATION .)
  configure_file(res/LIESMICH.txt.in ${CMAKE_BINARY_DIR}/LIESMICH.txt @ONLY
                 NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/LIESMICH.txt DESTINATION .)
else()
  include(GNUInstallDirs)
  install(TARGETS stempix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The manual page is dated by the last commit, as the release's time
  # stamps are (SOURCE_DATE_EPOCH, which string(TIMESTAMP) reads).
  set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT saved_epoch)
    execute_process(COMMAND git log -1 --format=%ct
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE commit_time
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(commit_time)
      set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
    endif()
  endif()
  string(TIMESTAMP STEMPIX_MAN_DATE "%Y-%m-%d" UTC)
  string(TIMESTAMP STEMPIX_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  if(saved_epoch)
    set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
  else()
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
  configure_file(doc/stempix.1.in ${CMAKE_BINARY_DIR}/stempix.1 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/stempix.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME stempix)
set(CPACK_PACKAGE_VERSION ${STEMPIX_RELEASE_VERSION})
set(CPACK_PACKAGE_VENDOR "${STEMPIX_COMPANY}")
set(CPACK_PACKAGE_CONTACT "${STEMPIX_COMPANY} <stempix@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${STEMPIX_SUMMARY_ASCII}")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_SYSTEM_NAME win32)
  else()
    set(CPACK_SYSTEM_NAME win64)
  endif()
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # A cross build's package is for its architecture, not the host's.
  if(STEMPIX_DEB_ARCH)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${STEMPIX_DEB_ARCH})
  endif()
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "stempix benennt eine Datei um, indem es das aktuelle lokale Datum, auf Wunsch
auch die Uhrzeit, unmittelbar vor der Endung in den Namen einfuegt:
report.txt wird zu report-20261215.txt oder report-20261215-093005.txt.
Eine vorhandene Datei wird nie ersetzt; Fehler werden gemeldet.")
  # What only the package carries, in Debian's layout.
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/deb_layout.cmake)
  set(CPACK_STEMPIX_DOC_DIR ${CMAKE_SOURCE_DIR}/doc)
  set(CPACK_STEMPIX_RELEASE ${STEMPIX_RELEASE})
  set(CPACK_STEMPIX_CHANGELOG_DATE "${STEMPIX_CHANGELOG_DATE}")
endif()
include(CPack)
