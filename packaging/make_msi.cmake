# The Windows installer, adivina-VERSION-windows-x86_64.msi, made with
# Debian's wixl (msitools) from the files of the Windows zip: a
# machine-wide install into Program Files\adivina, on the system's PATH,
# with a Start-menu entry and a line among the installed programs.
# Reproducible like every release file: the product code comes from the
# version, the package code from what goes into the package, the dates
# from the release's time stamp, and the files' order and ids from their
# paths.
#   adivina_msi(TREE OUTPUT)  included by make_dist.cmake, with VERSION,
#                             maintainer, site_url and epoch set
#   cmake -D TREE=... -D OUTPUT=... -D VERSION=... -D "maintainer=..."
#     -D site_url=... -D epoch=... -P packaging/make_msi.cmake
#                             the same alone (packaging/check-msi makes a
#                             next release's installer this way)

# The game's name for Windows Installer, the same in every release.
set(ADIVINA_UPGRADE_CODE 6779402C-0315-4530-80C4-F57FF788E60F)

# A stable id for a path, within the 72 characters an MSI's ids may have:
# a component's GUID is made from its id, and must stay the same from one
# release to the next for the same file.
function(adivina_msi_id var prefix path)
  string(SHA1 hash "${path}")
  string(SUBSTRING ${hash} 0 32 hash)
  set(${var} ${prefix}${hash} PARENT_SCOPE)
endfunction()

# The product code of VERSION's installer: one for each release, with the
# upgrade code as the namespace, so that no other program's can be the
# same.
function(adivina_msi_product_code var)
  string(UUID code NAMESPACE ${ADIVINA_UPGRADE_CODE} NAME "adivina ${VERSION}"
    TYPE SHA1 UPPER)
  set(${var} ${code} PARENT_SCOPE)
endfunction()

function(adivina_msi tree output)
  # Windows Installer compares versions as major.minor.build, each part
  # at most 255, 255 and 65535.
  if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$"
      OR CMAKE_MATCH_1 GREATER 255 OR CMAKE_MATCH_2 GREATER 255
      OR CMAKE_MATCH_3 GREATER 65535)
    message(FATAL_ERROR "The Windows installer needs a version of three "
      "numbers, at most 255.255.65535, not ${VERSION}.")
  endif()
  string(REGEX REPLACE " <.*>$" "" publisher "${maintainer}")
  get_filename_component(output "${output}" ABSOLUTE)
  set(work ${output}.work)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})

  # Every file of the tree but the program, which the template names, in
  # bytewise order, each a component of its own in its folder.
  file(GLOB_RECURSE files RELATIVE ${tree} ${tree}/*)
  list(REMOVE_ITEM files adivina.exe)
  list(SORT files)
  set(folders "")
  set(components "")
  set(fragment "")
  foreach(f IN LISTS files)
    get_filename_component(folder "${f}" DIRECTORY)
    get_filename_component(name "${f}" NAME)
    # Each folder, its parents first, once.
    set(path "")
    set(parent_id INSTALLDIR)
    string(REPLACE "/" ";" parts "${folder}")
    foreach(part IN LISTS parts)
      string(APPEND path "${part}")
      adivina_msi_id(id dir "${path}")
      list(FIND folders ${id} known)
      if(known EQUAL -1)
        list(APPEND folders ${id})
        string(APPEND fragment "    <DirectoryRef Id=\"${parent_id}\">\n"
          "      <Directory Id=\"${id}\" Name=\"${part}\"/>\n"
          "    </DirectoryRef>\n")
      endif()
      set(parent_id ${id})
      string(APPEND path "/")
    endforeach()
    adivina_msi_id(component cmp "${f}")
    adivina_msi_id(file_id fil "${f}")
    list(APPEND components ${component})
    string(APPEND fragment "    <DirectoryRef Id=\"${parent_id}\">\n"
      "      <Component Id=\"${component}\" Guid=\"*\" Win64=\"yes\">\n"
      "        <File Id=\"${file_id}\" Name=\"${name}\" KeyPath=\"yes\" "
      "Source=\"${f}\"/>\n"
      "      </Component>\n"
      "    </DirectoryRef>\n")
  endforeach()
  string(APPEND fragment "    <ComponentGroup Id=\"Files\">\n")
  foreach(component IN LISTS components)
    string(APPEND fragment "      <ComponentRef Id=\"${component}\"/>\n")
  endforeach()
  file(WRITE ${work}/files.wxs "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n"
    "  <Fragment>\n${fragment}    </ComponentGroup>\n  </Fragment>\n</Wix>\n")

  adivina_msi_product_code(product_code)
  # The settings, as XML writes them; wixl takes no others than ASCII from
  # its command line.
  set(contact "${maintainer}")
  foreach(setting publisher contact)
    string(REPLACE "&" "&amp;" ${setting} "${${setting}}")
    string(REPLACE "\"" "&quot;" ${setting} "${${setting}}")
    string(REPLACE "<" "&lt;" ${setting} "${${setting}}")
    string(REPLACE ">" "&gt;" ${setting} "${${setting}}")
  endforeach()
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/adivina.wxs.in
    ${work}/adivina.wxs @ONLY)

  # The package code names these very contents: the two sources, and
  # every file with its path.
  set(contents "")
  foreach(f ${work}/adivina.wxs ${work}/files.wxs)
    file(SHA256 ${f} hash)
    string(APPEND contents "${hash}\n")
  endforeach()
  foreach(f adivina.exe ${files})
    file(SHA256 ${tree}/${f} hash)
    string(APPEND contents "${hash}  ${f}\n")
  endforeach()
  string(UUID package_code NAMESPACE ${ADIVINA_UPGRADE_CODE}
    NAME "${contents}" TYPE SHA1 UPPER)

  # The cabinet records each file's time: the release's.
  execute_process(COMMAND find ${tree} -exec touch -h -d @${epoch} {} +
    COMMAND_ERROR_IS_FATAL ANY)
  # The sources name the files from the tree, so that where it is makes
  # no difference.
  execute_process(COMMAND wixl --arch x64 --output ${work}/adivina.msi
      ${work}/adivina.wxs ${work}/files.wxs
    WORKING_DIRECTORY ${tree} COMMAND_ERROR_IS_FATAL ANY)

  # The folder goes on the system's PATH, first, as the Environment table
  # does it, which wixl does not write: at its head, so that an uninstall,
  # which takes out what the install put in, leaves PATH exactly as it
  # was (Wine leaves a ";;" where an appended entry was).
  file(WRITE ${work}/Environment.idt
    "Environment\tName\tValue\tComponent_\n"
    "s72\tl255\tL255\ts72\n"
    "Environment\tEnvironment\n"
    "PATH\t=-*PATH\t[INSTALLDIR];[~]\tProgram\n")
  set(sequence "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`)")
  execute_process(COMMAND msibuild adivina.msi -i Environment.idt
      -q "${sequence} VALUES ('RemoveEnvironmentStrings', 3300)"
      -q "${sequence} VALUES ('WriteEnvironmentStrings', 5200)"
    WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
  # wixl dates the package with the time it ran, and gives it a random
  # package code. (Debian's python3, which the build-information file
  # names.)
  execute_process(COMMAND /usr/bin/python3
      ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/msi_summary.py ${work}/adivina.msi
      ${epoch} {${package_code}}
    COMMAND_ERROR_IS_FATAL ANY)
  file(RENAME ${work}/adivina.msi ${output})
  file(REMOVE_RECURSE ${work})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  adivina_msi(${TREE} ${OUTPUT})
endif()
