# Runs inside cpack on the files staged for the .deb: Debian wants the manual
# page and the changelog compressed, the copyright file beside the
# documentation, and says why the program is linked statically.
set(root "${CPACK_TEMPORARY_DIRECTORY}")
set(doc "${root}/usr/share/doc/stempix")
set(source "${CPACK_STEMPIX_DOC_DIR}")

file(COPY "${source}/copyright" DESTINATION "${doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The changelog opens with this release's entry, dated by its commit.
file(READ "${source}/changelog" history)
file(WRITE "${doc}/changelog"
"stempix (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Release ${CPACK_STEMPIX_RELEASE} of stempix.

 -- ${CPACK_PACKAGE_CONTACT}  ${CPACK_STEMPIX_CHANGELOG_DATE}

${history}")
file(COPY "${source}/lintian-overrides"
     DESTINATION "${root}/usr/share/lintian/overrides"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(RENAME "${root}/usr/share/lintian/overrides/lintian-overrides"
     "${root}/usr/share/lintian/overrides/stempix")

foreach(file "${root}/usr/share/man/man1/stempix.1" "${doc}/changelog")
  execute_process(COMMAND gzip -9n "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot compress ${file}")
  endif()
endforeach()
