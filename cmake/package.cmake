# CPack: `cpack -G DEB` in the build directory makes tovra_VERSION_ARCH.deb of
# what cmake/install.cmake installs, under /usr.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The tovra developers")
set(CPACK_PACKAGE_CONTACT "The tovra developers <tovra@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-extracting archives in the TOVRA format")
set(CPACK_PACKAGE_DESCRIPTION
  "tovra-sfx is the small static program at the front of every self-extracting\n"
  "TOVRA file: run such a file and it asks whether to extract, verifies the\n"
  "checksums, decodes each member and writes it into the current directory.\n"
  "tovra is the companion command line: it makes self-extracting files, lists,\n"
  "tests and extracts TOVRA archives without running them, and decodes or\n"
  "encodes the raw streams of the format's compression methods.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Strips what install(TARGETS) installs, that is tovra; tovra-sfx is installed
# as a file and was stripped when it was linked.
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The tovra developers <tovra@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: computed by dpkg-shlibdeps (package dpkg-dev) from the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
