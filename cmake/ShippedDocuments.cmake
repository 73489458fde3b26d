# README.md and LEEME.md as the downloads, the packages and an install
# ship them. They link CONTRIBUTING.md, web/README.md and the documents of
# doc/ (a task each, and the manual page's source), which only the source
# archive holds: a shipped copy names that archive instead, so that a
# document in a download points at nothing the download lacks. And a
# shipped copy says where the game's site is: the repository's copies name
# it by what it is, with SITE/ in its addresses, which a release fills in
# with ADIVINA_SITE_URL (cmake/ReleaseSettings.cmake).
#   adivina_shipped_documents(FOLDER)  writes FOLDER/README.md and
#                                      FOLDER/LEEME.md

function(adivina_shipped_documents folder)
  set(archive adivina-${PROJECT_VERSION}.tar.gz)
  set(README_instead "(in the source archive, ${archive})")
  set(LEEME_instead "(en las fuentes, ${archive})")
  set(README_in "in the source archive")
  set(LEEME_in "en las fuentes")
  # Where each document first names the site, wherever its lines break.
  set(README_site "the game's site, where the maintainer publishes it (SITE/ below)")
  set(LEEME_site "el sitio del juego, donde lo publica su responsable (SITE/ en adelante)")
  set(README_site_is "the game's site,")
  set(LEEME_site_is "el sitio del juego,")
  foreach(document README LEEME)
    set(source ${PROJECT_SOURCE_DIR}/${document}.md)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(READ ${source} text)
    foreach(linked CONTRIBUTING.md web/README.md doc/adivina.6 doc/es/adivina.6)
      string(REPLACE "[${linked}](${linked})"
        "${linked} ${${document}_instead}" text "${text}")
    endforeach()
    # [Installing and removing](doc/install.md) as "Installing and
    # removing (doc/install.md, in the source archive, ...)".
    string(REGEX REPLACE "([^!])\\[([^]\n]*)\\]\\((doc/[^)#\n]*\\.md)(#[^)\n]*)?\\)"
      "\\1\\2 (\\3, ${${document}_in}, ${archive})" text "${text}")
    string(REGEX REPLACE "([()])" "\\\\\\1" site "${${document}_site}")
    string(REPLACE " " "[ \n]+" site "${site}")
    if(NOT text MATCHES "${site}")
      message(FATAL_ERROR "${document}.md no longer says \"${${document}_site}\", "
        "which its shipped copy replaces with the site's address: say it "
        "again, or change cmake/ShippedDocuments.cmake with it.")
    endif()
    string(REGEX REPLACE "${site}" "${${document}_site_is} <${ADIVINA_SITE_URL}>"
      text "${text}")
    string(REPLACE "SITE/" "${ADIVINA_SITE_URL}" text "${text}")
    # Written only when it changes, so that an install does not copy it
    # again on every configure.
    file(WRITE ${folder}/${document}.md.new "${text}")
    file(COPY_FILE ${folder}/${document}.md.new ${folder}/${document}.md
      ONLY_IF_DIFFERENT)
    file(REMOVE ${folder}/${document}.md.new)
  endforeach()
endfunction()
