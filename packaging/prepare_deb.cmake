# Run by CPack on the staged tree, before the Debian package is made.
# Debian ships manual pages, changelogs and documents over 4 kB compressed
# with gzip -9n (no name or time stamp, so that builds are reproducible);
# and the package's modes must not depend on the builder's umask.
file(GLOB_RECURSE docs
  "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/*.6"
  "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/adivina/changelog"
  "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/adivina/*.md"
  "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/adivina/licenses/*")
foreach(doc IN LISTS docs)
  file(SIZE "${doc}" size)
  if(doc MATCHES "/man/|/changelog$" OR size GREATER 4096)
    execute_process(COMMAND gzip -9nf "${doc}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
execute_process(
  COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -type d -exec chmod 0755 {} +
  COMMAND_ERROR_IS_FATAL ANY)
