# The release files, made by the "dist" preset: this build's statically
# linked program for Linux x86-64, and the arm64, Windows, web and Debian builds,
# each made by its own preset in a folder of this build, then packed with
# fixed names, order, owners and times into downloads/ with SHA256SUMS.
# The release files depend on nothing of the builder's but the source: the
# preset names the compiler and clears the compilers and flags that CMake
# would take from the environment, and make_dist.cmake clears them again
# for the builds it starts.

# The Maintainer field for both Debian packages, in a file rather than on
# a command line, so that no character of it reaches a shell.
file(WRITE ${PROJECT_BINARY_DIR}/dist-maintainer.txt "${ADIVINA_MAINTAINER}")
add_custom_target(dist ALL
  COMMAND ${CMAKE_COMMAND}
    -D SOURCE_DIR=${PROJECT_SOURCE_DIR}
    -D BINARY_DIR=${PROJECT_BINARY_DIR}
    -D VERSION=${PROJECT_VERSION}
    -D PROGRAM=$<TARGET_FILE:adivina>
    -D COMPILER=${CMAKE_CXX_COMPILER}
    -P ${PROJECT_SOURCE_DIR}/packaging/make_dist.cmake
  DEPENDS adivina
  VERBATIM)
