// For the tests: the decoder's symbol one at a time, which nothing of the
// system calls but that the tests check the model against. It stays here, not
// beside the tests' other forms, because it is the decoder's own inner loop,
// which lives inside decoder.cpp.
#pragma once

struct SixpackBitReader;
struct SixpackDecodeTree;

// One symbol from the reader, as decode_symbol with sixpack_get_bit would
// give it, with the same adaptation; test sixpack_reader_overrun afterwards.
int sixpack_decode_symbol(SixpackDecodeTree* tree, SixpackBitReader* reader);
