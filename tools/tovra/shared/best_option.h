// `--best` of pack and encode: the searching encoder, for the methods that
// have one.
#pragma once

#include <string>

// The methods that have a searching encoder, as the CLI names them.
std::string best_encoder_names();

// The usage error of --best beside a method without one (`what`, as the
// user gave it: "--method rle1", "rle2", ...).
std::string best_rule(const std::string& what);
