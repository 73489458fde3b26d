# The RPM's build recipe for rpmbuild (packaging/adivina-rpm.in), written
# into the release build's folder as rpm/adivina-rpm with what the Debian
# package says of the game (cmake/Packaging.cmake), the release settings,
# and the changelog in RPM's form; packaging/make_rpm.cmake builds it.

# rpmbuild (Debian's rpm package) is looked for now, so that a machine
# without it learns so before every other release file is made.
find_program(ADIVINA_RPMBUILD rpmbuild)
if(NOT ADIVINA_RPMBUILD)
  message(FATAL_ERROR "The release files include RPMs, which rpmbuild "
    "makes: install Debian's rpm package.")
endif()

# RPM's summaries begin with a capital letter, Debian's do not.
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 0 1 first)
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 1 -1 rest)
string(TOUPPER "${first}" first)
set(ADIVINA_RPM_SUMMARY "${first}${rest}")

# Each entry of packaging/changelog as RPM writes one: "* Sun Dec 20 2026
# Name <address> - VERSION-1", then its items as "- ..." with their
# continuation lines. A % would start a macro.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog lines ENCODING UTF-8)
set(ADIVINA_RPM_CHANGELOG "")
set(items "")
foreach(line IN LISTS lines)
  string(REPLACE "%" "%%" line "${line}")
  if(line MATCHES "^adivina \\(([^)]+)\\)")
    set(entry_version ${CMAKE_MATCH_1})
    set(items "")
  elseif(line MATCHES "^  \\* (.*)$")
    string(APPEND items "- ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^    +(.*)$")
    string(APPEND items "  ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^ -- (.*>)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    if(NOT ADIVINA_RPM_CHANGELOG STREQUAL "")
      string(APPEND ADIVINA_RPM_CHANGELOG "\n")
    endif()
    string(APPEND ADIVINA_RPM_CHANGELOG "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} "
      "${CMAKE_MATCH_3} ${CMAKE_MATCH_5} ${CMAKE_MATCH_1} - ${entry_version}-1\n"
      "${items}")
  endif()
endforeach()
string(STRIP "${ADIVINA_RPM_CHANGELOG}" ADIVINA_RPM_CHANGELOG)

configure_file(${PROJECT_SOURCE_DIR}/packaging/adivina-rpm.in
  ${PROJECT_BINARY_DIR}/rpm/adivina-rpm @ONLY)
