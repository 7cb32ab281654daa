# Files of this directory: decode side, then encode side.
list(APPEND TOVRA_DECODE_SOURCES
  src/methods/history/history_decoder.cpp)
list(APPEND TOVRA_ENCODE_SOURCES)
