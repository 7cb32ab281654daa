# What `cmake --install` puts under the prefix: the two programs, their manual
# pages, the bash completion of tovra, the README and the licence. Tests,
# benchmarks and fuzzers are never installed.
include(GNUInstallDirs)

# Manual pages: the version filled in at configure time, gzipped at build time
# (gzip -n, so the same page gives the same bytes), plain when gzip is missing.
set(TOVRA_MAN_PAGES tovra.1 tovra-sfx.1)
set(TOVRA_MAN_DIR ${CMAKE_BINARY_DIR}/man)
find_program(TOVRA_GZIP gzip)
set(man_outputs "")
foreach(page ${TOVRA_MAN_PAGES})
  configure_file(${CMAKE_SOURCE_DIR}/doc/${page} ${TOVRA_MAN_DIR}/${page} @ONLY)
  if(TOVRA_GZIP)
    add_custom_command(
      OUTPUT ${TOVRA_MAN_DIR}/${page}.gz
      COMMAND ${TOVRA_GZIP} -9 -n -k -f ${page}
      WORKING_DIRECTORY ${TOVRA_MAN_DIR}
      DEPENDS ${TOVRA_MAN_DIR}/${page}
      COMMENT "Compressing the manual page ${page}")
    list(APPEND man_outputs ${TOVRA_MAN_DIR}/${page}.gz)
  else()
    list(APPEND man_outputs ${TOVRA_MAN_DIR}/${page})
  endif()
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_outputs})
# The installed names, for the install test.
set(TOVRA_INSTALLED_MAN_PAGES "")
foreach(file ${man_outputs})
  get_filename_component(name ${file} NAME)
  list(APPEND TOVRA_INSTALLED_MAN_PAGES ${CMAKE_INSTALL_MANDIR}/man1/${name})
endforeach()

# The copyright file that a Debian package keeps in share/doc/PACKAGE: the
# licence, named, with its text.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence_text)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
file(WRITE ${CMAKE_BINARY_DIR}/generated/copyright
  "${PROJECT_NAME} is distributed under the MIT licence (Expat):\n\n${licence_text}")

install(TARGETS tovra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Built by an external project (or, in the sanitizer builds, as a target of
# this project) into the same place: installed as the file it is.
install(PROGRAMS ${TOVRA_SFX_PATH} DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TOVRA_COMPLETION}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tovra)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
              ${CMAKE_BINARY_DIR}/generated/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Every file the rules above install, relative to the prefix, one a line in
# generated/installed-files.txt: the install test compares the installed tree
# with it, and tools/scripts/check-package.sh the package's contents.
set(TOVRA_INSTALLED_FILES
  ${CMAKE_INSTALL_BINDIR}/tovra
  ${CMAKE_INSTALL_BINDIR}/tovra-sfx
  ${TOVRA_INSTALLED_MAN_PAGES}
  ${CMAKE_INSTALL_DATADIR}/bash-completion/completions/tovra
  ${CMAKE_INSTALL_DOCDIR}/README.md
  ${CMAKE_INSTALL_DOCDIR}/LICENSE
  ${CMAKE_INSTALL_DOCDIR}/copyright)
set(TOVRA_INSTALLED_LIST ${CMAKE_BINARY_DIR}/generated/installed-files.txt)
string(REPLACE ";" "\n" installed_list "${TOVRA_INSTALLED_FILES}")
file(WRITE ${TOVRA_INSTALLED_LIST} "${installed_list}\n")
