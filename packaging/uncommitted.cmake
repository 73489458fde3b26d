# What a release built from a git checkout would ship that no commit
# holds: each tracked file whose content in the tree or the index differs
# from the last commit's. The source archive is made from the tree, and
# is stamped with the commit's time, so a signed release refuses them
# (cmake/Dist.cmake at configure time, make_dist.cmake as it builds); an
# unsigned one warns. Empty for a tree that is no checkout, such as the
# source archive's.
#   adivina_uncommitted(VAR SOURCE_DIR)

function(adivina_uncommitted var source_dir)
  set(${var} "" PARENT_SCOPE)
  if(NOT EXISTS ${source_dir}/.git)
    return()
  endif()
  execute_process(
    COMMAND git -c core.quotepath=off status --porcelain --untracked-files=no
    WORKING_DIRECTORY ${source_dir}
    OUTPUT_VARIABLE changes COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "\n$" "" changes "${changes}")
  if(changes STREQUAL "")
    return()
  endif()
  string(REPLACE "\n" ";" changes "${changes}")
  set(text "")
  foreach(change IN LISTS changes)
    string(SUBSTRING "${change}" 3 -1 file)
    string(APPEND text "${file} differs from the commit: commit it (and tag "
      "that commit), or set it back with git restore.\n")
  endforeach()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()
