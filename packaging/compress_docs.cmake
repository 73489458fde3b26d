# Run by CPack on the staged tree, before the Debian package is made:
# Debian ships manual pages and changelogs compressed with gzip -9n (no name
# or time stamp, so that builds are reproducible).
file(GLOB_RECURSE docs
  "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/*.6"
  "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/adivina/changelog")
foreach(doc IN LISTS docs)
  execute_process(COMMAND gzip -9nf "${doc}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
