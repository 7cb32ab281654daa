# Source lists shared by the main build and the stand-alone self-extractor build.
# Each directory lists its own files: decode sources are linked into tovra-sfx
# (C library and core language only); encode sources only into the CLI and tests.
set(TOVRA_DECODE_SOURCES "")
set(TOVRA_ENCODE_SOURCES "")
foreach(dir driver archive methods methods/rle methods/sixpack methods/window methods/history)
  include(${TOVRA_ROOT}/src/${dir}/sources.cmake)
endforeach()
list(TRANSFORM TOVRA_DECODE_SOURCES PREPEND ${TOVRA_ROOT}/)
list(TRANSFORM TOVRA_ENCODE_SOURCES PREPEND ${TOVRA_ROOT}/)
set(TOVRA_SFX_MAIN ${TOVRA_ROOT}/src/driver/main.cpp)
