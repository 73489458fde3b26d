# Installation layout, the Debian package (cpack -G DEB) and CPack's source
# archive.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/ReleaseSettings.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Notices.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/ShippedDocuments.cmake)

# Folders an install creates are readable by all, whatever the umask (see
# the end of this file as well).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)

# The manual pages carry the version: written from doc/ with it filled in.
foreach(page adivina.6 es/adivina.6)
  configure_file(doc/${page} ${PROJECT_BINARY_DIR}/doc/${page} @ONLY)
endforeach()

# Debian keeps games in /usr/games: the "package" preset sets
# CMAKE_INSTALL_BINDIR to games, a plain install uses bin.

install(TARGETS adivina RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/doc/adivina.6
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# Where man looks for a page when LANG (or man -L) says Spanish.
install(FILES ${PROJECT_BINARY_DIR}/doc/es/adivina.6
  DESTINATION ${CMAKE_INSTALL_MANDIR}/es/man6)
adivina_shipped_documents(${PROJECT_BINARY_DIR}/doc)
install(FILES ${PROJECT_BINARY_DIR}/doc/README.md
  ${PROJECT_BINARY_DIR}/doc/LEEME.md packaging/changelog
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# README's picture, where it looks for it.
install(FILES doc/web-session.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)

# In the desktop's menus: an entry that opens the game in a terminal, the
# page's icon, and AppStream's metadata for software centres, with the
# release and its date from the changelog's top entry; the entry and the
# metadata are named by the AppStream id.
if(NOT WIN32 AND NOT EMSCRIPTEN)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    packaging/changelog)
  # UTF-8: without it, file(STRINGS) ends a line at its first accented
  # letter, which a maintainer's name may well hold.
  file(STRINGS packaging/changelog trailer REGEX "^ -- " LIMIT_COUNT 1
    ENCODING UTF-8)
  if(NOT trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    message(FATAL_ERROR "packaging/changelog: no date in the top entry")
  endif()
  set(day ${CMAKE_MATCH_1})
  set(year ${CMAKE_MATCH_3})
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months ${CMAKE_MATCH_2} month)
  math(EXPR month "${month} + 1")
  string(REGEX REPLACE "^([0-9])$" "0\\1" month ${month})
  string(REGEX REPLACE "^([0-9])$" "0\\1" day ${day})
  set(ADIVINA_RELEASE_DATE ${year}-${month}-${day})
  configure_file(desktop/adivina.metainfo.xml.in
    ${PROJECT_BINARY_DIR}/desktop/${ADIVINA_APP_ID}.metainfo.xml @ONLY)
  # The Linux archives' entry runs the program the PATH finds, wherever
  # the archive was unpacked; an install's runs it where the install put
  # it, since a PATH may lack that folder (root's lacks /usr/games), and so
  # is written as the install runs, under its prefix.
  set(ADIVINA_EXEC adivina)
  set(ADIVINA_TRY_EXEC adivina)
  configure_file(desktop/adivina.desktop
    ${PROJECT_BINARY_DIR}/desktop/${ADIVINA_APP_ID}.desktop @ONLY)
  install(CODE "set(adivina_desktop_template [[${PROJECT_SOURCE_DIR}/desktop/adivina.desktop]])
set(adivina_desktop_entry [[${PROJECT_BINARY_DIR}/desktop/installed/${ADIVINA_APP_ID}.desktop]])
set(adivina_bindir [[${CMAKE_INSTALL_BINDIR}]])")
  install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/desktop_entry.cmake)
  install(FILES ${PROJECT_BINARY_DIR}/desktop/installed/${ADIVINA_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES web/icon.svg
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps
    RENAME adivina.svg)
  install(FILES ${PROJECT_BINARY_DIR}/desktop/${ADIVINA_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
endif()

adivina_notices(${PROJECT_BINARY_DIR}/licenses)
if(ADIVINA_NOTICES)
  install(DIRECTORY ${ADIVINA_NOTICES}/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/licenses)
endif()

# The package's copyright file: the game's, and for a program linked
# statically, what it carries and under which licences, as Debian's policy
# asks; the full notices are in the licenses/ folder beside it.
if(ADIVINA_NOTICES AND NOT WIN32 AND NOT EMSCRIPTEN)
  file(READ packaging/copyright copyright)
  string(FIND "${copyright}" "\n\n" header_end)
  string(SUBSTRING "${copyright}" 0 ${header_end} header)
  string(SUBSTRING "${copyright}" ${header_end} -1 paragraphs)
  string(REGEX REPLACE "\n$" "" listing "${ADIVINA_NOTICES_LISTING}")
  string(REPLACE "\n" "\n " listing " ${listing}")
  file(WRITE ${PROJECT_BINARY_DIR}/copyright "${header}
Comment: The program is linked statically, and carries code of these
 Debian packages, built from the sources that the package's Built-Using
 field names: the glibc code is under LGPL-2.1+, GCC's runtime under
 GPL-3+ with GCC-exception-3.1. Each package's copyright file is in the
 licenses/ folder beside this file, under the name given here, with the
 full texts of the licences they name.
 .
${listing}${paragraphs}
License: LGPL-2.1+
 This library is free software; you can redistribute it and/or modify it
 under the terms of the GNU Lesser General Public License as published by
 the Free Software Foundation; either version 2.1 of the License, or (at
 your option) any later version.
 .
 On Debian systems, the full text of the GNU Lesser General Public License
 version 2.1 can be found in the file /usr/share/common-licenses/LGPL-2.1;
 the licenses/ folder beside this file holds it as LGPL-2.1.txt.

License: GPL-3+ with GCC-exception-3.1
 This library is free software; you can redistribute it and/or modify it
 under the terms of the GNU General Public License as published by the Free
 Software Foundation; either version 3, or (at your option) any later
 version, with the GCC Runtime Library Exception, version 3.1, which the
 copyright files of libstdc++ and libgcc in licenses/ quote in full.
 .
 On Debian systems, the full text of the GNU General Public License
 version 3 can be found in the file /usr/share/common-licenses/GPL-3; the
 licenses/ folder beside this file holds it as GPL-3.txt.
")
  install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# CMake makes an install's folders with the mode above less the umask: a
# tight one (077) would leave the manual pages unreadable to other users.
# Each folder below the prefix that holds what was installed gets read
# and search rights for all.
if(UNIX)
  install(CODE [[
    # The manifest names files without DESTDIR, which staged installs add.
    set(top "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(folders "")
    foreach(f ${CMAKE_INSTALL_MANIFEST_FILES})
      string(FIND "${f}" "$ENV{DESTDIR}" staged)
      if(NOT "$ENV{DESTDIR}" STREQUAL "" AND NOT staged EQUAL 0)
        set(f "$ENV{DESTDIR}${f}")
      endif()
      get_filename_component(dir "${f}" DIRECTORY)
      string(FIND "${dir}" "${top}/" at)
      while(at EQUAL 0)
        list(APPEND folders "${dir}")
        get_filename_component(dir "${dir}" DIRECTORY)
        string(FIND "${dir}" "${top}/" at)
      endwhile()
    endforeach()
    if(folders)
      list(REMOVE_DUPLICATES folders)
      execute_process(COMMAND chmod go+rx ${folders})
    endif()
  ]])
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME adivina)
set(CPACK_PACKAGE_VENDOR "The adivina developers")
set(CPACK_PACKAGE_CONTACT "${ADIVINA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "guess the number from 1 to 1000, a console game in Spanish")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "The program thinks of a whole number from 1 to 1000 and the player
guesses it, helped by 'too low' and 'too high' hints, round after
round. The secrets come from a fixed sequence, the same in every run.
All texts of the game are in Spanish.")
# The game's site, where the maintainer publishes it
# (cmake/ReleaseSettings.cmake).
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ADIVINA_SITE_URL}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Debian package installs under /usr, its generator's default;
# CPACK_PACKAGING_INSTALL_PREFIX stays unset, since it would also put the
# source archive's files under a usr/ folder.
set(CPACK_STRIP_FILES ON)
if(CMAKE_CROSSCOMPILING)
  # Debian's architecture name for the target, and a static program: the
  # cross toolchain's libraries belong to cross packages, not to the ones a
  # board has installed, so dpkg-shlibdeps cannot name dependencies.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  endif()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  # Debian's policy asks a static program's package to name the sources it
  # carries code of. CPack has no setting for the Built-Using field: the
  # Source field's value, which CPack writes as given, ends with it.
  if(ADIVINA_NOTICES)
    set(CPACK_DEBIAN_PACKAGE_SOURCE "adivina\nBuilt-Using: ${ADIVINA_BUILT_USING}")
  endif()
  install(FILES packaging/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    RENAME adivina)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/../packaging/prepare_deb.cmake)

# CPack's source archive (the package_source target): the files a
# checkout holds, without the build folders and npm's; the release's own
# source archive is made by the dist target, from the same files.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME adivina-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/node_modules/")
include(CPack)
