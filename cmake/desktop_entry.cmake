# Run by an install (cmake/Packaging.cmake), before the desktop entry is
# installed: writes the entry with the program's path under the prefix the
# install has (CMAKE_INSTALL_PREFIX, which a package's build and
# `cmake --install --prefix` set only now), so that the menu runs the
# program whatever the PATH. Given adivina_desktop_template,
# adivina_desktop_entry and adivina_bindir.

set(program "${CMAKE_INSTALL_PREFIX}/${adivina_bindir}/adivina")
# TryExec is a plain string; Exec is a command line, where a path with a
# space or a reserved character is quoted, with ", `, $ and \ escaped; in
# both, the entry's own escapes write a backslash twice and Exec a % twice.
set(ADIVINA_TRY_EXEC "${program}")
set(ADIVINA_EXEC "${program}")
if(program MATCHES "[^-A-Za-z0-9_./+,:@=]")
  foreach(reserved "\\" "\"" "`" "$")
    string(REPLACE "${reserved}" "\\${reserved}" ADIVINA_EXEC "${ADIVINA_EXEC}")
  endforeach()
  set(ADIVINA_EXEC "\"${ADIVINA_EXEC}\"")
endif()
string(REPLACE "%" "%%" ADIVINA_EXEC "${ADIVINA_EXEC}")
string(REPLACE "\\" "\\\\" ADIVINA_EXEC "${ADIVINA_EXEC}")
string(REPLACE "\\" "\\\\" ADIVINA_TRY_EXEC "${ADIVINA_TRY_EXEC}")
configure_file("${adivina_desktop_template}" "${adivina_desktop_entry}" @ONLY)
