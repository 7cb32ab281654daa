# tovra-sfx, the program at the front of every self-extracting file, built
# small and static for the host (the target `tovra-sfx`, in every mode of
# TOVRA_SFX_TOOLCHAIN) and for each other target of TOVRA_SFX_TARGETS (the
# target `tovra-sfx-<name>`, one external project each). Each lands at
# bin/sfx/<target>/tovra-sfx[.exe]; the host's is bin/tovra-sfx as well.
include(${CMAKE_CURRENT_LIST_DIR}/sfx_targets.cmake)
include(ExternalProject)

tovra_sfx_host_target(TOVRA_SFX_HOST_TARGET)
set(TOVRA_SFX_TARGETS ${TOVRA_SFX_HOST_TARGET} CACHE STRING
  "Targets tovra-sfx is built for and tovra embeds: names of cmake/toolchains/, all, or available (the host's is always built)")
tovra_sfx_resolve_targets(${TOVRA_SFX_HOST_TARGET} TOVRA_SFX_BUILT_TARGETS)

set(TOVRA_SFX_PATH ${CMAKE_BINARY_DIR}/bin/tovra-sfx)
set(host_dir ${CMAKE_BINARY_DIR}/bin/sfx/${TOVRA_SFX_HOST_TARGET})
set(TOVRA_SFX_${TOVRA_SFX_HOST_TARGET}_PATH ${host_dir}/tovra-sfx)
set(TOVRA_SFX_${TOVRA_SFX_HOST_TARGET}_EMULATOR "")

set(host_toolchain ${CMAKE_SOURCE_DIR}/cmake/toolchains/${TOVRA_SFX_HOST_TARGET}.cmake)
set(sfx_mode ${TOVRA_SFX_TOOLCHAIN})
if(sfx_mode STREQUAL "auto")
  tovra_sfx_describe(${TOVRA_SFX_HOST_TARGET})
  if(TOVRA_SFX_${TOVRA_SFX_HOST_TARGET}_COMPILER)
    set(sfx_mode musl)
  else()
    set(sfx_mode glibc)
  endif()
endif()
message(STATUS "tovra-sfx toolchain: ${sfx_mode}; targets: ${TOVRA_SFX_BUILT_TARGETS}")

# The stand-alone build of cmake/sfx for one target: `toolchain_args` pick its
# compiler, the program goes to `dir`, and a copy to `also` when it is set.
function(tovra_add_sfx_project name dir byproducts also)
  set(args -DTOVRA_ROOT=${CMAKE_SOURCE_DIR} -DTOVRA_BIN_DIR=${dir} -DTOVRA_SFX_ALSO=${also}
           -DCMAKE_BUILD_TYPE=MinSizeRel -DTOVRA_WERROR=${TOVRA_WERROR} ${ARGN})
  ExternalProject_Add(${name}
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/cmake/sfx
    BINARY_DIR ${CMAKE_BINARY_DIR}/sfx/${name}
    CMAKE_ARGS ${args}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${byproducts})
endfunction()

if(sfx_mode STREQUAL "host")
  # Same compiler and flags as everything else (the sanitizer builds use this).
  add_executable(tovra-sfx ${TOVRA_SFX_MAIN})
  target_link_libraries(tovra-sfx PRIVATE tovra_sfx)
  target_compile_options(tovra-sfx PRIVATE ${TOVRA_WARNINGS} ${TOVRA_CORE_FLAGS})
  add_custom_command(TARGET tovra-sfx POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tovra-sfx> ${TOVRA_SFX_${TOVRA_SFX_HOST_TARGET}_PATH}
    BYPRODUCTS ${TOVRA_SFX_${TOVRA_SFX_HOST_TARGET}_PATH})
elseif(sfx_mode STREQUAL "musl")
  tovra_add_sfx_project(tovra-sfx ${host_dir}
    "${TOVRA_SFX_${TOVRA_SFX_HOST_TARGET}_PATH};${TOVRA_SFX_PATH}" ${TOVRA_SFX_PATH}
    -DCMAKE_TOOLCHAIN_FILE=${host_toolchain})
else()
  tovra_add_sfx_project(tovra-sfx ${host_dir}
    "${TOVRA_SFX_${TOVRA_SFX_HOST_TARGET}_PATH};${TOVRA_SFX_PATH}" ${TOVRA_SFX_PATH}
    -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
endif()
set(TOVRA_SFX_MODE ${sfx_mode})

# Every other target, cross-compiled with its toolchain file.
set(TOVRA_SFX_PROGRAM_TARGETS tovra-sfx)
foreach(target IN LISTS TOVRA_SFX_BUILT_TARGETS)
  if(target STREQUAL TOVRA_SFX_HOST_TARGET)
    continue()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/bin/sfx/${target})
  set(TOVRA_SFX_${target}_PATH ${dir}/tovra-sfx${TOVRA_SFX_${target}_SUFFIX})
  tovra_add_sfx_project(tovra-sfx-${target} ${dir} ${TOVRA_SFX_${target}_PATH} ""
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/toolchains/${target}.cmake)
  list(APPEND TOVRA_SFX_PROGRAM_TARGETS tovra-sfx-${target})
endforeach()
