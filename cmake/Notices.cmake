# The notices of the third-party code a statically linked program carries
# (the C library, the C++ runtime, MinGW-w64's runtime on Windows,
# Emscripten's libraries on the web), gathered at configure time into
# licenses/ in the build folder: each Debian package's copyright file, and
# a README that names the packages and the source versions the build used.
# A cross toolchain's packages only repackage what was built from other
# sources (glibc, gcc-12), which dpkg records as their Built-Using: the
# README names those too, since they are the source the code came from.
# The release archives and a static Debian package ship the folder. A
# static build fails to configure when an archive it links has no owning
# package, whose notice it could then not ship.
#   adivina_notices(FOLDER)  sets ADIVINA_NOTICES to FOLDER, or to "" when
#                            the program links no third-party code
#                            statically; ADIVINA_NOTICES_LISTING to the
#                            README's lines naming each package, and
#                            ADIVINA_BUILT_USING to the Debian source
#                            packages they name, as a Built-Using field
#                            gives them ("glibc (= 2.36-9), ...").

# The licence of the release's Linux programs, as one SPDX expression: the
# game's, and those of the code a static program carries, glibc's libc.a
# and GCC's runtime (libstdc++.a, libgcc.a), as their notices give them.
# The RPMs' recipe reads it (packaging/checks/check-rpm checks it against the
# sources the notices name).
set(ADIVINA_LINUX_LICENSE
  "MIT AND LGPL-2.1-or-later AND GPL-3.0-or-later WITH GCC-exception-3.1")

