# The pacman package's build recipe (packaging/adivina-pacman.in), written
# into the release build's folder as pacman/PKGBUILD.in with what the
# Debian package says of the game, the release settings and the Linux
# programs' licence (ADIVINA_LINUX_LICENSE, cmake/Notices.cmake); the Linux
# archives' checksums, known once they are made, are left as
# @sha256_ARCH@ for packaging/make_pacman.cmake, which fills them in as
# pacman/PKGBUILD and builds it with makepkg.

# makepkg and the tools it runs are looked for now, so that a machine
# without them learns so before every other release file is made.
foreach(tool makepkg pacman bsdtar fakeroot zstd)
  find_program(ADIVINA_${tool} ${tool})
  if(NOT ADIVINA_${tool})
    message(FATAL_ERROR "The release files include pacman packages, which "
      "makepkg makes with ${tool}: install Debian's makepkg, "
      "pacman-package-manager, libarchive-tools and zstd packages.")
  endif()
endforeach()

# Arch's descriptions begin with a capital letter, as RPM's summaries do
# (cmake/Rpm.cmake); the recipe quotes it in single quotes.
set(ADIVINA_PACMAN_DESCRIPTION "${ADIVINA_RPM_SUMMARY}")
if(ADIVINA_PACMAN_DESCRIPTION MATCHES "'")
  message(FATAL_ERROR "The package's description may not hold a ': "
    "${ADIVINA_PACMAN_DESCRIPTION}")
endif()

set(sha256_x86_64 "@sha256_x86_64@")
set(sha256_aarch64 "@sha256_aarch64@")
configure_file(${PROJECT_SOURCE_DIR}/packaging/adivina-pacman.in
  ${PROJECT_BINARY_DIR}/pacman/PKGBUILD.in @ONLY)
