# The release files, made by the "dist" preset: this build's statically
# linked program for Linux x86-64, and the arm64, Windows, web and Debian builds,
# each made by its own preset in a folder of this build, then packed with
# fixed names, order, owners and times into downloads/, with the RPMs, the
# build-information file and the checksum list.
# The release files depend on nothing of the builder's but the source: the
# preset names the compiler and the generator and clears the compilers and
# flags that CMake would take from the environment, and make_dist.cmake
# clears them again for the builds it starts.

# The builds it starts are installed and packed from one configuration's
# folders; the preset names Unix Makefiles, and -G Ninja works as well.
get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(multi_config)
  message(FATAL_ERROR "The release files are made with a generator of one "
    "configuration, not ${CMAKE_GENERATOR}: leave out -G (the dist preset "
    "names Unix Makefiles) or give -G Ninja, in a new build folder.")
endif()

# A bad SOURCE_DATE_EPOCH is refused now rather than half way through.
include(${PROJECT_SOURCE_DIR}/packaging/release_epoch.cmake)
adivina_release_epoch(epoch ${PROJECT_SOURCE_DIR})
# So is half a code-signing setting (and a code-signing certificate in
# this environment signs, as a key does).
include(${PROJECT_SOURCE_DIR}/packaging/authenticode.cmake)

# What a release must not ship unnoticed: a placeholder, a changelog
# signed by someone other than the packages' Maintainer, a tracked file
# that differs from the commit. Each is a
# warning here; a signed release refuses them, now when the signing key
# (or a code-signing certificate) is in this environment, and in
# make_dist.cmake when it is in the build's.
set(refusals "")
foreach(setting IN LISTS ADIVINA_PLACEHOLDERS)
  string(APPEND refusals "${setting} is the placeholder "
    "\"${${setting}}\": set it with -D${setting}=... (CONTRIBUTING.md, "
    "Making a release).\n")
endforeach()
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog trailer
  REGEX "^ -- " LIMIT_COUNT 1 ENCODING UTF-8)
string(REGEX REPLACE "^ -- (.*>)  .*$" "\\1" signer "${trailer}")
if(NOT signer STREQUAL ADIVINA_MAINTAINER)
  string(APPEND refusals "packaging/changelog's top entry is signed by "
    "\"${signer}\", while ADIVINA_MAINTAINER is \"${ADIVINA_MAINTAINER}\": "
    "both go into the packages, and must agree.\n")
endif()
# The maintainer's key that README and LEEME publish.
include(${PROJECT_SOURCE_DIR}/cmake/KeyFingerprint.cmake)
string(APPEND refusals "${ADIVINA_KEY_REFUSAL}")
file(WRITE ${PROJECT_BINARY_DIR}/dist-refusals.txt "${refusals}")
# A signing key other than the published one, which make_dist.cmake
# refuses too, for the key the build is given.
string(TOUPPER "$ENV{ADIVINA_SIGNING_KEY}" signing_key)
if(NOT signing_key STREQUAL "" AND ADIVINA_KEY_REFUSAL STREQUAL ""
   AND NOT signing_key STREQUAL ADIVINA_KEY_FINGERPRINT)
  string(APPEND refusals "ADIVINA_SIGNING_KEY is ${signing_key}, while "
    "README.md and LEEME.md publish ${ADIVINA_KEY_FINGERPRINT} as the "
    "maintainer's key: sign with that one, or publish this one.\n")
endif()
# A tree that differs from its commit, which make_dist.cmake looks at
# again as it builds, since the tree may change in between.
include(${PROJECT_SOURCE_DIR}/packaging/uncommitted.cmake)
adivina_uncommitted(uncommitted ${PROJECT_SOURCE_DIR})
string(APPEND refusals "${uncommitted}")
if(NOT refusals STREQUAL "")
  message(WARNING "${refusals}")
  if(NOT "$ENV{ADIVINA_SIGNING_KEY}" STREQUAL "" OR authenticode_signs)
    message(FATAL_ERROR "A signed release is refused:\n${refusals}")
  endif()
endif()

# The settings the builds get, in a file rather than on a command line, so
# that no character of the maintainer's name reaches a shell; the source
# archive carries this file as packaging/release-settings. The key's
# fingerprint, which README and LEEME give, is recorded with them for the
# release's own use (the signing key's check, the site's key page); a
# build reads it from the documents.
file(WRITE ${PROJECT_BINARY_DIR}/release-settings
  "ADIVINA_MAINTAINER=${ADIVINA_MAINTAINER}\nADIVINA_APP_ID=${ADIVINA_APP_ID}\n"
  "ADIVINA_SITE_URL=${ADIVINA_SITE_URL}\n"
  "ADIVINA_KEY_FINGERPRINT=${ADIVINA_KEY_FINGERPRINT}\n")
# The RPMs' build recipe, for rpmbuild, and the pacman packages', for
# makepkg.
include(${PROJECT_SOURCE_DIR}/cmake/Rpm.cmake)
include(${PROJECT_SOURCE_DIR}/cmake/Pacman.cmake)

add_custom_target(dist ALL
  COMMAND ${CMAKE_COMMAND}
    -D SOURCE_DIR=${PROJECT_SOURCE_DIR}
    -D BINARY_DIR=${PROJECT_BINARY_DIR}
    -D VERSION=${PROJECT_VERSION}
    -D PROGRAM=$<TARGET_FILE:adivina>
    -D COMPILER=${CMAKE_CXX_COMPILER}
    -D "GENERATOR=${CMAKE_GENERATOR}"
    -P ${PROJECT_SOURCE_DIR}/packaging/make_dist.cmake
  DEPENDS adivina
  VERBATIM)
