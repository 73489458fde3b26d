# The RPMs of the release, included by make_dist.cmake, whose staging and
# downloads folders, time stamp and signing key it uses.
#   rpm_package(TREE ARCH)  builds BINARY_DIR/rpm/adivina-rpm for ARCH
#                           (x86_64, aarch64) from TREE, a Linux archive's
#                           folder, into downloads/, signed when a key is
#                           given.

function(rpm_package tree arch)
  set(top ${staging}/rpmbuild-${arch})
  file(REMOVE_RECURSE ${top})
  file(MAKE_DIRECTORY ${top}/home)
  # rpmbuild reads no builder's macros (a HOME of its own, with no
  # .rpmmacros), and writes its messages in English, for the log.
  find_program(rpmbuild rpmbuild REQUIRED)
  run(${CMAKE_COMMAND} -E env HOME=${top}/home LC_ALL=C
    ${rpmbuild} --quiet -bb --target ${arch}-linux
    --define "_topdir ${top}" --define "adivina_tree ${tree}"
    ${BINARY_DIR}/rpm/adivina-rpm)
  set(rpm adivina-${VERSION}-1.${arch}.rpm)
  if(NOT signing_key STREQUAL "")
    # The signature goes into the package's signature header, in the
    # space rpmbuild kept for it: the header and payload after it stay
    # those of the unsigned package, which a rebuild makes.
    # Debian's rpm looks for gpg as gpg2, which Debian does not have.
    find_program(gpg gpg REQUIRED)
    find_program(rpmsign rpmsign REQUIRED)
    run(${rpmsign} --addsign --define "__gpg ${gpg}"
      --define "_gpg_name ${signing_key}" ${top}/RPMS/${arch}/${rpm})
  endif()
  file(COPY ${top}/RPMS/${arch}/${rpm} DESTINATION ${downloads}
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()
