# The game's site, made by the "site" workflow in the dist build's folder
# from the release files its dist target made (site/make-site): the page,
# every release's downloads, the maintainer's key and the apt, RPM and
# pacman repositories, all signed, into site/ of this build. It does not
# make the release files again: they are the ones the dist build made,
# and checked.

set(ADIVINA_SITE_PREVIOUS "" CACHE PATH
  "The site as it is published, to add this release to; empty for a first site")
set(ADIVINA_SITE_VALIDITY 30 CACHE STRING
  "Days for which apt takes the site's signed index, until it is signed again")
if(NOT ADIVINA_SITE_VALIDITY MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "ADIVINA_SITE_VALIDITY is \"${ADIVINA_SITE_VALIDITY}\": "
    "give a whole number of days.")
endif()
if(NOT ADIVINA_SITE_PREVIOUS STREQUAL "" AND NOT IS_DIRECTORY "${ADIVINA_SITE_PREVIOUS}")
  message(FATAL_ERROR "ADIVINA_SITE_PREVIOUS is \"${ADIVINA_SITE_PREVIOUS}\", "
    "which is no folder: give the site as it is published.")
endif()

add_custom_target(site
  COMMAND ${CMAKE_COMMAND}
    -D SOURCE_DIR=${PROJECT_SOURCE_DIR}
    -D BINARY_DIR=${PROJECT_BINARY_DIR}
    -D "PREVIOUS=${ADIVINA_SITE_PREVIOUS}"
    -D VALIDITY=${ADIVINA_SITE_VALIDITY}
    -P ${PROJECT_SOURCE_DIR}/site/make_site.cmake
  VERBATIM)
