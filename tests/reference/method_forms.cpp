/*
 * Puts a bit reader on a file opened by path, and runs the sixpack model update and compressor
 * directly. A BitFile lives from open_bit_file to close_bit_file, while compress_sixpack owns its
 * model, files and buffers and releases them on every return.
 */
#include "reference/method_forms.h"

#include <stdio.h>
#include <stdlib.h>

#include "common/console.h"
#include "common/stream.h"
#include "methods/bit_reader.h"
#include "methods/sixpack/encoder.h"
#include "methods/sixpack/model.h"

// The reader draws on the stream beside it, so the struct must stay where it was initialised.
struct BitFile {
  FileInStream stream;
  BitReader reader;
};

// Returns null when memory runs out or the file does not open, with nothing left allocated.
BitFile* open_bit_file(const char* path, const char* mode) {
  BitFile* file = static_cast<BitFile*>(malloc(sizeof(BitFile)));
  if (file == nullptr) return nullptr;
  FILE* handle = fopen(path, mode);
  if (handle == nullptr) {
    free(file);
    return nullptr;
  }
  file_in_init(&file->stream, handle);
  bit_reader_init(&file->reader, &file->stream.in);
  return file;
}

int16_t read_bit(BitFile* file) { return static_cast<int16_t>(bits_read(&file->reader, 1)); }

uint32_t read_bits(int16_t n, BitFile* file) { return bits_read(&file->reader, n); }

bool bit_file_past_end(const BitFile* file) { return bits_past_end(&file->reader); }

void close_bit_file(BitFile* file) {
  fclose(file->stream.file);
  free(file);
}

void adapt_model(SixpackModel* model, int symbol) {
  int16_t nodes[kSixpackMaxDepth + 1];
  int16_t siblings[kSixpackMaxDepth + 1];
  adapt_along_path(model, trace_symbol_path(model, symbol, nodes, siblings));
}

int16_t compress_sixpack(const Console* console, const char* source, const char* destination) {
  SixpackModel model;
  if (!sixpack_model_allocate(&model)) {
    report_out_of_memory(console);
    return 1;
  }
  FILE* in_file = fopen(source, "rb");
  if (in_file == nullptr) {
    report_open_failure(console, source, 1);
    sixpack_model_release(&model);
    return 1;
  }
  // Opened after the source, so a source that cannot be opened leaves an existing destination
  // untouched; success here truncates it, even if a later step fails.
  FILE* out_file = fopen(destination, "wb");
  if (out_file == nullptr) {
    report_open_failure(console, destination, 0);
    fclose(in_file);
    sixpack_model_release(&model);
    return 1;
  }
  // Large buffers: off the stack.
  FileInStream* in = static_cast<FileInStream*>(malloc(sizeof(FileInStream)));
  FileOutStream* out = static_cast<FileOutStream*>(malloc(sizeof(FileOutStream)));
  // Stays 1 when a buffer is missing; the cleanup below still runs, as free accepts null.
  int16_t status = 1;
  if (in == nullptr || out == nullptr) {
    report_out_of_memory(console);
  } else {
    file_in_init(in, in_file);
    file_out_init(out, out_file);
    status = compress_sixpack_stream(console, &in->in, &out->out, &model);
    file_out_finish(out);
  }
  free(out);
  free(in);
  fclose(out_file);
  fclose(in_file);
  sixpack_model_release(&model);
  return status;
}
