# The RPMs of the release, included by make_dist.cmake, whose downloads
# and staging folders, time stamp and signing key it uses.
#   rpm_packages(ARCH...)  builds the source RPM from BINARY_DIR/rpm/adivina-rpm
#                          and the Linux archives in downloads/, then from
#                          it, as rpmbuild --rebuild does, the package for
#                          each ARCH (x86_64, aarch64); all into downloads/,
#                          signed when a key is given.

function(rpm_packages)
  find_program(rpmbuild rpmbuild REQUIRED)
  set(top ${staging}/rpmbuild)
  file(REMOVE_RECURSE ${top})
  file(MAKE_DIRECTORY ${top}/home)
  # rpmbuild reads no builder's macros (a HOME of its own, with no
  # .rpmmacros), and writes its messages in English, for the log.
  set(rpmbuild ${CMAKE_COMMAND} -E env HOME=${top}/home LC_ALL=C ${rpmbuild}
    --quiet --define "_topdir ${top}")
  # The source RPM records its files' modes and times: these, whatever the
  # umask, and the release's time.
  # The recipe goes in under the file name rpm's tools and rpmlint expect
  # of a source RPM's recipe: the package's name and rpm's own extension.
  file(MAKE_DIRECTORY ${top}/SOURCES)
  file(COPY_FILE ${BINARY_DIR}/rpm/adivina-rpm ${top}/SOURCES/adivina.spec)
  file(CHMOD ${top}/SOURCES/adivina.spec
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  file(COPY ${downloads}/adivina-${VERSION}-linux-x86_64.tar.gz
    ${downloads}/adivina-${VERSION}-linux-arm64.tar.gz
    DESTINATION ${top}/SOURCES
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  pin_times(${top}/SOURCES)
  run(${rpmbuild} -bs ${top}/SOURCES/adivina.spec)
  set(source_rpm ${top}/SRPMS/adivina-${VERSION}-1.src.rpm)
  set(rpms ${source_rpm})
  foreach(arch IN LISTS ARGN)
    run(${rpmbuild} --rebuild --target ${arch}-linux ${source_rpm})
    list(APPEND rpms ${top}/RPMS/${arch}/adivina-${VERSION}-1.${arch}.rpm)
  endforeach()
  foreach(rpm IN LISTS rpms)
    if(NOT signing_key STREQUAL "")
      # The signature goes into the package's signature header, in the
      # space rpmbuild kept for it: the header and payload after it stay
      # those of the unsigned package, which a rebuild makes.
      # Debian's rpm looks for gpg as gpg2, which Debian does not have.
      find_program(gpg gpg REQUIRED)
      find_program(rpmsign rpmsign REQUIRED)
      run(${rpmsign} --addsign --define "__gpg ${gpg}"
        --define "_gpg_name ${signing_key}" ${rpm})
    endif()
    file(COPY ${rpm} DESTINATION ${downloads}
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
endfunction()
