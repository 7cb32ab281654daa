list(APPEND TOVRA_DECODE_SOURCES
  src/archive/checksum.cpp
  src/archive/scan.cpp)
list(APPEND TOVRA_ENCODE_SOURCES
  src/archive/writer.cpp)
