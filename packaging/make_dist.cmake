# Makes the release files into BINARY_DIR/downloads, in place of what an
# earlier build left there; run by the "dist"
# target with SOURCE_DIR, BINARY_DIR, VERSION, PROGRAM (the Linux x86-64
# program), COMPILER (the C++ compiler it was built with) and GENERATOR
# (CMake's generator for it) set. Everything that could differ between two
# builds is pinned: the time stamp is the release's (release_epoch.cmake);
# archive members are sorted bytewise and owned by root, their modes do
# not follow the umask, and gzip records no name or time. The files are
# made in a folder of their own and take the place of downloads/ only
# once all are there: a build that fails leaves no downloads/ at all, and
# so never half a release.

include(${CMAKE_CURRENT_LIST_DIR}/release_epoch.cmake)
adivina_release_epoch(epoch ${SOURCE_DIR})
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
# The outer build's make must not hand its job server to the inner builds.
unset(ENV{MAKEFLAGS})
unset(ENV{MFLAGS})
# Nor may the builder's compilers and flags reach them (the package preset
# takes CXXFLAGS and LDFLAGS, as a distribution's build does), nor the
# options that gzip, zip and tar read from the environment, nor CMake's
# defaults for a build: a generator (each build gets this one's below), a
# toolchain, a configuration, an install that links rather than copies, a
# staging folder.
foreach(var CC CXX CPPFLAGS CFLAGS CXXFLAGS LDFLAGS GZIP ZIPOPT ZIP
    TAR_OPTIONS CMAKE_GENERATOR CMAKE_GENERATOR_PLATFORM
    CMAKE_GENERATOR_TOOLSET CMAKE_GENERATOR_INSTANCE CMAKE_TOOLCHAIN_FILE
    CMAKE_BUILD_TYPE CMAKE_CONFIGURATION_TYPES CMAKE_INSTALL_MODE DESTDIR)
  unset(ENV{${var}})
endforeach()

# The maintainer, the AppStream id and the site the dist build was configured with
# (cmake/ReleaseSettings.cmake), which every build gets.
file(STRINGS ${BINARY_DIR}/release-settings settings ENCODING UTF-8)
foreach(line IN LISTS settings)
  if(line MATCHES "^ADIVINA_MAINTAINER=(.*)$")
    set(maintainer "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^ADIVINA_APP_ID=(.*)$")
    set(app_id "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^ADIVINA_SITE_URL=(.*)$")
    set(site_url "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^ADIVINA_KEY_FINGERPRINT=(.*)$")
    # The maintainer's key as README and LEEME publish it
    # (cmake/KeyFingerprint.cmake).
    set(key_fingerprint "${CMAKE_MATCH_1}")
  endif()
endforeach()

# The Windows program's and installer's Authenticode signatures, when a
# code-signing certificate is given (authenticode.cmake); the installer
# and the manifests that winget and Scoop install from.
include(${CMAKE_CURRENT_LIST_DIR}/authenticode.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/make_msi.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/make_manifests.cmake)

# Signs with the key that ADIVINA_SIGNING_KEY names, if any: its
# fingerprint, for a key in the builder's own GNUPGHOME.
set(signing_key "$ENV{ADIVINA_SIGNING_KEY}")
string(LENGTH "${signing_key}" digits)
if(NOT signing_key STREQUAL "" AND NOT (signing_key MATCHES "^[0-9A-Fa-f]+$"
   AND (digits EQUAL 40 OR digits EQUAL 64)))
  message(FATAL_ERROR "ADIVINA_SIGNING_KEY must be a key's full "
    "fingerprint (40 or 64 hexadecimal digits, no spaces): gpg "
    "--list-secret-keys --with-colons shows it on its fpr lines.")
