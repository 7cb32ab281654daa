#include "methods/bit_reader.h"

namespace {

constexpr uint32_t kBufferBits = 64;
// padding once a delivered bit came from past the end: above any count.
constexpr uint32_t kPastEnd = kBufferBits + 1;

}  // namespace

void bit_reader_init(BitReader* reader, InStream* in) {
  reader->bits = 0;
  reader->count = 0;
  reader->padding = 0;
  reader->next = in->next;
  reader->end = in->end;
  reader->in = in;
  reader->ended = false;
}

BitReader bits_refill_slowly(BitReader r) {
  while (r.count < kBitsAfterRefill) {
    if (r.next == r.end) {
      if (!r.ended) {
        r.in->next = r.end;
        if (r.in->refill(r.in)) {
          r.next = r.in->next;
          r.end = r.in->end;
          continue;
        }
        r.ended = true;
      }
      // count < 64 here, so the shift is defined. Before and after, padding
      // <= count exactly when no bit from past the end has been delivered;
      // past that point the figure no longer matters.
      r.bits |= ~uint64_t{0} >> r.count;
      uint32_t padding = r.padding + (kBufferBits - r.count);
      r.padding = padding > kBufferBits ? kPastEnd : padding;
      r.count = kBufferBits;
      return r;
    }
    r.bits |= static_cast<uint64_t>(*r.next++) << (kBitsAfterRefill - r.count);
    r.count += 8;
  }
  return r;
}

uint32_t bits_read(BitReader* reader, int32_t n) {
  uint32_t value = 0;
  while (n > 0) {
    uint32_t part = n < 32 ? static_cast<uint32_t>(n) : 32;
    bits_refill(reader);
    value = static_cast<uint32_t>((uint64_t{value} << part) | bits_take(reader, part));
    n -= static_cast<int32_t>(part);
  }
  return value;
}

namespace {

// `context` is the BitStreamDecoder.
DecodeResult bit_file_core(const void* context, const Console* console, InStream* in, int64_t,
                           OutStream* out) {
  BitReader reader;
  bit_reader_init(&reader, in);
  return (*static_cast<const BitStreamDecoder*>(context))(console, &reader, out);
}

}  // namespace

DecodeResult decode_bit_file(const FileEnv* env, const char* source, const char* destination,
                             BitStreamDecoder decode) {
  return run_file_entry(env, source, destination, EntrySource{false, false}, bit_file_core,
                        &decode);
}

DecodeResult decode_bit_stream(const Console* console, InStream* in, OutStream* out,
                               BitStreamDecoder decode) {
  BitReader reader;
  bit_reader_init(&reader, in);
  DecodeResult result = decode(console, &reader, out);
  // Whatever the reader still buffers stays unread for the input's owner.
  in->next = reader.next;
  return result;
}
