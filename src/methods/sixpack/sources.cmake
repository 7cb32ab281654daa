# Files of this directory: decode side, then encode side.
list(APPEND TOVRA_DECODE_SOURCES
  src/methods/sixpack/model.cpp
  src/methods/sixpack/decoder.cpp)
list(APPEND TOVRA_ENCODE_SOURCES
  src/methods/sixpack/compressor.cpp
  src/methods/sixpack/slot_tree.cpp)