endif()
# What the dist configure warned of (cmake/Dist.cmake), refused when the
# key is given to the build alone; a key other than the one README and
# LEEME publish, which a downloader's first check would refuse.
file(READ ${BINARY_DIR}/dist-refusals.txt refusals)
string(TOUPPER "${signing_key}" signing_key_upper)
if(refusals STREQUAL "" AND NOT signing_key STREQUAL ""
   AND NOT signing_key_upper STREQUAL key_fingerprint)
  string(APPEND refusals "ADIVINA_SIGNING_KEY is ${signing_key_upper}, while README.md "
    "and LEEME.md publish ${key_fingerprint} as the maintainer's key: sign "
    "with that one, or publish this one.\n")
endif()
# And a tree that differs from its commit now.
include(${CMAKE_CURRENT_LIST_DIR}/uncommitted.cmake)
adivina_uncommitted(uncommitted ${SOURCE_DIR})
if((NOT signing_key STREQUAL "" OR authenticode_signs)
    AND NOT "${refusals}${uncommitted}" STREQUAL "")
  message(FATAL_ERROR "A signed release is refused:\n${refusals}${uncommitted}")
elseif(NOT uncommitted STREQUAL "")
  message(WARNING "${uncommitted}")
endif()

set(published ${BINARY_DIR}/downloads)
set(downloads ${BINARY_DIR}/downloads.partial)
set(staging ${BINARY_DIR}/staging)
file(REMOVE_RECURSE ${published} ${downloads} ${staging})
file(MAKE_DIRECTORY ${downloads} ${staging})

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${SOURCE_DIR}
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Builds with a preset of the project's own into a folder of this build,
# with this build's generator and release settings and any cache settings
# given after the preset's name.
function(build_with_preset preset)
  set(dir ${BINARY_DIR}/${preset})
  run(${CMAKE_COMMAND} --preset ${preset} -B ${dir} -G ${GENERATOR}
    -D ADIVINA_REPRODUCIBLE=ON -D "ADIVINA_MAINTAINER=${maintainer}"
    -D ADIVINA_APP_ID=${app_id} -D ADIVINA_SITE_URL=${site_url} ${ARGN})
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

