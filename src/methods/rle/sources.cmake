# Files of this directory: decode side, then encode side.
list(APPEND TOVRA_DECODE_SOURCES)
list(APPEND TOVRA_ENCODE_SOURCES)
