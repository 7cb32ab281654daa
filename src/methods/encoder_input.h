// What an encoder reads: a stream it may read twice.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "common/stream.h"

// The input of an encoder: a stream read from its first byte. An encoder that
// needs a first pass over it (method 2, whose escape byte depends on the
// whole input) calls `rewind` and reads it again from the start.
struct EncoderInput {
  InStream* in;
  // Back to the first byte; false when the input cannot be read again.
  bool (*rewind)(EncoderInput* input);
  void* context;
};

// An encoder of the method table: all of `input` into `out`. False when
// memory runs out or the input cannot be read again; `out` then holds a part.
using StreamEncoder = bool (*)(EncoderInput* input, OutStream* out);

// Bytes in memory as an encoder's input (rewind starts them again).
struct MemoryEncoderInput {
  EncoderInput input;
  MemoryInStream stream;
  const uint8_t* data;
  size_t size;
};
void memory_encoder_input_init(MemoryEncoderInput* source, const uint8_t* data, size_t size);

// Encodes all of `input` with `encode` into `output`, which is replaced only
// when the whole stream was kept. False when the encoder fails or memory runs
// out.
bool encode_vector(StreamEncoder encode, const std::vector<uint8_t>& input,
                   std::vector<uint8_t>* output);
