# tovra-sfx: the self-extracting program, built small and static.
set(TOVRA_SFX_PATH ${CMAKE_BINARY_DIR}/bin/tovra-sfx)

set(stub_mode ${TOVRA_STUB_TOOLCHAIN})
if(stub_mode STREQUAL "auto")
  find_program(TOVRA_MUSL_GCC musl-gcc)
  if(TOVRA_MUSL_GCC)
    set(stub_mode musl)
  else()
    set(stub_mode glibc)
  endif()
endif()
message(STATUS "tovra-sfx toolchain: ${stub_mode}")

if(stub_mode STREQUAL "host")
  # Same compiler and flags as everything else (the sanitizer builds use this).
  add_executable(tovra-sfx ${TOVRA_SFX_MAIN})
  target_link_libraries(tovra-sfx PRIVATE tovra_driver)
  target_compile_options(tovra-sfx PRIVATE ${TOVRA_WARNINGS} ${TOVRA_CORE_FLAGS})
  add_custom_target(tovra_sfx_stub DEPENDS tovra-sfx)
else()
  include(ExternalProject)
  set(stub_args -DTOVRA_ROOT=${CMAKE_SOURCE_DIR} -DTOVRA_BIN_DIR=${CMAKE_BINARY_DIR}/bin
                -DCMAKE_BUILD_TYPE=MinSizeRel -DTOVRA_WERROR=${TOVRA_WERROR})
  if(stub_mode STREQUAL "musl")
    list(APPEND stub_args -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/musl-toolchain.cmake)
  else()
    list(APPEND stub_args -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
  endif()
  ExternalProject_Add(tovra_sfx_stub
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/stub
    BINARY_DIR ${CMAKE_BINARY_DIR}/stub
    CMAKE_ARGS ${stub_args}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${TOVRA_SFX_PATH})
endif()
set(TOVRA_SFX_MODE ${stub_mode})
