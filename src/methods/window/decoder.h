// Methods 3 ("-ZPW003 -") and 6 ("-ZPW005 -"), the window codes. A stream is
// a 32-bit byte count N, an 8-bit position width P, an 8-bit length width L,
// then tokens until N bytes are produced, every field most significant bit
// first with no byte alignment. A token is a literal byte or a copy out of a
// ring window of the latest output; the copy names an absolute window position
// and a length. Method 3 flags each token with a bit (1: 8-bit literal; 0:
// P-bit position, L-bit length); method 6 reads one P-bit code, a literal below
// 256 and otherwise a copy from code - 256 followed by its L-bit length, over a
// window of 2^P - 256 bytes.
//
// A copy is gathered whole from the window as it stood before the token, then
// appended: it never reads bytes of its own.
//
// Progress: before each token, when the bytes still to produce are below a mark
// (starting at N), the mark drops by 1024 and show_progress(done, N) is called.
#pragma once

#include <stdint.h>

#include "common/stream.h"
#include "methods/bit_reader.h"

enum class WindowCoding : uint8_t {
  kFlagged,  // method 3
  kCoded,    // method 6
};

struct WindowState {
  uint8_t* window;        // window_size bytes
  int32_t write_pos;      // where the next output byte is stored, below window_size
  int32_t copy_length;    // length of the copy being decoded
  uint8_t* copy_buffer;   // copy_size bytes: a copy gathered before it is appended
  int32_t window_size;    // 2^P (method 3) or 2^P - 256 (method 6)
  int32_t copy_size;      // 2^L
  int32_t length_bits;    // L
  int32_t position_bits;  // P
  BitReader input;        // the source, taken over by window_setup
};

// Reads P and L after the byte count `byte_count`, tests the header, and
// allocates and clears the buffers; the state then reads on from its own copy
// of `input`. Done when ready. Fails with nothing allocated when the header
// runs past the end of the input (kWindowCut) or is out of range
// (kWindowHeader). Sizes are 16-bit, so widths from 16 to 31 (and P = 8 in
// method 6) give 0 bytes, which no allocation grants: out of memory ends the
// run (kDecodeRunEnds, kOutOfMemory), nothing left allocated.
DecodeResult window_setup(WindowState* state, BitReader* input, uint32_t byte_count,
                          WindowCoding coding);

inline void window_put(WindowState* state, uint8_t byte) {
  state->window[state->write_pos] = byte;
  if (++state->write_pos == state->window_size) state->write_pos = 0;
}

void window_release(WindowState* state);

// Decoder cores: done when N bytes were produced. Failed for a header refused
// by window_setup (which also ends the run when out of memory), a token that
// takes bits past the end of the input (kWindowCut), or a copy longer than the
// bytes still to produce (kWindowCopyTooLong); that token is not written, what
// came before stays in `out`.
DecodeResult window_decode(const Console* console, BitReader* in, OutStream* out);
DecodeResult coded_window_decode(const Console* console, BitReader* in, OutStream* out);
// The same over any input, in the shape of the method table.
DecodeResult window_decode_stream(const Console* console, InStream* in, int64_t source_size,
                                  OutStream* out);
DecodeResult coded_window_decode_stream(const Console* console, InStream* in, int64_t source_size,
                                        OutStream* out);

// Decoder entries of the method table (see decode_bit_file for the opening failures).
DecodeResult decode_window(const FileEnv* env, const char* source, const char* destination);
DecodeResult decode_coded_window(const FileEnv* env, const char* source, const char* destination);
