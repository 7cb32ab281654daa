list(APPEND TOVRA_DECODE_SOURCES
  src/driver/console.cpp
  src/driver/format.cpp
  src/driver/cleanup.cpp
  src/driver/temp_names.cpp
  src/driver/platform.cpp
  src/driver/dos_path.cpp
  src/driver/wildcard.cpp
  src/driver/members.cpp
  src/driver/run.cpp)
list(APPEND TOVRA_ENCODE_SOURCES)
