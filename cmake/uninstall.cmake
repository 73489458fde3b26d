# The uninstall target's script (cmake -DBINARY_DIR=... -P): removes the
# files the last install from BINARY_DIR wrote, as its manifest lists
# them, then the folders that install created, deepest first, each only if
# it is empty now. Folders that existed before the install are not listed,
# so they stay, empty or not. The manifest names files without DESTDIR,
# which is added as for the install; the folders are noted as made, with
# the install's DESTDIR.
cmake_policy(VERSION 3.25)

set(manifest "${BINARY_DIR}/install_manifest.txt")
set(record "${BINARY_DIR}/install_folders.txt")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "Nothing to uninstall: ${manifest} is missing")
endif()
set(destdir "$ENV{DESTDIR}")

# As UTF-8: otherwise file(STRINGS) cuts a path at its first accent.
file(STRINGS "${manifest}" files ENCODING UTF-8)
foreach(file IN LISTS files)
  if(IS_DIRECTORY "${destdir}${file}" AND NOT IS_SYMLINK "${destdir}${file}")
    continue()  # a folder goes only as one the install made, below
  endif()
  if(EXISTS "${destdir}${file}" OR IS_SYMLINK "${destdir}${file}")
    message(STATUS "Removing: ${destdir}${file}")
    file(REMOVE "${destdir}${file}")
  endif()
endforeach()

set(folders "")
if(EXISTS "${record}")
  file(STRINGS "${record}" folders ENCODING UTF-8)
endif()
# A folder sorts after its parent, so in descending order the parent
# comes once it has been emptied.
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${folder}" OR IS_SYMLINK "${folder}")
    continue()
  endif()
  file(GLOB entries LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
  if(entries)
    message(STATUS "Keeping, not empty: ${folder}")
  else()
    message(STATUS "Removing: ${folder}")
    file(REMOVE_RECURSE "${folder}")
  endif()
endforeach()
file(REMOVE "${record}")
