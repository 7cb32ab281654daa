// A decoder's result in the CLI's words, from the methods' one table.
#pragma once

#include <string>

#include "methods/decode_result.h"

// The words of what went wrong ("Premature EOF encountered in RLE code"),
// the path in them where they name one; "" for a result without words.
std::string decode_words(const DecodeResult& result);
// The same for a failure's reason: "it does not decode" where there are no words.
std::string decode_reason(const DecodeResult& result);
// The line the program would print for it ("Error: ...\n"); "" without words.
std::string decode_line(const DecodeResult& result);
