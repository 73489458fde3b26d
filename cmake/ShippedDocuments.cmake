# README.md and LEEME.md as the downloads, the packages and an install
# ship them. They link CONTRIBUTING.md and web/README.md, which only the
# source archive holds: a shipped copy names that archive instead, so that
# a document in a download points at nothing the download lacks.
#   adivina_shipped_documents(FOLDER)  writes FOLDER/README.md and
#                                      FOLDER/LEEME.md

function(adivina_shipped_documents folder)
  set(archive adivina-${PROJECT_VERSION}.tar.gz)
  set(README_instead "(in the source archive, ${archive})")
  set(LEEME_instead "(en las fuentes, ${archive})")
  foreach(document README LEEME)
    set(source ${PROJECT_SOURCE_DIR}/${document}.md)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(READ ${source} text)
    foreach(linked CONTRIBUTING.md web/README.md)
      string(REPLACE "[${linked}](${linked})"
        "${linked} ${${document}_instead}" text "${text}")
    endforeach()
    # Written only when it changes, so that an install does not copy it
    # again on every configure.
    file(WRITE ${folder}/${document}.md.new "${text}")
    file(COPY_FILE ${folder}/${document}.md.new ${folder}/${document}.md
      ONLY_IF_DIFFERENT)
    file(REMOVE ${folder}/${document}.md.new)
  endforeach()
endfunction()