function(adivina_notices folder)
  set(ADIVINA_NOTICES "" PARENT_SCOPE)
  set(texts "")
  if(EMSCRIPTEN)
    set(packages emscripten)
    set(archives_of_emscripten "its C and C++ libraries")
  elseif(WIN32 OR ADIVINA_STATIC)
    if(WIN32)
      # The win32 thread model's runtime links no libwinpthread.
      set(archives libmingwex.a libstdc++.a libgcc.a)
    else()
      set(archives libc.a libstdc++.a libgcc.a)
    endif()
    # With a foreign architecture installed (i386, for Wine), a library
    # package may be installed once per architecture: the owner asked for
    # is the one of the architecture this machine builds with. Packages
    # for all architectures (the cross toolchains') have no such suffix.
    execute_process(COMMAND dpkg --print-architecture
      OUTPUT_VARIABLE host_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(packages "")
    foreach(archive IN LISTS archives)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${archive}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
      file(REAL_PATH "${path}" path)
      execute_process(COMMAND dpkg-query -S "${path}"
        OUTPUT_VARIABLE owners RESULT_VARIABLE failed
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      # "libc6-dev:amd64, libc6-dev:i386: /usr/lib/..." at most.
      string(REGEX REPLACE ": /.*" "" owners "${owners}")
      string(REPLACE ", " ";" owners "${owners}")
      set(owner "")
      foreach(candidate IN LISTS owners)
        if(candidate MATCHES "^[a-z0-9][a-z0-9+.-]+(:${host_arch})?$")
          set(owner ${candidate})
        endif()
      endforeach()
      # A program that ships without the notices of code it carries breaks
      # that code's licence: no release file is made without them.
      if(failed OR owner STREQUAL "")
        message(FATAL_ERROR "No Debian package owns ${path}, which the "
          "program links statically: its notice cannot be shipped. Build "
          "with Debian's toolchain, or link the system's libraries with "
          "-DADIVINA_STATIC=OFF.")
      endif()
      list(APPEND packages ${owner})
      list(APPEND archives_of_${owner} ${archive})
    endforeach()
    list(REMOVE_DUPLICATES packages)
  else()
    return()
  endif()

  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  set(listing "")
  set(source_packages "")
  foreach(package IN LISTS packages)
    execute_process(
      COMMAND dpkg-query -W "-f=\${binary:Package} \${Version}, built from the Debian source package \${source:Package} \${source:Version}|\${Built-Using}\n" ${package}
      OUTPUT_VARIABLE described RESULT_VARIABLE failed ERROR_QUIET)
    string(REGEX MATCHALL "\n" lines "${described}")
    list(LENGTH lines count)
    if(failed OR NOT count EQUAL 1)
      message(FATAL_ERROR "dpkg-query -W ${package} names ${count} packages, "
        "not one:\n${described}")
    endif()
    string(STRIP "${described}" described)
    # "gcc-12 (= 12.2.0-14), glibc (= 2.36-8)" as "gcc-12 12.2.0-14, glibc
    # 2.36-8".
    string(REGEX REPLACE "^[^|]*\\|" "" built_using "${described}")
    string(REGEX REPLACE "\\|.*$" "" described "${described}")
    # The package's own source and those it carries code built from.
    string(REGEX MATCH "source package ([^ ]+) ([^ ]+)$" own_source "${described}")
    list(APPEND source_packages "${CMAKE_MATCH_1} (= ${CMAKE_MATCH_2})")
    if(NOT built_using STREQUAL "")
      string(REPLACE ", " ";" carried "${built_using}")
      list(APPEND source_packages ${carried})
    endif()
    string(REGEX REPLACE " \\(= ([^)]*)\\)" " \\1" built_using
      "${built_using}")
    string(REPLACE ", " ";" built_using "${built_using}")
    list(LENGTH built_using sources)
    if(sources EQUAL 1)
      string(APPEND described ", which carries code built from the Debian "
        "source package ${built_using}")
    elseif(sources GREATER 1)
      list(POP_BACK built_using last)
      list(JOIN built_using ", " built_using)
      string(APPEND described ", which carries code built from the Debian "
        "source packages ${built_using} and ${last}")
    endif()
    string(REGEX REPLACE ":[a-z0-9]+$" "" name "${package}")
    # A package's folder in /usr/share/doc may be a link to its source's.
    file(REAL_PATH /usr/share/doc/${name}/copyright copyright)
    if(NOT EXISTS ${copyright})
      message(FATAL_ERROR "${package} has no copyright file to ship")
    endif()
    configure_file(${copyright} ${folder}/${name}.copyright COPYONLY)
    list(JOIN archives_of_${package} ", " archives)
    string(APPEND listing "- ${described} (${archives}): ${name}.copyright\n")
  endforeach()

  # The copyright files name these by their place in a Debian system; a
  # download must carry them itself.
  if(NOT EMSCRIPTEN)
    foreach(licence LGPL-2.1 GPL-3)
      configure_file(/usr/share/common-licenses/${licence}
        ${folder}/${licence}.txt COPYONLY)
    endforeach()
    set(texts "The full texts of the LGPL 2.1 and the GPL 3 that they name are
LGPL-2.1.txt and GPL-3.txt; the C++ runtime's GCC Runtime Library
Exception is quoted in its .copyright file.
")
  endif()
  file(WRITE ${folder}/README.txt
"Third-party code in this program
=================================

adivina is under the MIT licence (LICENSE). Its program is linked
statically, so it also carries code from the libraries below, each under
its own licence; their notices are the .copyright files beside this one.

${listing}
${texts}
The exact source of each is its Debian source package at the version
named or, for a package that carries code built from other sources,
those source packages at their versions: from any Debian mirror
(apt-get source PACKAGE=VERSION) or from https://snapshot.debian.org/.
To relink the program with a changed library, build it from the game's
complete sources, the release file adivina-${PROJECT_VERSION}.tar.gz
(its doc/contributing/releasing.md says how): the build is reproducible, so the same
tools give the same program to the byte.
")
  list(REMOVE_DUPLICATES source_packages)
  list(SORT source_packages)
  list(JOIN source_packages ", " source_packages)
  set(ADIVINA_NOTICES ${folder} PARENT_SCOPE)
  set(ADIVINA_NOTICES_LISTING "${listing}" PARENT_SCOPE)
  set(ADIVINA_BUILT_USING "${source_packages}" PARENT_SCOPE)
endfunction()
