# The pacman packages of the release, included by make_dist.cmake, whose
# downloads folder (with the Linux archives in it), time stamp, maintainer
# and signing key it uses.
#   pacman_packages()  fills the Linux archives' checksums into
#                      BINARY_DIR/pacman/PKGBUILD.in as pacman/PKGBUILD
#                      and builds it with makepkg for x86_64 and aarch64
#                      into downloads/, each with a detached signature
#                      (.sig, as pacman looks for it) when a key is given.

# makepkg records in the package the folder it starts in and the one it
# builds in: both are under this fixed one, whatever the build's own
# folder, so that a rebuild elsewhere makes the same bytes. One build at
# a time has it.
set(pacman_folder /tmp/adivina-pacman)

function(pacman_packages)
  set(archive_x86_64 adivina-${VERSION}-linux-x86_64.tar.gz)
  set(archive_aarch64 adivina-${VERSION}-linux-arm64.tar.gz)
  foreach(arch x86_64 aarch64)
    file(SHA256 ${downloads}/${archive_${arch}} sha256_${arch})
  endforeach()
  configure_file(${BINARY_DIR}/pacman/PKGBUILD.in ${BINARY_DIR}/pacman/PKGBUILD
    @ONLY)

  file(LOCK ${pacman_folder}.lock GUARD FUNCTION TIMEOUT 1200)
  file(REMOVE_RECURSE ${pacman_folder})
  set(startdir ${pacman_folder}/startdir)
  file(MAKE_DIRECTORY ${startdir} ${pacman_folder}/build
    ${pacman_folder}/pacman-db ${pacman_folder}/home)
  file(COPY ${BINARY_DIR}/pacman/PKGBUILD ${downloads}/${archive_x86_64}
    ${downloads}/${archive_aarch64} DESTINATION ${startdir})
  file(COPY ${SOURCE_DIR}/packaging/makepkg.conf DESTINATION ${pacman_folder})
  # makepkg lists in the package the packages pacman says are installed,
  # from a database folder that Debian's pacman does not make: this one
  # is empty, and none is listed.
  find_program(pacman pacman REQUIRED)
  file(WRITE ${pacman_folder}/pacman
    "#!/bin/sh\nexec '${pacman}' --config /dev/null --dbpath '${pacman_folder}/pacman-db' \"$@\"\n")
  file(CHMOD ${pacman_folder}/pacman PERMISSIONS OWNER_READ OWNER_WRITE
    OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

  # makepkg refuses to run as root: root builds as nobody, a user that
  # owns nothing, in the folder given to it.
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(as_builder "")
  if(uid EQUAL 0)
    run(chown -R nobody:nogroup ${pacman_folder})
    set(as_builder setpriv --reuid=nobody --regid=nogroup --clear-groups)
  endif()

  find_program(makepkg makepkg REQUIRED)
  foreach(arch x86_64 aarch64)
    # Nothing of the builder's environment reaches makepkg, which takes
    # its folders, package format and packager from there.
    execute_process(
      COMMAND ${as_builder} env -i "PATH=$ENV{PATH}"
        HOME=${pacman_folder}/home LC_ALL=C SOURCE_DATE_EPOCH=${epoch}
        "PACKAGER=${maintainer}" CARCH=${arch} PACMAN=${pacman_folder}/pacman
        BUILDDIR=${pacman_folder}/build
        ${makepkg} --config ${pacman_folder}/makepkg.conf
      WORKING_DIRECTORY ${startdir}
      RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE errors)
    # makepkg writes its warnings (its own checks of the package among
    # them) and errors to standard error, and so do the tools it runs;
    # besides them only the source archive's checksum, which must pass.
    string(REPLACE "    ${archive_${arch}} ... Passed\n" "" errors "${errors}")
    if(failed OR NOT errors STREQUAL "")
      message(FATAL_ERROR "makepkg for ${arch}:\n${out}${errors}")
    endif()
    set(package adivina-${VERSION}-1-${arch}.pkg.tar.zst)
    file(COPY ${startdir}/${package} DESTINATION ${downloads}
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    if(NOT signing_key STREQUAL "")
      # What makepkg --sign makes, made here by the maintainer rather
      # than by the user makepkg ran as.
      run(gpg --batch --yes --local-user ${signing_key} --detach-sign
        --no-armor --output ${downloads}/${package}.sig
        ${downloads}/${package})
    endif()
  endforeach()
  file(REMOVE_RECURSE ${pacman_folder})
endfunction()
