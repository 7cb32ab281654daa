// Methods 1 and 2, the run-length codes. Both streams are tokens up to the end
// of the source: a byte other than the escape stands for itself; the escape is
// followed by the escape again (one escape byte) or by a count and a value (a
// run). Method 1 ("-MOXRLE -") has the escape 00 and counts 1..255 that are the
// run length. Method 2 ("-MOXRLE2-") stores its escape e as the first byte and
// writes run lengths 0..254: a length below e as itself, one from e up as the
// length plus one.
//
// Progress: one show_progress call (tokens so far, source size) at the second
// token, then every 1024 tokens. A stream that ends inside a token fails with
// its premature-end message (after the escape, or after the count); what was
// decoded before that token has been written.
#pragma once

#include <stdint.h>

#include "common/stream.h"
#include "methods/file_entry.h"

// Decoder cores: `source_size` is the figure that progress reports as the
// total, taken as a signed 32-bit count.
DecodeResult zero_escape_rle_decode(const Console* console, InStream* in, int64_t source_size,
                                    OutStream* out);
DecodeResult escape_byte_rle_decode(const Console* console, InStream* in, int64_t source_size,
                                    OutStream* out);

// Decoder entries of the method table. The source must be an existing file that
// can be opened for reading and updating (it is only read); the destination is
// created or emptied (run_file_entry). A destination that was created stays,
// with whatever was decoded.
DecodeResult decode_zero_escape_rle(const FileEnv* env, const char* source,
                                    const char* destination);
DecodeResult decode_escape_byte_rle(const FileEnv* env, const char* source,
                                    const char* destination);
