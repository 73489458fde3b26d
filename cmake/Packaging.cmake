# Installation layout and the Debian package (cpack -G DEB).
include(GNUInstallDirs)

# Debian keeps games in /usr/games: the "package" preset sets
# CMAKE_INSTALL_BINDIR to games, a plain install uses bin.

install(TARGETS adivina RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES doc/adivina.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# Where man looks for a page when LANG (or man -L) says Spanish.
install(FILES doc/es/adivina.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/es/man6)
install(FILES README.md LEEME.md packaging/copyright packaging/changelog
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME adivina)
set(CPACK_PACKAGE_VENDOR "The adivina developers")
set(CPACK_PACKAGE_CONTACT "The adivina developers <adivina@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "guess the number from 1 to 1000, a console game in Spanish")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "The program thinks of a whole number from 1 to 1000 and the player
guesses it, helped by 'too low' and 'too high' hints, round after
round. The secrets come from a fixed sequence, the same in every run.
All texts of the game are in Spanish.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/../packaging/compress_docs.cmake)
include(CPack)
