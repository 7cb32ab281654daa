/*
 * Presents a byte array as encoder input that can be rewound, and runs an encoder from one vector
 * into another. encode_vector sets up the input and a memory sink, lets the encoder run, and
 * copies the result out only if nothing was lost.
 */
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
  // These pointers lead back into the same object, so it must not be copied or moved once
  // initialised.
  source->input.in = &source->stream.in;
  source->input.rewind = rewind_memory;
  source->input.context = source;
}

bool encode_vector(StreamEncoder encode, const std::vector<uint8_t>& input,
                   std::vector<uint8_t>* output) {
  MemoryEncoderInput source;
  memory_encoder_input_init(&source, input.data(), input.size());
  MemoryOutStream out;
  memory_out_init(&out, SIZE_MAX);
  // A stream that spilled into the scratch lost bytes, counted or not.
  bool ok = encode(&source.input, &out.out) && !out.in_scratch && out.dropped == 0;
  if (ok) output->assign(out.data, out.data + memory_out_size(&out));
  memory_out_release(&out);
  return ok;
}
