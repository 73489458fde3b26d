# The notices of the third-party code a statically linked program carries
# (the C library, the C++ runtime, MinGW-w64's runtime on Windows,
# Emscripten's libraries on the web), gathered at configure time into
# licenses/ in the build folder: each Debian package's copyright file, and
# a README that names the packages and the source versions the build used.
# The release archives and a static Debian package ship the folder.
#   adivina_notices(FOLDER)  sets ADIVINA_NOTICES to FOLDER, or to "" when
#                            the program links no third-party code
#                            statically.

function(adivina_notices folder)
  set(ADIVINA_NOTICES "" PARENT_SCOPE)
  set(texts "")
  if(EMSCRIPTEN)
    set(packages emscripten)
  elseif(WIN32 OR ADIVINA_STATIC)
    if(WIN32)
      set(archives libmingwex.a libwinpthread.a libstdc++.a libgcc.a)
    else()
      set(archives libc.a libstdc++.a libgcc.a)
    endif()
    set(packages "")
    foreach(archive IN LISTS archives)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${archive}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
      file(REAL_PATH "${path}" path)
      execute_process(COMMAND dpkg-query -S "${path}"
        OUTPUT_VARIABLE owner RESULT_VARIABLE failed
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(failed)
        message(WARNING "No Debian package owns ${path}: the release "
          "archives will lack its notice.")
        continue()
      endif()
      string(REGEX REPLACE ":.*" "" owner "${owner}")
      list(APPEND packages ${owner})
    endforeach()
    list(REMOVE_DUPLICATES packages)
  else()
    return()
  endif()

  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  set(listing "")
  foreach(package IN LISTS packages)
    execute_process(
      COMMAND dpkg-query -W "-f=\${binary:Package} \${Version}, built from the Debian source package \${source:Package} \${source:Version}" ${package}
      OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REGEX REPLACE ":[a-z0-9]+$" "" name "${package}")
    # A package's folder in /usr/share/doc may be a link to its source's.
    file(REAL_PATH /usr/share/doc/${name}/copyright copyright)
    if(NOT EXISTS ${copyright})
      message(WARNING "${package} has no copyright file to ship")
      continue()
    endif()
    configure_file(${copyright} ${folder}/${name}.copyright COPYONLY)
    string(APPEND listing "- ${described}: ${name}.copyright\n")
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
named, from any Debian mirror (apt-get source PACKAGE=VERSION) or from
https://snapshot.debian.org/. To relink the program with a changed
library, build it from the game's complete sources, the release file
adivina-${PROJECT_VERSION}.tar.gz (CONTRIBUTING.md says how): the build is
reproducible, so the same tools give the same program to the byte.
")
  set(ADIVINA_NOTICES ${folder} PARENT_SCOPE)
endfunction()
