# The package version, from project() in the top CMakeLists.txt and nowhere else,
# as a header for the programs: link the INTERFACE target tovra_version and
# #include "tovra_version.h" for TOVRA_VERSION ("1.0.0") and its three parts.
# The format's own version on the banner of tovra-sfx ("0.95") is a different
# thing and stays in the program's code.
set(TOVRA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/tovra_version.h.in
               ${TOVRA_GENERATED_DIR}/tovra_version.h @ONLY)
add_library(tovra_version INTERFACE)
target_include_directories(tovra_version INTERFACE ${TOVRA_GENERATED_DIR})
