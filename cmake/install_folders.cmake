# Run by cmake --install (and CPack) as the install starts: notes which
# folders this install is about to create, in install_folders.txt beside
# the install manifest, for the uninstall target. The install rules say
# where files go only as they run, so the whole install runs once first
# into a scratch folder, staged as DESTDIR stages it, and every folder
# there that does not exist yet at the real place is one this install
# makes. Folders noted by an earlier install from this build that this one
# uses again stay noted.
cmake_policy(VERSION 3.25)

if(ADIVINA_DRY_RUN)
  return()
endif()

set(scratch "${adivina_binary_dir}/install-dry-run")
set(record "${adivina_binary_dir}/install_folders.txt")
set(destdir "$ENV{DESTDIR}")
# Staged, a prefix must be absolute; the real install takes a relative one
# from the working folder, as this does.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(settings -DADIVINA_DRY_RUN=ON "-DCMAKE_INSTALL_PREFIX=${prefix}")
foreach(setting CMAKE_INSTALL_CONFIG_NAME CMAKE_INSTALL_COMPONENT)
  if(${setting})
    list(APPEND settings "-D${setting}=${${setting}}")
  endif()
endforeach()

file(REMOVE_RECURSE "${scratch}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${scratch}${destdir}"
    ${CMAKE_COMMAND} ${settings} -P "${adivina_binary_dir}/cmake_install.cmake"
  OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  file(REMOVE_RECURSE "${scratch}")
  message(WARNING "Could not tell which folders this install creates: "
    "the uninstall target will leave them")
  return()
endif()

set(earlier "")
if(EXISTS "${record}")
  # As UTF-8: otherwise file(STRINGS) cuts a path at its first accent.
  file(STRINGS "${record}" earlier ENCODING UTF-8)
endif()
set(created "")
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${scratch}${destdir}/*")
foreach(folder IN LISTS staged)
  if(NOT IS_DIRECTORY "${folder}" OR IS_SYMLINK "${folder}")
    continue()
  endif()
  # Noted where it is made, DESTDIR included: uninstalled without it, a
  # staged install's record can name no folder of the system.
  string(LENGTH "${scratch}" skip)
  string(SUBSTRING "${folder}" ${skip} -1 folder)
  if(NOT EXISTS "${folder}" OR folder IN_LIST earlier)
    list(APPEND created "${folder}")
  endif()
endforeach()
file(REMOVE_RECURSE "${scratch}")
list(JOIN created "\n" created)
file(WRITE "${record}" "${created}")
