#include "methods/sixpack/decoder.h"

#include <stdio.h>
#include <stdlib.h>

#include "driver/cleanup.h"
#include "driver/console.h"

namespace {

// The ring is kept unrolled: ring_size bytes of history (zero before the first
// output byte) followed by room for new output. Copies then never wrap, and
// new output leaves in blocks; when the room is used up, the last ring_size
// bytes slide back to the front.
constexpr int kOutputRoom = 40960;
// A copy writes whole 8-byte words, up to 64 bytes past the position.
constexpr int kCopySlack = kSixpackMaxCopy;

inline uint64_t load_be64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, sizeof v);
  return __builtin_bswap64(v);
}

// back >= length, so each word's bytes that count come from before `to`; the
// bytes past `length` are overwritten later.
inline void copy_words(uint8_t* to, const uint8_t* from, int length) {
  for (int i = 0; i < length; i += 8) {
    uint64_t word;
    memcpy(&word, from + i, sizeof word);
    memcpy(to + i, &word, sizeof word);
  }
}

}  // namespace

void sixpack_reader_init(SixpackBitReader* reader, InStream* in) {
  reader->in_bits = 0;
  reader->in_bits_left = 0;
  reader->ended = false;
  reader->in = in;
}

SixpackBitLoad sixpack_load_bits(InStream* in) {
  if (in->end - in->next >= 8) {
    SixpackBitLoad load = {load_be64(in->next), 64};
    in->next += 8;
    return load;
  }
  SixpackBitLoad load = {0, 0};
  int c;
  while (load.count < 64 && (c = stream_get(in)) >= 0) {
    load.bits |= static_cast<uint64_t>(c) << (56 - load.count);
    load.count += 8;
  }
  return load;
}

int16_t expand_sixpack_stream(InStream* in, OutStream* out, SixpackModel* model) {
  init_sixpack_model(model);
  const int ring_size = model->ring_size;
  uint8_t* ring = static_cast<uint8_t*>(calloc(static_cast<size_t>(ring_size) + kOutputRoom, 1));
  if (ring == nullptr) {
    report_out_of_memory();
    return kSixpackOutOfMemory;
  }
  SixpackBitReader reader;
  sixpack_reader_init(&reader, in);
  auto get_bit = [&reader] { return sixpack_get_bit(&reader); };

  uint8_t* const slide_at = ring + ring_size + kOutputRoom - kCopySlack;
  uint8_t* pos = ring + ring_size;  // next output byte
  uint8_t* unsent = pos;            // first byte not yet handed to `out`
  int16_t status = kSixpackComplete;
  for (;;) {
    int symbol = decode_symbol(model, get_bit);
    if (reader.ended) {
      status = kSixpackCutShort;
      break;
    }
    if (symbol < kSixpackEndSymbol) {
      *pos++ = static_cast<uint8_t>(symbol);
    } else if (symbol == kSixpackEndSymbol) {
      break;
    } else {
      int code = symbol - kSixpackFirstCopy;
      int range = code / kSixpackLengthsPerRange;
      int length = code - range * kSixpackLengthsPerRange + kSixpackMinCopy;
      int value = sixpack_get_bits(&reader, range_bits[range]);
      if (reader.ended) {
        status = kSixpackCutShort;
        break;
      }
      // At most ring_size back, which the history in front of the output covers.
      int back = value + length + model->range_base[range];
      copy_words(pos, pos - back, length);
      pos += length;
    }
    if (pos > slide_at) {
      stream_write(out, unsent, static_cast<size_t>(pos - unsent));
      memmove(ring, pos - ring_size, static_cast<size_t>(ring_size));
      pos = unsent = ring + ring_size;
    }
  }
  stream_write(out, unsent, static_cast<size_t>(pos - unsent));
  free(ring);
  return status;
}

int16_t decode_sixpack(const char* source, const char* destination) {
  SixpackModel model;
  if (!sixpack_model_allocate(&model)) {
    report_out_of_memory();
    return 1;
  }
  FILE* in_file = fopen(source, "rb");
  if (in_file == nullptr) {
    sixpack_model_release(&model);
    return 1;
  }
  FILE* out_file = open_destination(destination);
  if (out_file == nullptr) {
    fclose(in_file);
    sixpack_model_release(&model);
    return 1;
  }
  FileInStream in;
  FileOutStream out;
  file_in_init(&in, in_file);
  file_out_init(&out, out_file);
  int16_t status = expand_sixpack_stream(&in.in, &out.out, &model);
  file_out_finish(&out);
  fclose(out_file);
  fclose(in_file);
  sixpack_model_release(&model);
  if (status == kSixpackCutShort) {
    console_error(" UNEXPECTED END OF FILE\n");
    end_run_with_failure();
  }
  return status;
}
