# Checks of what is installed and packaged: the manual pages pass mandoc's lint,
# the bash completion loads and completes, the header carries the project's
# version, and `cmake --install` lays out exactly the files it should.

# Manual pages, as installed (the version filled in), when mandoc is there.
find_program(TOVRA_MANDOC mandoc)
if(TOVRA_MANDOC)
  foreach(page ${TOVRA_MAN_PAGES})
    add_test(NAME man_lint.${page}
             COMMAND ${TOVRA_MANDOC} -T lint -W style ${TOVRA_MAN_DIR}/${page})
  endforeach()
else()
  message(STATUS "mandoc not found: the manual pages are not linted")
endif()

# Bash completion: a syntax check always; the completions themselves when
# bash-completion is installed.
find_program(TOVRA_BASH bash)
if(TOVRA_BASH)
  add_test(NAME completion.syntax COMMAND ${TOVRA_BASH} -n ${TOVRA_COMPLETION})
  find_file(TOVRA_BASH_COMPLETION bash_completion
            PATHS /usr/share/bash-completion /usr/local/share/bash-completion NO_DEFAULT_PATH)
  if(TOVRA_BASH_COMPLETION)
    add_test(NAME completion.words
             COMMAND ${TOVRA_BASH} ${CMAKE_SOURCE_DIR}/tests/packaging/completion-test.sh
                     ${TOVRA_COMPLETION} $<TARGET_FILE:tovra> ${TOVRA_BASH_COMPLETION})
  else()
    message(STATUS "bash-completion not found: the completion is only syntax-checked")
  endif()
endif()

# The generated version header, through the target the programs link.
add_executable(tovra_version_check ${CMAKE_SOURCE_DIR}/tests/packaging/version_check.cpp)
target_link_libraries(tovra_version_check PRIVATE tovra_version)
target_compile_options(tovra_version_check PRIVATE ${TOVRA_WARNINGS})
add_test(NAME version.header COMMAND tovra_version_check ${PROJECT_VERSION})

# cmake --install into a scratch prefix: every file of cmake/install.cmake, and
# nothing else.
add_test(NAME install.tree
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                 -DPREFIX=${CMAKE_BINARY_DIR}/install-test
                 -DEXPECTED=${TOVRA_INSTALLED_LIST}
                 -DVERSION=${PROJECT_VERSION} -DGZIP=${TOVRA_GZIP}
                 -P ${CMAKE_SOURCE_DIR}/cmake/check-install.cmake)
