# Makes the game's site (site/make-site) from the dist build's release
# files; run by the site target (cmake/Site.cmake) with SOURCE_DIR,
# BINARY_DIR, PREVIOUS (the site as published so far, or empty) and
# VALIDITY (days) set, and the maintainer's key in ADIVINA_SIGNING_KEY.
# A site is always signed, so it is refused from a tree that differs from
# its commit, as a signed release is: the scripts that make it are the
# tree's.

include(${SOURCE_DIR}/packaging/uncommitted.cmake)
adivina_uncommitted(uncommitted ${SOURCE_DIR})
if(NOT uncommitted STREQUAL "")
  message(FATAL_ERROR "The site is refused:\n${uncommitted}")
endif()
set(arguments ${BINARY_DIR} ${BINARY_DIR}/site ${VALIDITY})
if(NOT PREVIOUS STREQUAL "")
  list(APPEND arguments ${PREVIOUS})
endif()
execute_process(COMMAND bash ${SOURCE_DIR}/site/make-site ${arguments}
  COMMAND_ERROR_IS_FATAL ANY)
