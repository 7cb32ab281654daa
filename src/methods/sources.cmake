list(APPEND TOVRA_DECODE_SOURCES
  src/methods/stream.cpp
  src/methods/bit_file.cpp
  src/methods/registry.cpp
  src/methods/analyze.cpp)
list(APPEND TOVRA_ENCODE_SOURCES
  src/methods/encoders.cpp)
