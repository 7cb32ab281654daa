// The methods as the CLI names them: by name or number, the encodable ones,
// and how a member's method field reads in a listing.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "methods/method_table.h"

// A method by its CLI name ("sixpack") or by its number ("0", "-2"); nullptr
// when there is none of that name or number in the method table.
const MethodInfo* parse_method(const std::string& text);
// The methods with an encoder, in the order of the method table.
std::vector<const MethodInfo*> encodable_methods();
// The CLI names of the methods that decode, "sixpack, rle1, ...", or of
// those with an encoder when `encodable`.
// The CLI names of the methods decode (false) or encode (true) takes.
std::vector<std::string> method_cli_names(bool encodable);
std::string method_names(bool encodable);
