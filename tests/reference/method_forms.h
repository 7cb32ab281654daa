// Forms of the methods that nothing of the system calls but that the tests
// drive them through or check them against: the bit reader over a whole file,
// one call per bit; the model's adaptation by symbol; the compressor from
// file to file. (The decoder's symbol one at a time needs the decoder's own
// inner loop and stays beside it, in methods/testing.h.)
#pragma once

#include <stdint.h>

struct Console;
struct SixpackModel;

// A bit reader of a whole file (BitReader over a file stream).
struct BitFile;

// None (nullptr) when the record cannot be allocated or the file not opened;
// nothing is printed and nothing stays allocated or open.
BitFile* open_bit_file(const char* path, const char* mode);
// The next bit, 0 or 1.
int16_t read_bit(BitFile* file);
// The next n bits as bits_read reads them.
uint32_t read_bits(int16_t n, BitFile* file);
// Whether any bit delivered so far came from past the end of the file.
bool bit_file_past_end(const BitFile* file);
void close_bit_file(BitFile* file);

// The adaptation after `symbol`, finding the path from the parent links.
void adapt_model(SixpackModel* model, int symbol);

// The compressor file to file. 1 when a file cannot be opened (reported) or
// memory runs out; the destination then may exist, empty.
int16_t compress_sixpack(const Console* console, const char* source, const char* destination);
