# tovra-sfx, the program at the front of every self-extracting file, built
# small and static: the target `tovra-sfx` in every mode.
set(TOVRA_SFX_PATH ${CMAKE_BINARY_DIR}/bin/tovra-sfx)

set(sfx_mode ${TOVRA_SFX_TOOLCHAIN})
if(sfx_mode STREQUAL "auto")
  find_program(TOVRA_MUSL_GCC musl-gcc)
  if(TOVRA_MUSL_GCC)
    set(sfx_mode musl)
  else()
    set(sfx_mode glibc)
  endif()
endif()
message(STATUS "tovra-sfx toolchain: ${sfx_mode}")

if(sfx_mode STREQUAL "host")
  # Same compiler and flags as everything else (the sanitizer builds use this).
  add_executable(tovra-sfx ${TOVRA_SFX_MAIN})
  target_link_libraries(tovra-sfx PRIVATE tovra_sfx)
  target_compile_options(tovra-sfx PRIVATE ${TOVRA_WARNINGS} ${TOVRA_CORE_FLAGS})
else()
  include(ExternalProject)
  set(sfx_args -DTOVRA_ROOT=${CMAKE_SOURCE_DIR} -DTOVRA_BIN_DIR=${CMAKE_BINARY_DIR}/bin
                -DCMAKE_BUILD_TYPE=MinSizeRel -DTOVRA_WERROR=${TOVRA_WERROR})
  if(sfx_mode STREQUAL "musl")
    list(APPEND sfx_args -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/musl-toolchain.cmake)
  else()
    list(APPEND sfx_args -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
  endif()
  ExternalProject_Add(tovra-sfx
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/cmake/sfx
    BINARY_DIR ${CMAKE_BINARY_DIR}/sfx
    CMAKE_ARGS ${sfx_args}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${TOVRA_SFX_PATH})
endif()
set(TOVRA_SFX_MODE ${sfx_mode})
