// For the tests: the methods' forms that nothing of the system calls but
// that the tests drive them through or check them against — the bit reader of
// a whole file one call per bit, the model's adaptation by symbol, the
// decoder's symbol one at a time, the compressor from file to file.
#pragma once

#include <stdint.h>

struct BitReader;
struct Console;
struct SixpackBitReader;
struct SixpackDecodeTree;
struct SixpackModel;

// A reader of a whole file, in blocks of its own, not a character at a time.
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
// The reader under the record.
BitReader* bit_file_reader(BitFile* file);
void close_bit_file(BitFile* file);

// The adaptation after `symbol`, finding the path from the parent links.
void adapt_model(SixpackModel* model, int symbol);

// One symbol from the reader, as decode_symbol with sixpack_get_bit would
// give it, with the same adaptation; test sixpack_reader_overrun afterwards.
int sixpack_decode_symbol(SixpackDecodeTree* tree, SixpackBitReader* reader);

// The compressor file to file. 1 when a file cannot be opened (reported) or
// memory runs out; the destination then may exist, empty.
int16_t compress_sixpack(const Console* console, const char* source, const char* destination);
