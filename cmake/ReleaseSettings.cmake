# Who publishes a release, and the name software centres know the game
# by: the Debian packages' Maintainer field, and the AppStream id (the
# desktop entry's and the metadata's file names, the metadata's id and its
# launchable). Both default to placeholders, which whoever makes a release
# replaces (CONTRIBUTING.md, Making a release). A release's source archive
# records the values it was made with in packaging/release-settings, one
# NAME=VALUE a line, as it records its date: a build from the archive
# takes them from there, so that it makes the same files with no setting
# given, while a setting on the command line still wins.

set(ADIVINA_PLACEHOLDER_MAINTAINER
  "The adivina developers <adivina@example.org>")
set(ADIVINA_PLACEHOLDER_APP_ID org.example.adivina)

set(maintainer_default "${ADIVINA_PLACEHOLDER_MAINTAINER}")
set(app_id_default ${ADIVINA_PLACEHOLDER_APP_ID})
set(recorded ${PROJECT_SOURCE_DIR}/packaging/release-settings)
if(EXISTS ${recorded})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${recorded})
  file(STRINGS ${recorded} lines ENCODING UTF-8)
  foreach(line IN LISTS lines)
    if(line MATCHES "^ADIVINA_MAINTAINER=(.*)$")
      set(maintainer_default "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ADIVINA_APP_ID=(.*)$")
      set(app_id_default "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()

set(ADIVINA_MAINTAINER "${maintainer_default}"
  CACHE STRING "The Debian packages' Maintainer field: Name <address>")
set(ADIVINA_APP_ID "${app_id_default}"
  CACHE STRING "The AppStream id, a reverse domain name such as io.github.someone.adivina")

# Checked here rather than by the tools that read them later: a Maintainer
# field is one line "Name <address>"; an id is what freedesktop's desktop
# entry standard allows in a file name and AppStream in an id (lower-case
# domain, at least three parts, none starting with a digit). Neither holds
# the characters that CMake lists or the recorded file could not carry.
if(NOT ADIVINA_MAINTAINER MATCHES "^[^][<>;\n]+ <[^][<>; \n]+@[^][<>; \n]+>$")
  message(FATAL_ERROR "ADIVINA_MAINTAINER is \"${ADIVINA_MAINTAINER}\": "
    "give it as Name <address>, as Debian's Maintainer field has it.")
endif()
if(NOT ADIVINA_APP_ID MATCHES "^[a-z][a-z0-9]*(\\.[a-z_][a-z0-9_-]*)+\\.[A-Za-z_][A-Za-z0-9_-]*$")
  message(FATAL_ERROR "ADIVINA_APP_ID is \"${ADIVINA_APP_ID}\": give a "
    "reverse domain name with at least three parts, such as "
    "io.github.someone.adivina (lower-case letters, digits, _ and -, no "
    "part starting with a digit).")
endif()

# The settings that are still placeholders, for the release build's
# warnings and its refusal to sign them.
set(ADIVINA_PLACEHOLDERS "")
foreach(setting MAINTAINER APP_ID)
  if(ADIVINA_${setting} STREQUAL ADIVINA_PLACEHOLDER_${setting})
    list(APPEND ADIVINA_PLACEHOLDERS ADIVINA_${setting})
  endif()
endforeach()