# The game's complete sources: the files a checkout tracks (or, built from
# the source archive, the files it holds), under adivina-VERSION/, with the
# time stamp and the settings the release was made with, so that a build
# from it needs neither.
function(source_archive)
  set(name adivina-${VERSION})
  if(EXISTS ${SOURCE_DIR}/.git)
    # One name a line: CMake strings cannot hold NUL, and no name here
    # holds a line end or a semicolon.
    execute_process(COMMAND git -c core.quotepath=off ls-files
      WORKING_DIRECTORY ${SOURCE_DIR}
      OUTPUT_VARIABLE files COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" files "${files}")
  else()
    file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
    list(FILTER files EXCLUDE REGEX "^(build[^/]*|node_modules)/")
  endif()
  foreach(f IN LISTS files)
    if(NOT f STREQUAL "")
      get_filename_component(dir ${f} DIRECTORY)
      file(COPY ${SOURCE_DIR}/${f} DESTINATION ${staging}/${name}/${dir})
    endif()
  endforeach()
  file(WRITE ${staging}/${name}/packaging/source-date "${epoch}\n")
  file(COPY_FILE ${BINARY_DIR}/release-settings
    ${staging}/${name}/packaging/release-settings)
  tar_gz(${name})
endfunction()

# A folder of staging/ as NAME.tar.gz in downloads/.
function(tar_gz name)
  pin_times(${staging}/${name})
  execute_process(
    COMMAND tar --create --format=gnu --sort=name --owner=0 --group=0
      --numeric-owner --mode=u=rwX,go=rX --mtime=@${epoch} ${name}
    COMMAND gzip -9n
    WORKING_DIRECTORY ${staging}
    OUTPUT_FILE ${downloads}/${name}.tar.gz
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# The third-party notices the build gathered (see cmake/Notices.cmake).
function(notices build_dir destination)
  if(NOT EXISTS ${build_dir}/licenses/README.txt)
    message(FATAL_ERROR "${build_dir} has no third-party notices")
  endif()
  file(COPY ${build_dir}/licenses/ DESTINATION ${destination}
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

function(linux_archive build_dir arch)
  set(name adivina-${VERSION}-linux-${arch})
  set(top ${staging}/${name})
  stripped_program(${build_dir} adivina ${top}/bin)
  file(COPY ${build_dir}/doc/adivina.6 DESTINATION ${top}/share/man/man6)
  file(COPY ${build_dir}/doc/es/adivina.6
    DESTINATION ${top}/share/man/es/man6)
  # README and LEEME as downloads ship them (cmake/ShippedDocuments.cmake).
  file(COPY ${build_dir}/doc/README.md ${build_dir}/doc/LEEME.md
    ${SOURCE_DIR}/LICENSE DESTINATION ${top})
  # README's picture, where it looks for it.
  file(COPY ${SOURCE_DIR}/doc/web-session.png DESTINATION ${top}/doc)
  # The desktop's menu entry, its icon and AppStream's metadata, where an
  # install puts them (cmake/Packaging.cmake).
  file(COPY ${build_dir}/desktop/${app_id}.desktop
    DESTINATION ${top}/share/applications)
  file(MAKE_DIRECTORY ${top}/share/icons/hicolor/scalable/apps)
  file(COPY_FILE ${SOURCE_DIR}/web/icon.svg
    ${top}/share/icons/hicolor/scalable/apps/adivina.svg)
  file(COPY ${build_dir}/desktop/${app_id}.metainfo.xml
    DESTINATION ${top}/share/metainfo)
  notices(${build_dir} ${top}/licenses)
  tar_gz(${name})
endfunction()

# Text files as Notepad shows them: .txt, with CR LF line ends, and links
# from one document to another by the names they have in the zip. README
# and LEEME as plain text: without the marks for CI's runs of their
# commands, and their commands indented rather than fenced.
function(windows_text source destination)
  file(READ ${source} text)
  if(source MATCHES "\\.md$")
    string(REGEX REPLACE "<!-- ci: [^\n]*-->\n" "" text "${text}")
    set(plain "")
    string(FIND "${text}" "\n```" open)
    while(open GREATER -1)
      math(EXPR after "${open} + 4")
      string(SUBSTRING "${text}" 0 ${open} before)
      string(SUBSTRING "${text}" ${after} -1 text)
      string(FIND "${text}" "\n```" close)
      string(SUBSTRING "${text}" 0 ${close} block)
      math(EXPR after "${close} + 4")
      string(SUBSTRING "${text}" ${after} -1 text)
      string(REPLACE "\n" "\n    " block "${block}")
      string(APPEND plain "${before}${block}")
      string(FIND "${text}" "\n```" open)
    endwhile()
    set(text "${plain}${text}")
  endif()
  foreach(document README LEEME)
    string(REPLACE "](${document}.md)" "](${document}.txt)" text "${text}")
  endforeach()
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
  authenticode(${top}/adivina.exe ${name}.zip ${name}/adivina.exe)
  windows_text(${build_dir}/doc/README.md ${top}/README.txt)
  windows_text(${build_dir}/doc/LEEME.md ${top}/LEEME.txt)
  windows_text(${SOURCE_DIR}/LICENSE ${top}/LICENSE.txt)
  # README's picture, where it looks for it.
  file(COPY ${SOURCE_DIR}/doc/web-session.png DESTINATION ${top}/doc
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  notices(${build_dir} ${staging}/notices-windows)
  file(GLOB licences RELATIVE ${staging}/notices-windows
    ${staging}/notices-windows/*)
  # With CR LF line ends, under the names licenses/README.txt gives them.
  foreach(licence IN LISTS licences)
    windows_text(${staging}/notices-windows/${licence}
      ${top}/licenses/${licence})
  endforeach()
  file(GLOB_RECURSE texts ${top}/*.txt ${top}/licenses/*)
  file(CHMOD ${texts}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  zip_folder(${name})
endfunction()

# The page as a static site, to put in any folder of any web host, with
# the game's licence, which its notices' README names, beside them.
function(web_archive build_dir)
  set(name adivina-${VERSION}-web)
  file(COPY ${build_dir}/page/ ${SOURCE_DIR}/LICENSE
    DESTINATION ${staging}/${name}
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  notices(${build_dir} ${staging}/${name}/licenses)
  zip_folder(${name})
endfunction()

# A Debian package, built by its preset and named exactly: nothing an
# older build left in the folder may be published.
function(debian_package preset arch)
  build_with_preset(${preset} ${ARGN})
  # CPack gives the package's outer members the modes of its own files,
  # which follow the umask.
  run(sh -c "umask 022 && exec \"$@\"" sh
    cpack --config ${BINARY_DIR}/${preset}/CPackConfig.cmake
    -B ${BINARY_DIR}/${preset})
  file(COPY ${BINARY_DIR}/${preset}/adivina_${VERSION}_${arch}.deb
    DESTINATION ${downloads})
endfunction()

source_archive()

linux_archive(${BINARY_DIR} x86_64)

build_with_preset(arm64)
linux_archive(${BINARY_DIR}/arm64 arm64)

build_with_preset(windows)
windows_archive(${BINARY_DIR}/windows)
# The installer, of the zip's own files.
set(name adivina-${VERSION}-windows-x86_64)
adivina_msi(${staging}/${name} ${downloads}/${name}.msi)
authenticode(${downloads}/${name}.msi ${name}.msi)
windows_manifests()

# Debian's Emscripten runs its tools with a Node.js that must find
# Debian's own JavaScript packages, and with the python3 first on the
# PATH unless told: it is given Debian's, which the build-information
# file names (a python3 of the builder's own, pyenv's say, no package
# owns).
set(ENV{NODE_PATH} /usr/share/nodejs)
set(ENV{EMSDK_PYTHON} /usr/bin/python3)
build_with_preset(web)
web_archive(${BINARY_DIR}/web)

# The amd64 package's preset names no compiler (a distribution's build
# takes its own): it gets this build's.
debian_package(package amd64 -D CMAKE_CXX_COMPILER=${COMPILER})
debian_package(package-arm64 arm64)

# The RPMs, from the Linux archives: the source RPM, and from it the
# packages.
include(${CMAKE_CURRENT_LIST_DIR}/make_rpm.cmake)
rpm_packages(x86_64 aarch64)

# The pacman packages, from the Linux archives themselves.
include(${CMAKE_CURRENT_LIST_DIR}/make_pacman.cmake)
pacman_packages()

# What the files were built with: the Debian packages and their versions,
# their origins, and which of them shape each file.
run(bash ${CMAKE_CURRENT_LIST_DIR}/make-buildinfo ${VERSION} ${BINARY_DIR}
  ${downloads}/adivina-${VERSION}.buildinfo)

# Checksums in the format sha256sum -c reads: the hash, two spaces, the
# name; the list is named for its release, so that the files of several
# releases can share a folder.
set(checksums adivina-${VERSION}-SHA256SUMS)
file(GLOB files RELATIVE ${downloads} ${downloads}/*)
list(SORT files)
set(sums "")
foreach(f IN LISTS files)
  file(SHA256 ${downloads}/${f} hash)
  string(APPEND sums "${hash}  ${f}\n")
endforeach()
file(WRITE ${downloads}/${checksums} "${sums}")

# Detached, ASCII-armoured signatures beside the checksums and the source
# archive, which the checksums do not list: they vouch for every other
# file. A signature holds the time it was made, so it is the one release
# file that two builds do not make the same.
if(NOT signing_key STREQUAL "")
  foreach(f ${checksums} adivina-${VERSION}.tar.gz)
    run(gpg --batch --yes --local-user ${signing_key} --armor
      --detach-sign --output ${downloads}/${f}.asc ${downloads}/${f})
  endforeach()
  set(sums "${sums}(signed by ${signing_key}: ${checksums}.asc, adivina-${VERSION}.tar.gz.asc)\n")
endif()
file(RENAME ${downloads} ${published})
message(STATUS "Release files in ${published}:\n${sums}")
