# Runs inside cpack on the files staged for the .deb: Debian wants the manual
# page and the changelog compressed, the copyright file beside the
# documentation, and says why the program is linked statically.
set(root "${CPACK_TEMPORARY_DIRECTORY}")
set(doc "${root}/usr/share/doc/stempix")
set(source "${CPACK_STEMPIX_DOC_DIR}")

file(COPY "${source}/copyright" "${source}/changelog" DESTINATION "${doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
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
