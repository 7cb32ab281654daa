// The methods as the CLI names them: by name or number, the ones with a
// decoder or an encoder.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "methods/method_table.h"

// A method by its CLI name ("sixpack") or by its number ("0", "-2"); nullptr
// when there is none of that name or number in the method table.
const MethodInfo* parse_method(const std::string& text);
// The method of `number` when it has a decoder, else nullptr (-1 among those:
// its row is the stored one's).
const MethodInfo* decodable_method(int16_t number);
// The methods with an encoder, in the order of the method table.
std::vector<const MethodInfo*> encodable_methods();
// The CLI names of the methods decode (false) or encode (true) takes, as a
// list and as "sixpack, rle1, ...".
std::vector<std::string> method_cli_names(bool encodable);
std::string method_names(bool encodable);
