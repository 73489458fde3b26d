# The uninstall target: removes what the last install from this build
# made, and nothing else. CMake's install manifest lists the files; which
# folders the install created is noted as it starts, before any file
# lands (install_folders.cmake), since a folder that existed before must
# stay, even if empty. Included before any other install rule, so that it
# runs first.
install(CODE "set(adivina_binary_dir [[${PROJECT_BINARY_DIR}]])")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_folders.cmake)

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DBINARY_DIR=${PROJECT_BINARY_DIR}
    -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
  COMMENT "Removing what the install made"
  VERBATIM)
