#include "methods/encoder_input.h"

namespace {

bool rewind_memory(EncoderInput* input) {
  MemoryEncoderInput* source = static_cast<MemoryEncoderInput*>(input->context);
  memory_in_init(&source->stream, source->data, source->size);
  return true;
}

}  // namespace

void memory_encoder_input_init(MemoryEncoderInput* source, const uint8_t* data, size_t size) {
  source->data = data;
  source->size = size;
  memory_in_init(&source->stream, data, size);
  source->input.in = &source->stream.in;
  source->input.rewind = rewind_memory;
  source->input.context = source;
}
