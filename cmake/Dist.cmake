# The release files, made by the "dist" preset: this build's statically
# linked program for Linux x86-64, and the arm64, Windows, web and Debian builds,
# each made by its own preset in a folder of this build, then packed with
# fixed names, order, owners and times into downloads/ with SHA256SUMS.
add_custom_target(dist ALL
  COMMAND ${CMAKE_COMMAND}
    -D SOURCE_DIR=${PROJECT_SOURCE_DIR}
    -D BINARY_DIR=${PROJECT_BINARY_DIR}
    -D VERSION=${PROJECT_VERSION}
    -D PROGRAM=$<TARGET_FILE:adivina>
    -P ${PROJECT_SOURCE_DIR}/packaging/make_dist.cmake
  DEPENDS adivina
  VERBATIM)
