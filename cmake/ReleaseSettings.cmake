# Who publishes a release, where, and the name software centres know the
# game by: the Debian packages' Maintainer field, the game's site (the
# address where the maintainer publishes the page, the downloads and the
# package repositories), and the AppStream id (the desktop entry's and the
# metadata's file names, the metadata's id and its launchable). All three
# default to placeholders, which whoever makes a release
# replaces (doc/contributing/releasing.md). A release's source archive
# records the values it was made with in packaging/release-settings, one
# NAME=VALUE a line, as it records its date: a build from the archive
# takes them from there, so that it makes the same files with no setting
# given, while a setting on the command line still wins.

set(ADIVINA_PLACEHOLDER_MAINTAINER
  "The adivina developers <adivina@example.org>")
set(ADIVINA_PLACEHOLDER_APP_ID org.example.adivina)
set(ADIVINA_PLACEHOLDER_SITE_URL https://adivina.example.org/)

set(maintainer_default "${ADIVINA_PLACEHOLDER_MAINTAINER}")
set(app_id_default ${ADIVINA_PLACEHOLDER_APP_ID})
set(site_url_default ${ADIVINA_PLACEHOLDER_SITE_URL})
set(recorded ${PROJECT_SOURCE_DIR}/packaging/release-settings)
if(EXISTS ${recorded})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${recorded})
  file(STRINGS ${recorded} lines ENCODING UTF-8)
  foreach(line IN LISTS lines)
    if(line MATCHES "^ADIVINA_MAINTAINER=(.*)$")
      set(maintainer_default "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ADIVINA_APP_ID=(.*)$")
      set(app_id_default "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ADIVINA_SITE_URL=(.*)$")
      set(site_url_default "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()

set(ADIVINA_MAINTAINER "${maintainer_default}"
  CACHE STRING "The Debian packages' Maintainer field: Name <address>")
set(ADIVINA_APP_ID "${app_id_default}"
  CACHE STRING "The AppStream id, a reverse domain name such as io.github.someone.adivina")
set(ADIVINA_SITE_URL "${site_url_default}"
  CACHE STRING "The game's site, where the maintainer publishes it: https://host/folder/")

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

# The site's address goes into files that players' package managers and
# browsers follow, so it is HTTPS, which keeps a player's download and
# repository from being changed on the way; plain HTTP only on this
# machine's own loopback, where the release checks serve a site. It names
# a folder (a trailing /), with none of the characters that a shell, a
# package's fields or CMake lists would take for something else.
set(url_path "(/[A-Za-z0-9._~%+-]+)*/")
if(NOT (ADIVINA_SITE_URL MATCHES "^https://[a-z0-9]([a-z0-9.-]*[a-z0-9])?(:[0-9]+)?${url_path}$"
    OR ADIVINA_SITE_URL MATCHES "^http://(127\\.0\\.0\\.1|localhost)(:[0-9]+)?${url_path}$"))
  message(FATAL_ERROR "ADIVINA_SITE_URL is \"${ADIVINA_SITE_URL}\": give "
    "the site's address as https://host/ or https://host/folder/ (a "
    "lower-case host, letters, digits and . _ ~ % + - in the folder, and "
    "the trailing /); plain http:// only for 127.0.0.1 or localhost.")
endif()

# The settings that are still placeholders, for the release build's
# warnings and its refusal to sign them.
set(ADIVINA_PLACEHOLDERS "")
foreach(setting MAINTAINER APP_ID SITE_URL)
  if(ADIVINA_${setting} STREQUAL ADIVINA_PLACEHOLDER_${setting})
    list(APPEND ADIVINA_PLACEHOLDERS ADIVINA_${setting})
  endif()
endforeach()
