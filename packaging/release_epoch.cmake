# The release's time stamp, in seconds since 1970: SOURCE_DATE_EPOCH if
# the environment sets it, else the source archive's own
# (packaging/source-date, which git archive fills in), else the last
# commit's. Read by the dist configure, to refuse a bad one at once, and
# by make_dist.cmake, which stamps every release file with it.
#   adivina_release_epoch(VAR SOURCE_DIR)

function(adivina_release_epoch var source_dir)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    # A fraction would be written into the source archive, which then
    # could not be rebuilt, and a negative time fails deep in CPack.
    if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
      message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"$ENV{SOURCE_DATE_EPOCH}\": "
        "it must be a whole, non-negative number of seconds since 1970 "
        "(date +%s gives one), or be unset to take the source's own.")
    endif()
    set(${var} $ENV{SOURCE_DATE_EPOCH} PARENT_SCOPE)
    return()
  endif()
  file(READ ${source_dir}/packaging/source-date epoch)
  string(STRIP "${epoch}" epoch)
  if(NOT epoch MATCHES "^[0-9]+$")
    execute_process(COMMAND git log -1 --format=%ct
      WORKING_DIRECTORY ${source_dir}
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE git_failed ERROR_QUIET)
    if(git_failed OR NOT epoch MATCHES "^[0-9]+$")
      message(FATAL_ERROR "Neither a source archive nor a git checkout: set "
        "SOURCE_DATE_EPOCH to the release's time stamp (seconds since 1970) "
        "to make the release files.")
    endif()
  endif()
  set(${var} ${epoch} PARENT_SCOPE)
endfunction()
