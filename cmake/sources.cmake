# The sources of each layer, shared by the main build and the stand-alone
# build of tovra-sfx. The layers, each its own target that links only those
# below it (layers.cmake):
#   common    console, text formatter, streams, file helpers
#   archive   records, checksum, scan, DOS names, the reader
#   methods   the decoders' cores and file entries, the method table
#   driver    the program's run: dialogue, member walk, temporaries, cleanup, platform
# and, for the CLI and the tests only, the archive writer (on archive) and the
# encoders (on methods). The program links common, archive, methods and driver.
set(TOVRA_COMMON_SOURCES
  src/common/byte_source.cpp
  src/common/console.cpp
  src/common/file_util.cpp
  src/common/stream.cpp
  src/common/text_format.cpp)
set(TOVRA_ARCHIVE_SOURCES
  src/archive/checksum.cpp
  src/archive/dos_name.cpp
  src/archive/reader.cpp
  src/archive/scan.cpp)
set(TOVRA_METHODS_SOURCES
  src/methods/analyze.cpp
  src/methods/bit_file.cpp
  src/methods/file_entry.cpp
  src/methods/registry.cpp
  src/methods/history/history_decoder.cpp
  src/methods/rle/rle_decoder.cpp
  src/methods/sixpack/decode_table.cpp
  src/methods/sixpack/decode_tree.cpp
  src/methods/sixpack/decoder.cpp
  src/methods/sixpack/model.cpp
  src/methods/window/window_decoder.cpp)
set(TOVRA_DRIVER_SOURCES
  src/driver/cleanup.cpp
  src/driver/dialogue.cpp
  src/driver/fatal_stop.cpp
  src/driver/members.cpp
  src/driver/platform.cpp
  src/driver/run.cpp
  src/driver/run_files.cpp
  src/driver/signal_hold.cpp
  src/driver/temp_names.cpp
  src/driver/wildcard.cpp)
set(TOVRA_WRITER_SOURCES
  src/archive/writer.cpp)
set(TOVRA_ENCODER_SOURCES
  src/methods/encoder_input.cpp
  src/methods/encoders.cpp
  src/methods/rle/rle_encoder.cpp
  src/methods/sixpack/compressor.cpp
  src/methods/sixpack/slot_tree.cpp)
set(TOVRA_SFX_MAIN src/driver/main.cpp)
foreach(list COMMON ARCHIVE METHODS DRIVER WRITER ENCODER)
  list(TRANSFORM TOVRA_${list}_SOURCES PREPEND ${TOVRA_ROOT}/)
endforeach()
set(TOVRA_SFX_MAIN ${TOVRA_ROOT}/${TOVRA_SFX_MAIN})
