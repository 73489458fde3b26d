# The maintainer's key as README.md and LEEME.md publish it: the full
# fingerprint that a downloader's first check compares the key file with
# (README, Checking a download). It is written in the documents
# themselves, so that the repository's README, every download's copy and
# the site give the same one; FINGERPRINT stands there until the
# maintainer writes theirs (CONTRIBUTING.md, Making a release). Sets
# ADIVINA_KEY_FINGERPRINT to what both give, and ADIVINA_KEY_REFUSAL to
# why a signed release refuses them ("" when it does not): the
# placeholder, or documents that give none, several, or different ones.
# make_dist.cmake also refuses a signing key other than the one published.

set(ADIVINA_KEY_PLACEHOLDER FINGERPRINT)
string(REPEAT "[0-9A-F]" 40 hex)
set(ADIVINA_KEY_FINGERPRINT "")
set(ADIVINA_KEY_REFUSAL "")
foreach(document README.md LEEME.md)
  set(source ${PROJECT_SOURCE_DIR}/${document})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  # A fingerprint of a version 4 key (40 digits) or of a version 5 one
  # (64), in gpg's capitals, or the placeholder.
  string(REGEX MATCHALL "${ADIVINA_KEY_PLACEHOLDER}|${hex}[0-9A-F]*" given "${text}")
  list(REMOVE_DUPLICATES given)
  list(LENGTH given count)
  string(LENGTH "${given}" digits)
  if(NOT count EQUAL 1 OR NOT (given STREQUAL ADIVINA_KEY_PLACEHOLDER
      OR digits EQUAL 40 OR digits EQUAL 64))
    if(count EQUAL 0)
      set(given "no fingerprint")
    endif()
    list(JOIN given ", " given)
    string(APPEND ADIVINA_KEY_REFUSAL "${document} gives ${given} as the "
      "maintainer's key: give one full fingerprint, the same in README.md "
      "and LEEME.md, everywhere they name the key.\n")
  elseif(ADIVINA_KEY_FINGERPRINT STREQUAL "")
    set(ADIVINA_KEY_FINGERPRINT ${given})
  elseif(NOT given STREQUAL ADIVINA_KEY_FINGERPRINT)
    string(APPEND ADIVINA_KEY_REFUSAL "${document} gives the maintainer's "
      "key as ${given}, while README.md gives ${ADIVINA_KEY_FINGERPRINT}: "
      "both must give the same.\n")
  endif()
endforeach()
if(ADIVINA_KEY_REFUSAL STREQUAL "" AND ADIVINA_KEY_FINGERPRINT STREQUAL ADIVINA_KEY_PLACEHOLDER)
  string(APPEND ADIVINA_KEY_REFUSAL "README.md and LEEME.md give the placeholder "
    "${ADIVINA_KEY_PLACEHOLDER} as the maintainer's key: write your key's "
    "full fingerprint in its place (CONTRIBUTING.md, Making a release).\n")
endif()
