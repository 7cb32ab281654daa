# The sources of each layer, shared by the main build and the stand-alone
# build of tovra-sfx. The layers, each its own target that links only those
# below it (layers.cmake):
#   common    console, text formatter, streams, file helpers
#   archive   records, checksum, scan, DOS names, the reader
#   methods   the decoders' cores and file entries, the method table
#   sfx       the run of tovra-sfx: dialogue, member walk, temporaries, cleanup, platform
# and, for the CLI and the tests only, the archive writer (on archive) and the
# encoders (on methods). tovra-sfx links common, archive, methods and sfx.
# The program's platform unit (with the PATH search of the POSIX one), and on
# Windows the POSIX calls' forms there (win32_compat.h, put in front of every
# unit of the program's build).
if(WIN32)
  set(TOVRA_PLATFORM_SOURCES src/sfx/platform_win32.cpp)
  set(TOVRA_COMMON_PLATFORM_SOURCES src/common/win32_compat.cpp)
else()
  set(TOVRA_PLATFORM_SOURCES src/sfx/path_search.cpp src/sfx/platform_posix.cpp)
  set(TOVRA_COMMON_PLATFORM_SOURCES)
endif()
set(TOVRA_COMMON_SOURCES
  src/common/byte_source.cpp
  src/common/console.cpp
  src/common/cp437.cpp
  src/common/file_util.cpp
  src/common/stream.cpp
  src/common/text_format.cpp
  src/common/windows_names.cpp
  ${TOVRA_COMMON_PLATFORM_SOURCES})
set(TOVRA_ARCHIVE_SOURCES
  src/archive/checksum.cpp
  src/archive/dos_name.cpp
  src/archive/reader.cpp
  src/archive/scan.cpp)
set(TOVRA_METHODS_SOURCES
  src/methods/analyze.cpp
  src/methods/bit_reader.cpp
  src/methods/decode_result.cpp
  src/methods/file_entry.cpp
  src/methods/method_table.cpp
  src/methods/history/decoder.cpp
  src/methods/rle/decoder.cpp
  src/methods/sixpack/decode_table.cpp
  src/methods/sixpack/decode_tree.cpp
  src/methods/sixpack/decoder.cpp
  src/methods/sixpack/model.cpp
  src/methods/window/decoder.cpp)
set(TOVRA_SFX_SOURCES
  src/sfx/cleanup.cpp
  src/sfx/console_line.cpp
  src/sfx/dialogue.cpp
  src/sfx/fatal_stop.cpp
  src/sfx/file_env.cpp
  src/sfx/members.cpp
  ${TOVRA_PLATFORM_SOURCES}
  src/sfx/reports.cpp
  src/sfx/run.cpp
  src/sfx/signal_hold.cpp
  src/sfx/temp_names.cpp
  src/sfx/wildcard.cpp)
set(TOVRA_WRITER_SOURCES
  src/archive/writer.cpp)
set(TOVRA_ENCODER_SOURCES
  src/methods/best_encoders.cpp
  src/methods/encoder_input.cpp
  src/methods/encoders.cpp
  src/methods/rle/encoder.cpp
  src/methods/sixpack/best_encoder.cpp
  src/methods/sixpack/best_parse.cpp
  src/methods/sixpack/encoder.cpp
  src/methods/sixpack/match_tree.cpp
  src/methods/sixpack/slot_tree.cpp)
set(TOVRA_SFX_MAIN src/sfx/main.cpp)
foreach(list COMMON ARCHIVE METHODS SFX WRITER ENCODER)
  list(TRANSFORM TOVRA_${list}_SOURCES PREPEND ${TOVRA_ROOT}/)
endforeach()
set(TOVRA_SFX_MAIN ${TOVRA_ROOT}/${TOVRA_SFX_MAIN})
