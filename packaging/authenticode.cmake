# Authenticode signatures of the Windows program and installer, made with
# osslsigncode, when the builder gives a code-signing certificate and its
# key in the environment, as the checksum list's key is given:
#   ADIVINA_CODESIGN_CERT  the certificate, and any intermediate ones of
#                          its chain after it, in PEM
#   ADIVINA_CODESIGN_KEY   its private key, PEM or DER (osslsigncode asks
#                          for the passphrase of an encrypted one)
# A rebuild of a signed release makes the same files when it is given the
# release's own: with ADIVINA_AUTHENTICODE_FROM naming a folder that holds
# them, it takes the signature out of each published file and attaches it
# to its own, which is then the same to the byte, or the checksums say
# which is not. With none of these, the files are left unsigned.
#   authenticode(FILE PUBLISHED [MEMBER])  signs FILE, or gives it the
#       signature of PUBLISHED (a release file's name), or of MEMBER in
#       that zip
# No timestamp: that needs a timestamping authority's server online, and
# would differ from one build to the next; the signing time osslsigncode
# records is the release's.

set(codesign_cert "$ENV{ADIVINA_CODESIGN_CERT}")
set(codesign_key "$ENV{ADIVINA_CODESIGN_KEY}")
set(codesign_from "$ENV{ADIVINA_AUTHENTICODE_FROM}")
if(NOT codesign_cert STREQUAL "" OR NOT codesign_key STREQUAL "")
  foreach(setting CERT KEY)
    set(path "$ENV{ADIVINA_CODESIGN_${setting}}")
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}"
        OR IS_DIRECTORY "${path}")
      message(FATAL_ERROR "ADIVINA_CODESIGN_${setting} is \"${path}\": "
        "give both ADIVINA_CODESIGN_CERT and ADIVINA_CODESIGN_KEY, each the "
        "full path of a file (CONTRIBUTING.md, Making a release).")
    endif()
  endforeach()
  if(NOT codesign_from STREQUAL "")
    message(FATAL_ERROR "ADIVINA_AUTHENTICODE_FROM takes the signatures of "
      "a published release: it goes with no code-signing key.")
  endif()
  set(authenticode_signs TRUE)
else()
  set(authenticode_signs FALSE)
endif()
if(NOT codesign_from STREQUAL "" AND NOT IS_DIRECTORY "${codesign_from}")
  message(FATAL_ERROR "ADIVINA_AUTHENTICODE_FROM is \"${codesign_from}\": "
    "give the folder that holds the release's published files.")
endif()

function(authenticode file published)
  if(authenticode_signs)
    execute_process(COMMAND osslsigncode sign -certs ${codesign_cert}
        -key ${codesign_key} -h sha256 -n adivina -i ${site_url}
        -time ${epoch} -in ${file} -out ${file}.signed
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  elseif(NOT codesign_from STREQUAL "")
    set(copy ${file}.published)
    if(ARGC GREATER 2)
      file(MAKE_DIRECTORY ${copy}.d)
      execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf
          ${codesign_from}/${published} ${ARGV2}
        WORKING_DIRECTORY ${copy}.d COMMAND_ERROR_IS_FATAL ANY)
      file(RENAME ${copy}.d/${ARGV2} ${copy})
      file(REMOVE_RECURSE ${copy}.d)
    else()
      file(COPY_FILE ${codesign_from}/${published} ${copy})
    endif()
    execute_process(COMMAND osslsigncode extract-signature -in ${copy}
        -out ${file}.signature
      OUTPUT_QUIET RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${published} ${ARGV2} in ADIVINA_AUTHENTICODE_FROM "
        "has no signature to take.")
    endif()
    # osslsigncode checks the signature it attaches against the CAs it
    # trusts, and fails without the signer's; that is the players' check
    # (CONTRIBUTING.md, Checking a release), not the rebuild's, whose
    # files either match the release's checksums or do not.
    execute_process(COMMAND osslsigncode attach-signature
        -sigin ${file}.signature -in ${file} -out ${file}.signed
      OUTPUT_QUIET ERROR_QUIET)
    if(NOT EXISTS ${file}.signed)
      message(FATAL_ERROR "The signature of ${published} ${ARGV2} could not "
        "be attached to this build's file.")
    endif()
    file(REMOVE ${copy} ${file}.signature)
  else()
    return()
  endif()
  # Into the file itself, which keeps its mode (a zip records it).
  execute_process(COMMAND cp ${file}.signed ${file} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${file}.signed)
endfunction()
