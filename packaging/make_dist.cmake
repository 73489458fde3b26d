# Makes the release files into BINARY_DIR/downloads; run by the "dist"
# target with SOURCE_DIR, BINARY_DIR, VERSION and PROGRAM (the Linux x86-64
# program) set. Everything that could differ between two builds is pinned:
# the time stamp is SOURCE_DATE_EPOCH (the last commit's, unless the
# environment sets one), archive members are sorted and owned by root, and
# gzip records no name or time.

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git log -1 --format=%ct
    WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE git_failed ERROR_QUIET)
  if(git_failed OR epoch STREQUAL "")
    message(FATAL_ERROR "Not a git checkout: set SOURCE_DATE_EPOCH to the "
      "release's time stamp (seconds since 1970) to make the release files.")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
set(epoch $ENV{SOURCE_DATE_EPOCH})
# The outer build's make must not hand its job server to the inner builds.
unset(ENV{MAKEFLAGS})
unset(ENV{MFLAGS})

set(downloads ${BINARY_DIR}/downloads)
set(staging ${BINARY_DIR}/staging)
file(REMOVE_RECURSE ${downloads} ${staging})
file(MAKE_DIRECTORY ${downloads} ${staging})

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${SOURCE_DIR}
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Builds with a preset of the project's own into a folder of this build.
function(build_with_preset preset)
  set(dir ${BINARY_DIR}/${preset})
  run(${CMAKE_COMMAND} --preset ${preset} -B ${dir} -D ADIVINA_REPRODUCIBLE=ON)
  run(${CMAKE_COMMAND} --build ${dir} --parallel 4)
endfunction()

# Installs a build stripped, and copies its program out of the install.
function(stripped_program build_dir program destination)
  set(install ${staging}/install-${program})
  run(${CMAKE_COMMAND} --install ${build_dir} --prefix ${install} --strip)
  file(COPY ${install}/bin/${program} DESTINATION ${destination}
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()

# Sets every member's time to the release's, so that the archives do not
# carry the time of the build.
function(pin_times dir)
  run(find ${dir} -exec touch -h -d @${epoch} {} +)
endfunction()

function(linux_archive build_dir arch)
  set(name adivina-${VERSION}-linux-${arch})
  set(top ${staging}/${name})
  stripped_program(${build_dir} adivina ${top}/bin)
  file(COPY ${SOURCE_DIR}/doc/adivina.6 DESTINATION ${top}/share/man/man6)
  file(COPY ${SOURCE_DIR}/doc/es/adivina.6
    DESTINATION ${top}/share/man/es/man6)
  file(COPY ${SOURCE_DIR}/README.md ${SOURCE_DIR}/LEEME.md
    ${SOURCE_DIR}/LICENSE DESTINATION ${top})
  pin_times(${top})
  execute_process(
    COMMAND tar --create --format=gnu --sort=name --owner=0 --group=0
      --numeric-owner --mode=u=rwX,go=rX --mtime=@${epoch} ${name}
    COMMAND gzip -9n
    WORKING_DIRECTORY ${staging}
    OUTPUT_FILE ${downloads}/${name}.tar.gz
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Text files as Notepad shows them: .txt, with CR LF line ends.
function(windows_text source destination)
  file(READ ${source} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${destination} "${text}")
endfunction()

# Members in a fixed order, no extra fields (owners, exact times), and the
# DOS times zip stores read in UTC rather than the builder's zone.
function(zip_folder name)
  pin_times(${staging}/${name})
  execute_process(
    COMMAND find ${name} -type f
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C sort
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC LC_ALL=C
      zip -q -X -D -9 -@ ${downloads}/${name}.zip
    WORKING_DIRECTORY ${staging}
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

function(windows_archive build_dir)
  set(name adivina-${VERSION}-windows-x86_64)
  set(top ${staging}/${name})
  stripped_program(${build_dir} adivina.exe ${top})
  windows_text(${SOURCE_DIR}/README.md ${top}/README.txt)
  windows_text(${SOURCE_DIR}/LEEME.md ${top}/LEEME.txt)
  windows_text(${SOURCE_DIR}/LICENSE ${top}/LICENSE.txt)
  file(CHMOD ${top}/README.txt ${top}/LEEME.txt ${top}/LICENSE.txt
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  zip_folder(${name})
endfunction()

# The page as a static site, to put in any folder of any web host.
function(web_archive build_dir)
  set(name adivina-${VERSION}-web)
  file(COPY ${build_dir}/page/ DESTINATION ${staging}/${name}
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  zip_folder(${name})
endfunction()

linux_archive(${BINARY_DIR} x86_64)

build_with_preset(arm64)
linux_archive(${BINARY_DIR}/arm64 arm64)

build_with_preset(windows)
windows_archive(${BINARY_DIR}/windows)

# Debian's Emscripten runs its tools with a Node.js that must find
# Debian's own JavaScript packages.
set(ENV{NODE_PATH} /usr/share/nodejs)
build_with_preset(web)
web_archive(${BINARY_DIR}/web)

build_with_preset(package)
run(cpack --config ${BINARY_DIR}/package/CPackConfig.cmake
  -B ${BINARY_DIR}/package)
file(GLOB deb ${BINARY_DIR}/package/*.deb)
file(COPY ${deb} DESTINATION ${downloads})

# Checksums in the format sha256sum -c reads: the hash, two spaces, the name.
file(GLOB files RELATIVE ${downloads} ${downloads}/*)
list(SORT files)
set(sums "")
foreach(f IN LISTS files)
  file(SHA256 ${downloads}/${f} hash)
  string(APPEND sums "${hash}  ${f}\n")
endforeach()
file(WRITE ${downloads}/SHA256SUMS "${sums}")
message(STATUS "Release files in ${downloads}:\n${sums}")
